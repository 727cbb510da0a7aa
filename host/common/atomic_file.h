// SPDX-License-Identifier: MIT
// Output files written whole or not at all, at the place the user named.
//
// "-" is standard output, and a path to one of the process's descriptors
// (/dev/stdout, /dev/stderr, /dev/fd/N) is that descriptor. A path that names a character or block
// device, a FIFO or a socket is written in place (opened for writing, or connected to), never
// replaced: /dev/null stays a device, a FIFO's reader gets the bytes. A symbolic link is followed
// to its destination, which is written as the link stays.
//
// Anything else (a regular file or a new name) is replaced atomically: the
// bytes go to a file in the destination's own folder (so the rename cannot
// cross file systems), are flushed to the disk, and only then take the name.
// A reader never sees half a file, a failure leaves any earlier file as it
// was, and the replacement keeps the earlier file's permission bits. The file
// being written is anonymous where the system allows it (Linux O_TMPFILE), so
// a kill at any moment leaves nothing behind; an earlier file is replaced
// through a short hidden name (.egabrot-XXXXXX) linked just before the rename,
// so any name the file system allows can be written. Elsewhere the bytes go
// to such a named file, removed on every failure. Like every atomic replace,
// a file with other hard links is split from them: the other names keep the
// old bytes.
#pragma once

#include <string>

// False with a one-line reason ("cannot write PATH: why") on failure.
bool atomic_file_write(const std::string& path, const std::string& bytes, std::string& error);
