// SPDX-License-Identifier: MIT
// The poll credit: how many of the coming host_poll calls a host has said
// have nothing due, so that the drawing loop may count them instead of
// making them.
//
// The drawing loop polls twice a sample (the press count, then the key
// status), and most polls find nothing: no input due, no frame, no look at a
// clock. A host says so at the end of host_poll with poll_credit_grant(N)
// (system.h, which looks at the console's and the driver's input): the next
// N polls would only be counted. While the credit covers a whole sample,
// the drawing loop counts the sample's polls off it instead of calling the
// mouse driver and the console, and before its next call into the host (a
// real poll, or the end of the drawing) reports them with host_polls_skipped,
// which counts them as made. So poll counts, and with them every
// `after N polls`, land exactly where they would without the credit.
//
// The credit is only ever what the drawing loop may skip: it is kept at 0
// while a key (or a key's second byte) or a left-button press waits unread,
// and any input handed to the console or the driver takes it back at once.
// A credit of 0, the state after every reset, keeps a host exactly as it is
// without one. A host bounds what it grants by whatever it must see in time:
// its next due input, its clock, a signal (POLL_CREDIT_DEFAULT_MOST).
#pragma once

#include <cstdint>

// Polls a host grants at most unless it says otherwise: a few microseconds of
// the drawing loop over counts computed ahead (a stop signal or the timeout
// is seen after them), while a real poll among 1024 costs next to nothing.
constexpr uint32_t POLL_CREDIT_DEFAULT_MOST = 1024;

extern uint32_t pollCredit;

// Input reached the machine, or what is due changed: the credit is void.
inline void poll_credit_revoke() {
    pollCredit = 0;
}

// A host's own bound, after the grant: at most `most` polls may go uncounted
// by it (its clock, pacing).
inline void poll_credit_cap(uint32_t most) {
    if (pollCredit > most) pollCredit = most;
}

// The drawing loop's side, after a real poll: the whole credit, now its own
// to count down (none is left to anyone else).
inline uint32_t poll_credit_claim() {
    const uint32_t polls = pollCredit;
    pollCredit = 0;
    return polls;
}
