// egabrot: the Mandelbrot-set explorer. With --headless it runs a script;
// otherwise it opens the desktop window.
#include <cstdio>
#include <cstring>

#include "host/headless/headless.h"
#include "host/host_kind.h"
#ifdef EGABROT_HAVE_DESKTOP
#include "host/desktop/desktop.h"
#endif

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            hostKind = HostKind::Headless;
            return headless_main(argc, argv);
        }
    }
#ifdef EGABROT_HAVE_DESKTOP
    hostKind = HostKind::Desktop;
    return desktop_main(argc, argv);
#else
    std::fprintf(stderr, "egabrot: built without the desktop window; use egabrot --headless "
                         "--script FILE\n");
    return 2;
#endif
}
