#include "host/headless/headless.h"

#include <cstdio>

int headless_main(int, char**) {
    std::fprintf(stderr, "egabrot: the headless host is not built yet\n");
    return 1;
}
void headless_poll() {}
void headless_wait(HostWait) { throw HostStop{0}; }
