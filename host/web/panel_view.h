// SPDX-License-Identifier: MIT
// What the page tells a visitor about the wait the explorer settled in and
// the last drawing, for its zoom guide and its reader's mirror of the panel
// (page/guide.js), from what the explorer asked of the machine: observation
// only, nothing the explorer reads.
//
// The rubber band's loops look for no key (the command loop does; fields
// and the keyboard zoom block on one), and its second loop reads the
// pointer every pass. A field is edited at a blocked read outside the
// command loop after its hot key or a press on it. A drawing was stopped when it polled for fewer
// samples than its grid has: its parameters cannot change between its end
// and the first settled wait after it.
#pragma once

#include "platform/host.h"

// The page's pointer. Its moves go to the explorer only where it reads
// them, while the rubber band follows the pointer (the second corner
// awaited); elsewhere the frame draws the arrow where the pointer is
// (frame_cursor_at) and the next press carries the position, so a session's
// record holds no move the explorer never saw.
void panel_view_pointer(int x, int y);
void panel_view_press(int button);

// At every host_wait, before the host loop's: what the explorer asked
// since the wait before.
void panel_view_wait(HostWait why);
// At a settled wait: the view the page reads from now on (a pointer held
// back goes in as the rubber band begins to follow it).
void panel_view_settled();

extern "C" {
// As JSON: "selection" (0 none, 1 the rubber band awaits its first corner,
// 2 the opposite one), "field" (the field being edited, as the state JSON
// names it, or ""), both as of the last settled wait; "pointer" ([x, y],
// where the page's pointer is for the explorer: the one held back, or the
// driver's), "drawing" ("none", "drawing", "drawn", "stopped").
const char* web_panel();
}
