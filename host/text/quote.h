// SPDX-License-Identifier: MIT
// Text from a script or the command line, quoted for a one-line message.
//
// Script errors, option errors and errors about output paths show the
// offending word through this, so
// that a binary file or a pasted control code cannot move the terminal's
// cursor or change its colours, and a word of megabytes stays a short line.
#pragma once

#include <string>
#include <string_view>

// 'text' in single quotes; bytes that are not printable ASCII as \xNN; text
// longer than 40 bytes cut there, with "..." before the closing quote.
std::string quote_text(std::string_view text);
// A path in a message about it, the same way but cut only past 160 bytes:
// a path must stay recognisable, and a 64 MiB one a short line.
std::string quote_path(std::string_view path);
// The same without the quotes, for a name that starts a message
// ("session.txt:2: unknown command 'clik'").
std::string quote_name(std::string_view path);
