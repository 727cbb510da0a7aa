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
// to such a named file, removed on every failure. Only SIGKILL (or a crash)
// at the wrong instant leaves one behind: the first replacement in a folder
// removes such temporaries of ours there once they are stale (not written to
// for ten minutes), and nothing else. Like every atomic replace,
// a file with other hard links is split from them: the other names keep the
// old bytes.
//
// A device, FIFO or socket may block (a FIFO with no reader, a pipe whose
// reader does not read). A host that must end in bounded time names a stop
// flag: once it is set, a signal that interrupts such a write ends it, as
// failed, instead of the write carrying on.
#pragma once

#include <csignal>
#include <string>

// False with a one-line reason ("cannot write 'PATH': why", the path quoted
// by quote_path) on failure.
bool atomic_file_write(const std::string& path, const std::string& bytes, std::string& error);
// Whether `path` could be written as far as its folder goes: true for "-"
// and the process's descriptors, else the folder it names must be an
// existing folder. False with the reason, so that a run can refuse an
// output before it starts rather than fail to write it at its end.
bool atomic_file_folder_exists(const std::string& path, std::string& error);
// Whether atomic_file_write could put a file at `path`, touching nothing:
// for a regular file or a new name, its folder (after any links) must be an
// existing folder this process may write in; "-", the process's
// descriptors, a device, a FIFO or a socket pass. False with the reason
// ("cannot write 'PATH': why").
bool atomic_file_can_replace(const std::string& path, std::string& error);
// The flag that, once non-zero, makes an interrupted write give up; null
// (the default) for none: interrupted writes are carried on.
void atomic_file_stop_flag(const volatile std::sig_atomic_t* stop);
// For tests: true makes every replacement go through a named temporary, as
// on a file system without O_TMPFILE.
void atomic_file_force_named_temporary(bool on);
