// egabrot: the Mandelbrot-set explorer. With --headless it runs a script;
// otherwise it opens the desktop window. A build without the window is the
// headless host whatever the arguments.
#include <cstdio>
#include <cstring>

#include "egabrot_version.h"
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts(EGABROT_VERSION_LINE);
            return 0;
        }
    }
    hostKind = HostKind::Headless;
    return headless_main(argc, argv);
#endif
}
