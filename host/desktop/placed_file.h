// SPDX-License-Identifier: MIT
// Screenshots' files: written whole into their folder before they have a
// name, then given a name that no other file has, never replacing one.
//
// POSIX: anonymous where the system has such files (O_TMPFILE), so that a
// kill at any moment leaves nothing behind, else under a hidden name
// (.egabrot-shot-XXXXXX), which a kill may leave but never a final name; a
// name is given by a link, which never replaces one. Windows: under the
// hidden name, moved to its name by MoveFileExW without replacing.
#pragma once

#include <string>

struct PlacedFile {
    int fd = -1;        // POSIX: the open file
    std::string hidden; // the hidden name; empty for an anonymous file
    std::string name;   // the name it was given, once placed
};

// Writes `bytes` into a new file in `folder`, flushed to the disk; false
// with a one-line reason ("cannot write into FOLDER: why").
bool placed_file_write(const std::string& folder, const std::string& bytes, PlacedFile& file,
                       std::string& error);
// Gives the file `name` unless another file has it already (also one that
// another program has just made); a file placed before moves there from its
// earlier name. 1 placed, 0 taken, -1 failed (with the reason).
int placed_file_name(PlacedFile& file, const std::string& name, std::string& error);
// Closes the file and removes its hidden name; with `unname`, its given
// name too.
void placed_file_discard(PlacedFile& file, bool unname);
