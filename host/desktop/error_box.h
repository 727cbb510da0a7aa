// SPDX-License-Identifier: MIT
// Errors that end the window before it opens (a FILE that is no session, no
// session to resume, a record that cannot be written): one line on stderr,
// and, when stderr is no terminal (a start from a menu or a file manager,
// where nobody reads it), the same in a message box. --no-messages keeps
// the box away.
#pragma once

#include <string>

void error_box_enable(bool enabled);
// "egabrot: LINE" on stderr, and the box when nobody sees stderr and a
// display is named (DISPLAY, WAYLAND_DISPLAY); `displayAnswers` false for an
// error that is the display's own (none answered), which no box can show.
void error_box_tell(const std::string& line, bool displayAnswers = true);
