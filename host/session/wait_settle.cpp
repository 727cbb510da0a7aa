// SPDX-License-Identifier: MIT
#include "host/session/wait_settle.h"

// Judges the span since the last wait against the one kept in settle, then stores it for the next
// call. From zeroed state, idle waits at 100, 150 and 200 polls without deliveries settle at the
// second and are steady at the third.
WaitView wait_settle(WaitSettle& settle, HostWait why, uint64_t polls, uint64_t deliveries) {
    const uint64_t span = polls - settle.pollsAtLastWait;
    const bool quiet = why == HostWait::Idle && deliveries == settle.deliveriesAtLastWait;
    const bool quietLoop = quiet && settle.lastQuiet;
    const bool settled = why == HostWait::Blocked || quietLoop;
    const bool steady = quietLoop && span == settle.lastSpan;
    settle.lastQuiet = quiet;
    settle.lastSpan = span;
    settle.pollsAtLastWait = polls;
    settle.deliveriesAtLastWait = deliveries;
    return WaitView{settled, steady, span};
}
