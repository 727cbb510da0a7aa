// SPDX-License-Identifier: MIT
// egabrot: the Mandelbrot-set explorer. With --headless it runs a script;
// otherwise it opens the desktop window.
#include <cstdio>
#include <string>

#include "core/render.h"
#include "egabrot_version.h"
#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "host/host_kind.h"
#include "host/os/process_start.h"
#ifdef EGABROT_HAVE_DESKTOP
#include "host/desktop/desktop.h"
#endif

// Turns the command line into options, then hands the process to one host and returns that host's
// status. Help, version and bad options end the program before a host is chosen. The thread count
// and hostKind are set before the host's entry function is called, since that call lasts for the
// whole run.
static constexpr int EXIT_USAGE = 2;

int main(int argc, char** argv) {
    process_start();
    HostOptions options;
    std::string error;
    switch (options_parse(argc, argv, options, error)) {
    case OptionsAction::Help:
        std::fputs(options_usage().c_str(), stdout);
        return 0;
    case OptionsAction::Version:
        std::puts(EGABROT_VERSION_LINE);
        return 0;
    case OptionsAction::Bad:
        std::fprintf(stderr, "egabrot: %s (see egabrot --help)\n", error.c_str());
        return EXIT_USAGE;
    case OptionsAction::Run:
        break;
    }
    render_set_threads(options.threads);
    if (options.headless) {
        hostKind = HostKind::Headless;
        return headless_main(options);
    }
#ifdef EGABROT_HAVE_DESKTOP
    hostKind = HostKind::Desktop;
    return desktop_main(options);
#else
    // Without --headless this build has no host to run, so the request counts as wrong usage:
    // status 2.
    std::fprintf(stderr, "egabrot: built without the desktop window; use %s\n",
                 OPTIONS_HEADLESS_FORM);
    return EXIT_USAGE;
#endif
}
