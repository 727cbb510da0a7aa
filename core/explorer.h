// SPDX-License-Identifier: MIT
// The explorer's state and its main routine.
//
// explorer_main is the program: it sets video mode 16, draws the screen,
// looks for a mouse, loads the defaults and runs the command loop until EXIT,
// which gives the display back and returns. ExplorerState is the main
// routine's state for the whole run; the renderer and the zoom commands get
// it by reference, and hosts read it to report a run.
#pragma once

#include <cstdint>

struct ViewWindow {
    double xMin, xMax, yMin, yMax;
};

struct RenderParams {
    int16_t numX, numY, iterations;
};

struct ExplorerState {
    ViewWindow current; // what the fields show, START draws, a zoom maps against
    ViewWindow pending; // where a zoom selection waits for CLR
    RenderParams params;
    float escapeBound;      // 1.0e15 held as a float: exactly 999999986991104
    uint8_t lastKey;        // byte of the last key read; 0 after an event with no key
    int16_t crossX, crossY; // keyboard zoom cross-hair
};

extern ExplorerState explorerState;

// Program entry; returns after EXIT.
void explorer_main();
// explorer_main's command loop, entered afresh: each event's command, until
// EXIT. A host that has put back the whole module state of an earlier wait of
// this loop (host/session/history.h) goes on from there by calling it.
void explorer_command_loop();
// True while the command loop waits for its next event (its wait_for_event,
// until the event is read or a host unwinds the loop from inside the wait).
// Observation only, never read by the explorer: a host learns from it that a
// wait is the command loop's own.
bool explorer_awaiting_command();

void init_explorer(ExplorerState& state);
void show_all_fields(const ExplorerState& state);
// Waits for a left-button press or a key; true when a press was counted.
// Leaves the key byte in lastKey, 0 when no key was waiting.
bool wait_for_event(ExplorerState& state);
void apply_pending_window(ExplorerState& state);
// The commands of the command table, in its order.
enum class ExplorerCommand {
    None, // the event matched no entry
    Start,
    Exit,
    Zoom,
    Grid,
    Reset,
    Clear,
    NumX,
    NumY,
    Iterations,
    XMin,
    XMax,
    YMin,
    YMax,
};

// The first command-table entry that an event matches: a press (judged by
// where the pointer is now) inside the entry's rectangle, or the key byte.
ExplorerCommand find_command(bool pressed, uint8_t key);
// Runs the first command-table entry that matches the event; false for EXIT.
bool run_command(ExplorerState& state, bool pressed);
