// SPDX-License-Identifier: MIT
// The feeder: the one path by which input reaches the explorer, whatever
// the host.
//
// A host pushes script commands in and calls the feeder at its host_poll and
// host_wait; the feeder decides what is due and hands it to the console
// (con_push_key) and the mouse driver (mdrv_move, mdrv_press). It owns the
// count of polls and of deliveries, the settle rule (wait_settle.h), the
// typed keys that wait for room in the console's queue, and `after N polls`.
//
// Two kinds of command go in:
// - script commands (feeder_push): a plain one at the next wait where the
//   explorer has settled, `after N polls` at its poll, `repeat N` N times;
//   typed keys the console's queue cannot hold yet go first at later waits.
//   The headless host pushes its whole script so.
// - live input (feeder_push_now): a key, a move, a press, due at once: handed
//   over at the very next poll or settled wait. An input the machine does not
//   take (a key the full queue refuses, a move to where the pointer already
//   is, a press with no driver) is dropped. Moves still waiting are coalesced.
//   The window pushes each event so.
//
// With recording on, every command handed over is written as a script line
// (script_print): plainly when handed over at a wait, as `after N polls ...`
// when at a poll, N counting the polls since the delivery before. A headless
// run of the record gives the explorer the same input at the same points.
// Nothing the explorer did not get is written. The record's own calls are in
// feeder_record.h.
//
// A host is then: push commands; feeder_poll at every host_poll; feeder_wait
// at every host_wait (and feeder_wait_more when it slept inside a settled
// wait and took new input); feeder_take_record to read the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/session/feeder_record.h"
#include "host/session/script.h"
#include "host/session/wait_settle.h"
#include "platform/host.h"

// Live inputs that may wait at once; a push beyond it is refused.
constexpr size_t FEEDER_LIVE_MAX = 1024;

// Typed keys that may wait for room in the console's queue. A script can
// type faster than the explorer reads (a `repeat` of `after 0 polls type`
// during a drawing adds its text at every poll); past this the keys are
// dropped, with one warning, as a full keyboard buffer drops them.
constexpr size_t FEEDER_PENDING_KEYS_MAX = 65536;

// What a wait came to.
enum class FeederWait {
    Unsettled, // the explorer is still finishing what the last input began
    Fed,       // an input was handed over (or offered and refused)
    Holding,   // the next command waits for its polls while the explorer polls on
    Empty,     // settled, and nothing is left to hand over
};

// Empties the feeder, starts the counts afresh, turns recording off and
// forgets the output handler and the record's sink.
void feeder_reset();

// Script commands, in order; one with a count of 0 is never delivered.
void feeder_push(ScriptCommand cmd);
// One live input: Key (one key), Move, Click or RightClick. False when
// FEEDER_LIVE_MAX live inputs already wait (or for any other action).
bool feeder_push_now(const ScriptCommand& cmd);
// Drops the live moves at the end of the queue: once the program has set
// the pointer itself, they tell of a position it no longer has. A move that
// comes before a waiting press stays, so the press lands where it was made.
void feeder_drop_moves();
// True while live input waits to be handed over.
bool feeder_live_waiting();
// Inputs handed over so far in the run (commands, and typed keys moved into
// the console's queue): a host that sleeps in a poll sees by it that the
// poll has just handed something over.
uint64_t feeder_deliveries();

// Screenshot, State, Back and Forward commands are carried out by the host's
// handler. Back and Forward are never recorded.
using FeederOutput = void (*)(const ScriptCommand& cmd);
void feeder_set_output(FeederOutput output);

// True while script commands (feeder_push) are still ahead of any live
// input: a host replaying a session may hold its frames until caught up.
bool feeder_replaying();

// At every host_poll: counts it and hands over a command whose poll has come;
// then grants the poll credit (platform/poll_credit.h): the polls before the
// next one at which something is due, at most feeder_credit_most's bound. A
// host that must see something sooner (its clock) lowers it after the call
// with poll_credit_cap.
void feeder_poll();
// The most credit feeder_poll grants: POLL_CREDIT_DEFAULT_MOST after
// feeder_reset, or the environment variable EGABROT_POLL_CREDIT when it is a
// decimal number (0: no credit, every poll is made, for tests that compare
// the two; anything else there is ignored).
void feeder_credit_most(uint32_t most);
// At every host_wait: takes note of the wait (wait_settle), and where the
// explorer has settled hands over the next command due.
FeederWait feeder_wait(HostWait why);
// The same settled wait, once more: for a host that slept in it and took new
// input meanwhile. Only meaningful right after feeder_wait said Empty.
FeederWait feeder_wait_more(HostWait why);

// Called at every settled wait with no typed keys left over, before anything
// is handed over there: where a host takes note of the explorer's state at a
// wait (host/session/history.h).
using FeederSettled = void (*)(HostWait why, const WaitView& wait);
void feeder_on_settled(FeederSettled hook);

// Keys, typed texts and presses handed over since the reset (moves, outputs,
// back and forward not counted): input that asks the explorer for something.
uint64_t feeder_actions();

// The feeder's counts at a settled wait, as they stood at the wait before:
// taken in the settled hook at a steady idle wait, they let the explorer come
// back to that wait by one more pass of its loop, which then finds the very
// counts the wait had.
struct FeederMark {
    uint64_t polls;
    uint64_t pollsAtLastDelivery;
    uint64_t deliveries;
    uint64_t actions;
    WaitSettle waits;
};
FeederMark feeder_mark();
// Puts such counts back; the waiting commands stay as they are.
void feeder_restore(const FeederMark& mark);

// The name the feeder's warnings give the script whose lines they cite
// ("session.txt:2: ..."); "script" until a host names it, and again after
// feeder_reset.
void feeder_name_script(std::string name);

// At the end of a run: typed keys that a full console queue dropped are
// told at the first wait that drops them, and the rest only counted (a
// `repeat` of a million keys at a wait that reads none would otherwise be a
// million lines); this tells how many more there were, in one line, if any.
void feeder_finish();

// Counts n polls as feeder_poll would, handing over nothing: the polls the
// drawing loop counted off the poll credit (none of them had anything due),
// and for tests, which cannot make 2^32 polls one by one.
void feeder_count_polls(uint64_t n);
