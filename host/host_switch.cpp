// SPDX-License-Identifier: MIT
// The program's host calls, handed to the host chosen at start-up.
#include "host/host_kind.h"
#include "platform/host.h"

#include "host/headless/headless.h"
#ifdef EGABROT_HAVE_DESKTOP
#include "host/desktop/desktop.h"
#endif

// Routes the explorer's polls, skipped-poll counts and waits to one of two hosts by a single
// global. main sets it before starting either host, so the choice holds for the run. Without
// EGABROT_HAVE_DESKTOP every call goes to the headless host.
HostKind hostKind = HostKind::Headless;

void host_poll() {
#ifdef EGABROT_HAVE_DESKTOP
    if (hostKind == HostKind::Desktop) {
        desktop_poll();
        return;
    }
#endif
    headless_poll();
}

void host_polls_skipped(uint32_t polls) {
#ifdef EGABROT_HAVE_DESKTOP
    if (hostKind == HostKind::Desktop) {
        desktop_polls_skipped(polls);
        return;
    }
#endif
    headless_polls_skipped(polls);
}

void host_wait(HostWait why) {
#ifdef EGABROT_HAVE_DESKTOP
    if (hostKind == HostKind::Desktop) {
        desktop_wait(why);
        return;
    }
#endif
    headless_wait(why);
}
