// SPDX-License-Identifier: MIT
// The record files: the files (--record, the window's session file) that
// take the session's record as it is made, and are replaced by it whole
// when it is cut back.
//
// Each line goes into every file with one write(2) the moment its input is
// handed over, so a kill loses at most that line. When the record is cut
// back (a Back or a Forward) a regular file is replaced whole, in one
// rename (host/files/atomic_file.h), and then appended to again: a kill at
// any moment leaves the old record or the new one. A file that is no
// regular file (a FIFO, a device) cannot be taken back: it stops at the
// first replacement, with a warning. The history (history.h) holds the
// record and hands it over; a host names its files through history.h.
#pragma once

#include <string>

// `path` takes `record` (so far) and then each line: truncated and written,
// or with `whole` replaced in one rename first and appended to. False with
// a one-line reason when it cannot be opened.
bool record_files_open(const std::string& path, const std::string& record, std::string& error,
                       bool whole);
// `path` checked now and touching nothing, to take the record from
// record_files_start on (history.h's history_record_file_later says how).
bool record_files_open_later(const std::string& path, std::string& error);
// Every file waits: takes no line until record_files_start.
void record_files_hold();
// Each waiting file takes `record`, then the lines: a regular one replaced
// whole, a FIFO or a device after what it had.
void record_files_start(const std::string& record);
// One line of the record, '\n' included, into every file taking lines.
void record_files_write(const std::string& line);
// The record was cut back: each regular file replaced whole by `record`;
// any other stops, told on stderr.
void record_files_replace(const std::string& record);
// A file left behind by a write error (a full disk) is replaced whole by
// the record at each later point until that succeeds: whether one waits so,
// and the record given to them.
bool record_files_behind();
void record_files_catch_up(const std::string& record);
// Stops writing to `path`; the file stays as it is.
void record_files_close_one(const std::string& path);
// Closes them all; false when one of them is incomplete (an error was told
// when it happened).
bool record_files_close();
