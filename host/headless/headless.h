// SPDX-License-Identifier: MIT
// The headless host: runs the explorer on a script, writes a screenshot and state.
//
//   egabrot --headless --script FILE [--screenshot OUT.png] [--state OUT.json] [--no-mouse]
//           [--screenshot-4x3 OUT.png] [--timeout SECONDS]
//           [--movie OUT.png] [--movie-4x3 OUT.png] [--speed PRESET] [--fps N]
//
// Supports: the script commands of host/session/script.h, handed over by the
// feeder (host/session/feeder.h): keys through the console's queue, mouse
// moves and presses through the driver; PNG screenshots (with the pHYs and
// tEXt of host/picture/screenshot_chunks.h) and JSON state at any wait and at
// the end, and the screen's 4:3 copy at the end; the run as an animated PNG
// painting at a period machine's pace (host/picture/movie.h), written at the end. No window, no
// clock: input is handed over only at the explorer's waits (and, for `after`, at its polls), so a
// run is the same every time.
//
// The whole script is checked before the explorer starts. The run ends at
// EXIT or at the first wait with nothing left to deliver, once the explorer
// has settled there (host/session/wait_settle.h); then --screenshot,
// --screenshot-4x3 and --state are written. --timeout, SIGINT and SIGTERM end
// it at the next poll or wait, and the outputs of that moment are written.
// Exit status 0, 1 when an output could not be written, 2 for a bad or
// unreadable script, 124 at the timeout, 128 + the signal for SIGINT and
// SIGTERM.
#pragma once

#include "host/cli/options.h"
#include "platform/host.h"

int headless_main(const HostOptions& options);
// At every key-status and press-count query: the feeder counts it and
// delivers an `after` command whose count is reached.
// The feeder grants the poll credit (platform/poll_credit.h) up to its
// bound, so a signal or the timeout is seen within some microseconds.
void headless_poll();
// Polls the drawing loop counted off the credit: the feeder counts them.
void headless_polls_skipped(uint32_t polls);
// At every wait: the feeder delivers the next command where the explorer has
// settled; with nothing left there the run ends with HostStop.
void headless_wait(HostWait why);
