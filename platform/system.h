// SPDX-License-Identifier: MIT
// The system services around the console: ending the program, the idle
// wait, and the poll credit's grant (poll_credit.h).
//
// sys_exit ends the run with a status by throwing HostStop, which the host
// catches. sys_idle is what the explorer's busy waits (the command loop's,
// the rubber band's first-press wait and its pass pause) call when nothing is
// pending: the host may sleep there until input arrives or the next display
// frame is due, so a wait does not burn a core. The drawing loop never calls
// it.
#pragma once

#include <cstdint>

// Ends the program with this status: throws HostStop.
[[noreturn]] void sys_exit(int status);
// The explorer is waiting for input: lets the host sleep until input or the
// next display frame. Returns at once when a key or a press has come since
// the last call; input that was already there then and is still unread (a
// key while the rubber band waits for a press, a right-button press) does not
// count, or such a wait would spin.
void sys_idle();
// Counts all input queued so far as seen: a new run starts with nothing
// fresh. A machine's reset calls it after con_reset and the driver's reset.
void sys_idle_reset();
// At the end of host_poll: the polls ahead that have nothing due, granted as
// the poll credit (poll_credit.h). Grants nothing while a key or a
// left-button press waits to be read.
void poll_credit_grant(uint32_t polls);
