// SPDX-License-Identifier: MIT
// The session's history: its points, Back and Forward, and the record that
// leads to the screen shown.
//
// A history point is a wait of the explorer's command loop, settled, right
// after a drawing came to its end (finished or stopped), and the session's
// start (the loop's first settled wait, before any input). A point's record
// is the session's record up to that wait: replayed headless it ends there,
// on the same screen and state. At a point every piece of the explorer's and
// the machine's state is module state (state/machine_state.h), so the point
// keeps its save, compressed, with the feeder's counts; going back to it
// loads the save and enters the command loop afresh, which comes to the very
// same wait one pass later (feeder_mark).
//
// Back goes to the latest point before what is shown: the last one when
// input (a key, typed text, a press) was given since it, else the one
// before. Forward goes to the next point, while there is one: input given
// after going back drops the points ahead, as a browser drops its forward
// pages. Neither is input: neither is recorded.
//
// The record is kept here (and written to the record files as it goes,
// record_files.h: one write(2) a line, so a kill loses at most the line
// being handed over). After a Back or Forward it is the point's record, and
// each record file is replaced by it whole (host/files/atomic_file.h), then
// appended to again: a kill at any moment leaves the old record or the new
// one. A record file that is no regular file (a FIFO, a device) cannot be
// taken back: it stops at the first Back or Forward, with a warning. A
// regular one that could not be written (a full disk) is replaced whole by
// the record at each later point (and when closed) until that succeeds, and
// is then whole again.
//
// A host, after feeder_reset and its feeder_set_output:
//   history_start(true, header);        // takes the feeder's record and settled waits
//   history_record_file(path, error);   // optional, any number of times
//                                       // (or _later, then history_files_start)
//   history_explorer_loop();            // instead of explorer_main()
// and calls history_apply() after its feeder_poll and feeder_wait (and after
// pumping window events): a Back or Forward asked for (history_back and
// history_forward, from a window key or a script's back and forward) is
// carried out there, by unwinding the explorer to history_explorer_loop.
//
// Snapshots are kept up to HISTORY_MAX_BYTES; beyond, the oldest points are
// forgotten, and Back stops at the oldest one kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the history's snapshots may take, in all.
constexpr size_t HISTORY_MAX_BYTES = size_t{48} << 20;

// Forgets every point and the record; with `record` the record is kept,
// starting with `header` (the record file's first line, or empty). Takes the
// feeder's record sink and its settled hook, and turns recording on or off.
// (A host that never shows its record spares its cost.) The record files
// stay open, as they are.
void history_start(bool record, std::string header);
// Writes the record to `path` from now on: the record so far at once, each
// line as it comes. False, with a one-line reason, when it cannot be opened.
// With `whole`, the record so far replaces the file in one rename
// (atomic_file.h) before the lines are appended: a kill meanwhile leaves the
// file as it was.
bool history_record_file(const std::string& path, std::string& error, bool whole = false);
// Names `path` as a record file that waits for history_files_start, checked
// now and touching nothing: a regular file (or a new name) must be writable
// and its folder writable, for the record replaces it whole; a FIFO, a
// device or a terminal is opened now, without blocking (a FIFO that nothing
// reads is refused), and written from history_files_start on. False with a
// one-line reason.
bool history_record_file_later(const std::string& path, std::string& error);
// Every record file waits: it takes no line until history_files_start, and
// a regular one keeps what it has (a new session being replayed, say).
void history_files_hold();
// Each waiting record file takes the record so far, and then each line as
// it comes: a regular file is replaced whole, in one rename, a FIFO or a
// device gets it after what it had. A file that cannot take it is told on
// stderr, and history_close_files reports it.
void history_files_start();
// Stops writing the record to `path` (a session file the window starts
// afresh for a new session); the file stays as it is.
void history_record_file_close(const std::string& path);
// Closes the record files, one left behind by a write error tried once
// more; false when one of them is incomplete (an error was told when it
// happened).
bool history_close_files();

// The hosts' explorer loop: runs the explorer until EXIT (returns) or a
// HostStop (thrown on), going back and forward as asked. An EXIT while `exitGoesBack` says true (a
// session being replayed that ended so) goes to the last point instead.
void history_explorer_loop(bool (*exitGoesBack)() = nullptr);

// Ask for a Back or a Forward, carried out at the next history_apply; false
// (and nothing asked) when there is no point to go to.
bool history_back();
bool history_forward();
// The same to point i (the page's history, whose entries are points): false
// when there is no such point. Input given since the point shown has
// dropped the points ahead, as for history_forward.
bool history_go(size_t point);
// Carries out a Back or Forward asked for: unwinds the explorer to
// history_explorer_loop. Call it where a HostStop could be thrown; it is on
// the drawing loop's path, so the test is inline.
extern bool historyJumpPending;
[[noreturn]] void history_jump();
inline void history_apply() {
    if (historyJumpPending) history_jump();
}

// Where the session is: the point reached last (0 is the first point kept)
// and the points kept.
struct HistoryPlace {
    size_t point;  // meaningless when points is 0
    size_t points; // 0 before the first point
    bool start;    // the first point kept is the session's start
};
HistoryPlace history_place();
// "view 7 of 12", "start of 12 views" at the start, or empty before the
// first drawing.
std::string history_place_text();
// The record that leads to the screen shown, and the record of point i.
std::string history_record();
std::string history_point_record(size_t point);
// Points taken since history_start: counts on where the points kept stay
// as many (the oldest forgotten).
uint64_t history_points_taken();
// The explorer is at a point, no input given since (so it waits in its
// command loop, as the point's wait).
bool history_at_point();
// Bytes the snapshots take.
size_t history_bytes();

// Puts back point i's state and record, as a Back or Forward to it does
// (without unwinding the explorer: for a host between runs, and benchmarks).
// False when there is no such point.
bool history_restore(size_t point);
