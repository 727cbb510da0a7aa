// SPDX-License-Identifier: MIT
// A run as an animated PNG that paints at a period machine's pace.
//
// The movie's clock is period time (pace/period_machines.h): a drawing's time
// is its samples' cost on the machine, and outside drawings each input the
// machine takes is a short pause (a key MOVIE_KEY_PAUSE_NS, a press
// MOVIE_PRESS_PAUSE_NS, a move of the pointer MOVIE_MOVE_PAUSE_NS) whatever
// the real wait before it was: a movie shows work, not idling. At every poll
// and wait the host calls movie_look; at the look where the clock crosses a
// frame boundary (each 1/fps s) the screen as it is then is the frame for
// that boundary, and for any crossed with it. A frame like the one before
// is not stored: the one before lasts longer. So a movie is the same,
// byte for byte, on every machine and at every thread count.
//
// Frames after the first hold only the rows that changed (fcTL offsets). The
// last frame is the screen at the end, held MOVIE_HOLD_NS. The exact screen
// and its 4:3 copy (screen_4x3.h) can be made from one run; each frame is
// compressed as it is taken. At MOVIE_MAX_FRAMES frames (or MOVIE_MAX_BYTES
// of them) later frames are left out, told once on stderr, and the screen is
// no longer looked at; the final screen is still the last frame.
//
//   movie_start(machine, fps, true, false);   // before the run
//   movie_look();                             // at every poll and wait
//   movie_machine_put_back();                 // after a Back or Forward
//   movie_write(path, false, chunks, error);  // after it
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/picture/png.h"

constexpr int64_t MOVIE_KEY_PAUSE_NS = 150'000'000;
constexpr int64_t MOVIE_PRESS_PAUSE_NS = 300'000'000;
constexpr int64_t MOVIE_MOVE_PAUSE_NS = 1'000'000'000 / 30;
constexpr int64_t MOVIE_HOLD_NS = 1'500'000'000;
constexpr size_t MOVIE_MAX_FRAMES = 20000;
constexpr size_t MOVIE_MAX_BYTES = size_t{256} << 20;

// How a movie plays: drawings `timeLapse` times faster than the machine
// drew them (the pauses for input as they are), and once or over and over.
struct MoviePlayback {
    int timeLapse = 1;
    bool loop = false;
};
// Starts a movie at this period machine (not max) and frame rate, made as
// the exact screen, the 4:3 copy, or both, of at most maxFrames frames;
// forgets any earlier one.
void movie_start(int machine, int fps, bool screen, bool square,
                 size_t maxFrames = MOVIE_MAX_FRAMES, MoviePlayback playback = {});
// True between movie_start and movie_stop.
bool movie_on();
// At every poll and wait of the run: the clock, and a frame when it crosses
// a boundary.
void movie_look();
// The machine's state was put back (a Back or Forward): the console's and
// the driver's counts are now the point's, older or newer than the ones the
// movie saw. The jump is no input and earns no pause: the counts are taken
// as they are. Call it after the state is put back, before anything more is
// handed over.
void movie_machine_put_back();
// Writes the movie (the 4:3 copy when `square`), its last frame the screen
// as it is now; extra chunks (pHYs, tEXt) go before the first frame. False
// with a one-line reason; nothing is left behind then (atomic_file.h).
bool movie_write(const std::string& path, bool square, const std::vector<PngChunk>& extra,
                 std::string& error);
// The movie's file as movie_write writes it, for a host that places it
// itself (the page); empty when no such movie was started.
std::string movie_bytes(bool square, const std::vector<PngChunk>& extra);
// Frees the frames; movie_on() is false after it.
void movie_stop();

// What a movie holds, for tests and benchmarks.
struct MovieStats {
    size_t frames; // the final screen's included once movie_write has run
    int64_t ticks; // the clock's frame boundaries crossed
    size_t bytes;  // compressed frame data held
};
MovieStats movie_stats();
