// SPDX-License-Identifier: MIT
// Windows only: the program's text is UTF-8 (its manifest sets that code
// page), the system's own calls take UTF-16. These turn one into the other,
// a system error code into a one-line reason, and arguments into a command
// line.
#pragma once

#include <string>
#include <vector>

// UTF-16 of UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::wstring wide_from_utf8(const std::string& text);
// UTF-8 of UTF-16 text.
std::string utf8_from_wide(const std::wstring& text);
// The reason for a GetLastError() code, in the words the C library uses
// for its errno where there is one ("Permission denied"), else the system's
// own message on one line.
std::string wide_error_text(unsigned long code);
// The command line CreateProcessW takes for these arguments, each quoted so
// that the C library's start-up splits the line into them again: each run
// of backslashes before a quote (or the closing one) doubled, each quote
// escaped.
std::wstring wide_command_line(const std::vector<std::wstring>& args);
