// SPDX-License-Identifier: MIT
// Text from a script or the command line, quoted for a one-line message.
//
// Script errors and option errors show the offending word through this, so
// that a binary file or a pasted control code cannot move the terminal's
// cursor or change its colours, and a word of megabytes stays a short line.
#pragma once

#include <string>
#include <string_view>

// 'text' in single quotes; bytes that are not printable ASCII as \xNN; text
// longer than 40 bytes cut there, with "..." before the closing quote.
std::string quote_text(std::string_view text);
