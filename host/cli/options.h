// SPDX-License-Identifier: MIT
// The command line of both hosts: one parser, one usage text.
//
//   egabrot --headless --script FILE [--screenshot OUT.png] [--state OUT.json]
//           [--screenshot-4x3 OUT.png] [--timeout SECONDS]
//           [--movie OUT.png] [--movie-4x3 OUT.png] [--speed PRESET] [--fps N] [options]
//   egabrot [--speed PRESET] [--square-pixels] [--scale N] [--fullscreen] [--record FILE]
//           [--screenshot-dir DIR] [options] [FILE]
//
// Every option is read the same way on both: `--name value` or
// `--name=value`, each at most once, a flag without a value. An option of
// the one host given to the other is refused, as is anything unknown. The
// window takes one argument that is no option: a session to open (a script,
// a screenshot or a page link, host/session/session_file.h).
#pragma once

#include <string>

constexpr int OPTIONS_MAX_SCALE = 16;
constexpr int OPTIONS_MAX_THREADS = 256;
// --resume N: more than are ever kept, so that N past the list is told as such.
constexpr int OPTIONS_MAX_RESUME = 1000;
// --timeout: from a millisecond to about eleven days.
constexpr double OPTIONS_MIN_TIMEOUT = 0.001;
constexpr double OPTIONS_MAX_TIMEOUT = 1000000;
// --fps: frames a second of a movie's period time; 60 is as fine as a
// browser shows an animated picture (it stretches shorter delays).
constexpr int OPTIONS_MAX_FPS = 60;
constexpr int OPTIONS_DEFAULT_FPS = 10;
// --movie-speed: a time-lapse up to a thousand times the machine's pace.
constexpr int OPTIONS_MAX_MOVIE_SPEED = 1000;

struct HostOptions {
    bool headless = false;
    // --headless
    std::string script, screenshot, state;
    std::string screenshot4x3;   // --screenshot-4x3
    double timeout = 0;          // seconds; 0: none
    std::string movie, movie4x3; // --movie, --movie-4x3
    int fps = OPTIONS_DEFAULT_FPS;
    int movieSpeed = 1;     // --movie-speed: drawings this many times faster (and Ctrl+F6's)
    bool movieLoop = false; // --movie-loop: played over and over
    // the window
    bool squarePixels = false;
    bool fullscreen = false;
    int scale = 0; // 0: the largest that fits the desktop
    std::string record;
    std::string screenshotDir; // Ctrl+F5's folder; empty: the pictures folder
    std::string open;          // FILE: the session to open; empty: a new one
    bool resume = false;       // --resume [N]: a kept session of the window's
    int resumeNumber = 1;      // N: 1 the latest, 2 the one before, ...
    bool sessions = false;     // --sessions: list the kept sessions, open no window
    bool noMessages = false;   // --no-messages: nothing drawn over the window
    // both
    bool noMouse = false;
    int threads = 0; // 0: as many as the machine has cores
    // --speed: the period machine paced at (host/pace/period_machines.h), -1
    // when not given (the window then runs at max; a movie needs one).
    int speed = -1;
};

enum class OptionsAction { Run, Help, Version, Bad };

// Reads argv[1..argc-1]. Help and Version are returned as soon as they are
// met; Bad comes with a one-line reason in `error`.
OptionsAction options_parse(int argc, char** argv, HostOptions& options, std::string& error);
// The text --help prints.
const std::string& options_usage();
// The headless form of the command line, for messages that point to it.
extern const char* const OPTIONS_HEADLESS_FORM;
