// SPDX-License-Identifier: MIT
// The window's zoom out and wheel zoom, as the input a user would give: the
// four window fields edited with the mouse (a move onto the field, a press,
// the value typed, Enter), then START. So the record holds nothing but
// moves, presses and keys, and replays as any session does.
//
// Zoom out sets a window twice as wide and high about the same centre; the
// wheel in sets one half as large that keeps the plane's point under the
// pointer where it is (about the centre when the pointer is off the plot
// area). Values are typed in fixed point, at most 19 characters so that
// Enter ends each entry (the editor stops by itself at 20), with a decimal
// point so that the editor's zero padding leaves them as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/explorer.h"
#include "host/session/script.h"

// The longest value typed: one less than the editor's entry limit.
constexpr size_t ZOOM_INPUT_MAX_TEXT = 19;

// `value` as typed into a window field: fixed point with as many decimals
// as fit, trailing zeros dropped (one digit after the point kept); nullopt
// when no such text fits (|value| of 10^17 and more, NaN, infinities).
std::optional<std::string> zoom_input_text(double value);
// Twice as large about the same centre.
ViewWindow zoom_input_out(const ViewWindow& window);
// Half as large about screen pixel (px, py) of the plot area.
ViewWindow zoom_input_in(const ViewWindow& window, int px, int py);
// The input that sets the fields to `to` and draws it, the driver's pointer
// put back at (pointerX, pointerY) before START; empty when a value does not
// fit a field.
std::vector<ScriptCommand> zoom_input_commands(const ViewWindow& to, int pointerX, int pointerY);
