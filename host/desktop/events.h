// SPDX-License-Identifier: MIT
// The window's events: keys, text and the pointer become live input for
// the feeder (host/session/feeder.h); the host's own keys and the window's
// changes are handled here.
//
// - Keys and text become BIOS key words (keymap.h), one `key` each.
// - The pointer over the picture becomes a `move` to its screen pixel
//   (view.h); the left and right buttons become `click` and `rclick`. Over
//   the picture the system's pointer gives way to the driver's own cursor.
// - Alt+Enter toggles full screen; Ctrl+F5 writes a screenshot (screenshot.h)
//   and its 4:3 copy, prints their paths and shows "Saved egabrot-NNNN.png
//   in FOLDER" in the title for a few seconds (title.h), or why it failed.
// - When the program sets the pointer (driver function 4), the host pointer
//   goes there too while the window has the keyboard.
// - A file dropped on the window (or a link's text) is opened as a session
//   (host/session/session_file.h) in place of the one running
//   (SessionSwitch); one that cannot be opened is refused with its reason in
//   the title and on stderr, and the session goes on as it was.
// - Closing the window ends the run with HostStop{0}.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "host/session/session_file.h"

// Thrown from inside the event that opens a session (opened and checked) in
// place of the running one: the window unwinds the explorer and starts it
// afresh on that session (desktop.cpp).
struct SessionSwitch {
    SessionFile file;
};

// Starts event handling for this window; `mouse` tells whether the driver
// is installed, `squarePixels` how the picture is shown, `screenshotDir`
// where Ctrl+F5 writes (empty: the pictures folder).
void events_start(SDL_Window* window, bool mouse, bool squarePixels,
                  const std::string& screenshotDir, int movieSpeed);
// A new session began in the window: whether its driver is installed.
void events_session(bool mouse);
// How a message names what was opened: a file by its last path part, a link
// as "the link".
std::string events_file_name(const std::string& opened);
// One event, as a wait received it.
void events_handle(const SDL_Event& ev);
// Every event waiting, then the program's pointer followed.
void events_pump();
