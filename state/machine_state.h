// SPDX-License-Identifier: MIT
// The machine's state: every piece of state the explorer and the machine
// model keep between two calls, named in one place, with one reset and one
// save and load.
//
// The saved bytes (machine_state_save), offset by offset. Each part is its
// module's object as it lies in memory, so the bytes are this build's own
// (its byte order and struct layout): a save is for this process, as the
// history's points are, never a file.
//
//   offset   bytes    what
//   0        4        magic "EGMS"
//   4        4        MACHINE_STATE_VERSION, as a uint32_t
//   8        88       explorerState  (core/explorer.h: windows, numbers, lastKey, cross-hair)
//   96       322      textBuffer     (panel/fields.h: the field editors' and the display's text)
//   418      2        mousePresent   (mouse/mouse.h)
//   420      2        cursorShown    (mouse/mouse.h)
//   422      112028   ega            (platform/ega_adapter.h: planes, latches, registers)
//   112450   18       gfx            (platform/gfx.h: mode, origin, colours, pen, text cursor)
//   112468   796      con            (platform/console.h: key queue, line, counts)
//   113264   32       mdrv           (platform/mouse_driver.h: pointer, hide count, presses)
//   113296            the end: MACHINE_STATE_BYTES
//
// (On i686, where a double in a struct is aligned to 4, explorerState takes
// 84 bytes and every later offset is 4 less.) Save writes the magic and the
// version, then each part in turn; load checks the magic, the version and
// the size first, and takes nothing from bytes that fail them. A part added
// later is one more row of the table in machine_state.cpp and one more line
// here, and a new version.
//
// Load keeps what hosts watch going forwards: the adapter's and the driver's
// change counts move on by one (a window sees a new screen and pointer), and
// the driver's count of program-set positions stays (a window does not pull
// the user's pointer to where the saved one was). sys_idle's counts of keys
// and presses seen are set from the loaded console and driver (what they are
// at a settled wait), and the poll credit is void.
//
// What the explorer and the model keep besides, not saved, each with its
// reason in machine_state_unsaved() (the table in machine_state.cpp):
// - currentChar (panel/fields.cpp): the field editors write it before every
//   read.
// - sys_idle's keysSeen and pressesSeen (platform/system.cpp) and pollCredit
//   (platform/poll_credit.h): set by load and reset as said above.
// - render_drawings_ended()'s count, renderProgress (core/render.h), the
//   command loop's wait mark (explorer_awaiting_command, core/explorer.h),
//   con_key_checks() and mdrv_position_reads(): observation only, never read
//   by the explorer; they run on for the whole process across resets and
//   loads, so a host's clocks and counts never go back.
// - The renderer's worker pool, thread count and kernel, and its count of
//   chunks computed (core/render.cpp): between drawings the pool is idle, and
//   the rest are the host's settings and the tests' counters.
// - Tables computed once and constant after (ega_snapshot's spread table,
//   chunk_warm_up's counts; constants, named in capitals, that the compiler
//   keeps in writable data for their pointers).
// tests/state reads the explorer's and the model's libraries for every object
// they define, and fails on one that is neither saved nor listed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr uint32_t MACHINE_STATE_VERSION = 1;
constexpr size_t MACHINE_STATE_MAGIC_BYTES = 4;
extern const char MACHINE_STATE_MAGIC[MACHINE_STATE_MAGIC_BYTES + 1];

// One part of the saved bytes: a module's object, where it lives.
struct MachinePart {
    const char* name;
    void* data;
    size_t size;
};
// The parts, in the order they are saved.
std::span<const MachinePart> machine_state_parts();
// The objects a save leaves out, by their names in the program, and why.
struct MachineUnsaved {
    const char* name;
    const char* why;
};
std::span<const MachineUnsaved> machine_state_unsaved();
// Bytes a save takes: the magic, the version and every part.
size_t machine_state_bytes();

// The machine as a program finds it when it starts: the explorer's state and
// text cleared, the mouse module's flags 0, the adapter at power-on, the
// graphics library unset (mode 0), the console empty, the mouse driver
// installed or not (`mouse`) with no press counted, sys_idle and the poll
// credit afresh.
void machine_state_reset(bool mouse);

// Writes the whole state into `out` (resized to machine_state_bytes()).
void machine_state_save(std::vector<uint8_t>& out);
// Puts a save back; false, and nothing changed, when the bytes are not a
// save of this version and size.
bool machine_state_load(const uint8_t* bytes, size_t size);
