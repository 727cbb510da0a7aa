// SPDX-License-Identifier: MIT
// Ctrl+F6's movies: the session so far, replayed headless into an animated
// PNG (host/picture/movie.h) at the window's machine, egabrot-movie-NNNN.png
// in Ctrl+F5's folder under the first number free, never overwriting a file.
//
// The explorer and its machine are this process's one instance, so the
// replay runs in a process of its own: this program, `--headless --script -
// --movie-4x3 PATH --speed NAME --movie-speed N --movie-loop` (square pixels,
// which every browser shows at the right shape, and played over and over),
// the record on its standard input (an anonymous
// memory file, so the window never waits on a pipe), its messages on the
// window's stderr. The window goes on meanwhile; movie_process_poll tells when
// the movie is done. One movie is made at a time.
#pragma once

#include <string>

// Starts making the movie of `record` (a session's record, header first)
// at the machine `speed`, drawings `timeLapse` times faster, into a fresh
// name in `folder`; false with a one-line reason. `path` is the file it
// will be.
bool movie_process_start(const std::string& folder, const std::string& record, const char* speed,
                         int timeLapse, bool mouse, std::string& path, std::string& error);
// True once when the movie started last is done; `message` then says what
// came of it ("Saved NAME in FOLDER" or why not), and `saved` is its path,
// empty when it failed. A movie that failed leaves no file.
bool movie_process_poll(std::string& saved, std::string& message);
// A movie is being made.
bool movie_process_busy();
