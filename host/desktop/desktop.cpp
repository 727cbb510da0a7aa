#include "host/desktop/desktop.h"

#include <cstdio>

int desktop_main(int, char**) {
    std::fprintf(stderr, "egabrot: the desktop window is not built yet\n");
    return 1;
}
void desktop_poll() {}
void desktop_wait(HostWait) { throw HostStop{0}; }
