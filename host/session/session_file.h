// SPDX-License-Identifier: MIT
// A session from a file: whatever a user may hand a host to reopen a session,
// decoded into its record (the script that replays it), checked whole, or
// refused with one line that says why.
//
// Three kinds of input are told apart by their bytes:
// - a PNG: a screenshot carrying its session in a zTXt chunk whose keyword is
//   SESSION_CHUNK_KEYWORD (compression method 0, a zlib stream of the record);
// - a page link: one line, either the whole address with its `#s=` fragment
//   or the fragment alone; after `#s=` comes the record compressed with raw
//   DEFLATE (RFC 1951) in unpadded base64url (RFC 4648, section 5), as the
//   page writes it;
// - anything else is a script or a record file, taken as it is.
// Whatever the kind, the record must parse with script_parse, and none may
// hold more than SESSION_FILE_MAX_BYTES: a compressed record is inflated a
// block at a time against that cap, so a small hostile file cannot fill
// memory. A refused input yields nothing but its reason.
//
// The record chunk is written here too (session_file_chunk), so that the
// writer and the reader agree on one format; every screenshot carries one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/picture/png.h"

// The cap on a script, a record, and on what a compressed one inflates to:
// far above any session typed by hand, low enough that a wrong path (a disk
// image, a device) or a forged chunk cannot fill memory.
constexpr size_t SESSION_FILE_MAX_BYTES = size_t{64} << 20;

// The zTXt chunk's keyword (Latin-1 letters, digits and '-', 1 to 79 bytes).
constexpr const char* SESSION_CHUNK_KEYWORD = "egabrot-session";

enum class SessionKind { Script, Png, Link };

struct SessionFile {
    bool ok = false;
    std::string record; // the script that replays the session (when ok)
    std::string error;  // one line, without "egabrot: " (when not ok)
    SessionKind kind = SessionKind::Script;
    // False when the record's first line is the header of a session made
    // without a mouse (script_record_header(false)): it replays the same
    // only without one.
    bool mouse = true;
    // A script whose last line was cut short (script_parse's cutLastLine):
    // "LABEL:LINE: why"; the record stops before that line.
    std::string warning;
};

// Which kind these bytes are, by their first bytes and their shape alone.
SessionKind session_file_kind(std::string_view bytes);
// True for text that reads as a page link: one line that is an address
// (scheme://...) or starts with "#s=".
bool session_file_is_link(std::string_view text);

// The record in these bytes; error reasons name the input as `label` (a
// name made safe to print, see quote_name).
SessionFile session_file_decode(std::string_view bytes, const std::string& label = "the session");
// The same for the file at `path` (read whole, at most SESSION_FILE_MAX_BYTES);
// with `regularOnly` a FIFO or a device is refused without waiting on it.
SessionFile session_file_read(const std::string& path, bool regularOnly = false);
// What a user typed to open a session: a page link given as it is, else the
// path of a file to read.
SessionFile session_file_open(const std::string& arg, bool regularOnly = false);

// The chunk that carries `record` in a screenshot: zTXt, the keyword, a NUL,
// compression method 0 and the record as a zlib stream.
PngChunk session_file_chunk(std::string_view record);
