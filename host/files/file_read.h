// SPDX-License-Identifier: MIT
// Whole files read into memory with a cap, so that a wrong path (a disk
// image, a device, a pipe that never ends) cannot fill memory.
//
// A read interrupted by a signal is carried on, unless the host has named a
// stop flag and it is set: then the read fails at once, so that a script
// from a FIFO or a pipe that never ends cannot outlast a timeout.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>

// Reads `in` to its end into `bytes`. On failure returns false with a
// one-line reason that names the input as `label`: "cannot read LABEL: why"
// or "LABEL is larger than N MiB" (when more than maxBytes came).
bool file_read_capped(std::FILE* in, const std::string& label, size_t maxBytes, std::string& bytes,
                      std::string& error);
// The same for the file at `path`, named by `label` in the reason. With
// `regularOnly` anything but a regular file (a FIFO, a device) is refused
// at once, "LABEL: not a regular file", without waiting for a writer.
bool file_read_capped(const std::string& path, const std::string& label, size_t maxBytes,
                      std::string& bytes, std::string& error, bool regularOnly = false);
// The flag that, once non-zero, makes an interrupted read give up; null
// (the default) for none.
void file_read_stop_flag(const volatile std::sig_atomic_t* stop);
