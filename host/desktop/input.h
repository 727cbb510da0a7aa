// Input waiting to reach the explorer, and the record of what reached it.
//
// The window's events are turned into keys, pointer moves and button presses
// and queued here; they are handed to the console and the mouse driver one
// per host_poll or host_wait call, the only two points where the explorer can
// take input. Each one handed over is written to the record (--record) as a
// line of a headless script: plainly when handed over at a wait, as
// `after N polls ...` when handed over at a poll, N counting the polls since
// the previous one was handed over. So a headless run of the record gives the
// explorer the same input at the same points and ends on the same screen.
// Nothing the explorer did not get is written: a key the console's full queue
// refused, a move to where the pointer already was.
//
// Pointer moves are coalesced while they wait: only the last position before
// a press, or the last of all, is handed over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/common/bios_keys.h"

constexpr int INPUT_QUEUE = 1024;

// Empties the queue, forgets the polls counted and detaches the record.
void input_reset();
// Writes every input handed over to `record` from now on (nullptr: none).
void input_set_record(std::FILE* record);

// Queued input; false when the queue is full and the input was dropped.
bool input_push_key(BiosKey key);
bool input_push_move(int x, int y);
bool input_push_press(int button);
// Drops the queued moves at the end of the queue: once the program has set
// the pointer itself, they tell of a position it no longer has. A move that
// comes before a queued press stays, so the press lands where it was made.
void input_drop_moves();
bool input_pending();

// Called at the start of every host_poll: counts it and hands over one
// queued input, if any.
void input_at_poll();
// Called in host_wait: hands over one queued input; false when none was queued.
bool input_at_wait();
// Polls counted and inputs handed over since input_reset, for telling when
// the explorer has settled in a wait (host/common/wait_settle.h).
uint64_t input_polls();
uint64_t input_deliveries();
