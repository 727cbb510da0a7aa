// SPDX-License-Identifier: MIT
#include "host/os/process_start.h"

#include <csignal>

// Ignores SIGPIPE process-wide, so such a write returns EPIPE instead.
void process_start() {
    std::signal(SIGPIPE, SIG_IGN);
}
