// SPDX-License-Identifier: MIT
// The window's settings file: $XDG_CONFIG_HOME/egabrot/egabrot.conf (when
// that is an absolute path, else ~/.config/egabrot/egabrot.conf).
//
//   # egabrot settings
//   version = 1
//   speed = 386-25          # the machine the window draws at (--speed)
//   scale = 2               # the window's whole scale (--scale); 0: the largest that fits
//   square-pixels = no      # (--square-pixels)
//   messages = yes          # messages over the window (no: --no-messages)
//   movie-speed = 1         # Ctrl+F6's time-lapse (--movie-speed)
//
// One `name = value` a line; blank lines and '#' comments are skipped; a
// name the program does not know is kept as it is (a later version's). The
// command line wins over the file. The machine chosen in the window
// (Ctrl+F11, Ctrl+F12) is written back when the window closes, the rest of
// the file as it was read. A file that is damaged (a bad line or value),
// unreadable, or of a newer version is told once and ignored, never
// written over; a missing one is no error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int SETTINGS_VERSION = 1;

struct Settings {
    int speed = -1; // periodMachines index; -1: none chosen
    int scale = 0;
    bool squarePixels = false;
    bool messages = true;
    int movieSpeed = 1;
    // Lines of names this version does not know, kept for writing back.
    std::vector<std::string> others;
};

enum class SettingsRead { Ok, Damaged, Newer };

// Reads the file's text into `settings` (from the defaults); Damaged with
// "LINE: why" in `error`, Newer with the version found.
SettingsRead settings_parse(std::string_view text, Settings& settings, std::string& error);
// The file's text for these settings.
std::string settings_text(const Settings& settings);

// The file's path; empty when there is no home.
std::string settings_path(const char* configHome, const char* home);
// The settings in the file at `path`: true when they may be used and
// written back (read whole, or no file there); false, with a one-line
// `warning` that names the file, when it is damaged, unreadable or newer.
bool settings_load(const std::string& path, Settings& settings, std::string& warning);
// Writes them, its folder made when missing; false with a one-line reason.
bool settings_save(const std::string& path, const Settings& settings, std::string& error);
