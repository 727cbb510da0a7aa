// SPDX-License-Identifier: MIT
// The desktop's screenshots (Ctrl+F5): in one folder, egabrot-NNNN.png, the
// exact screen, and beside it egabrot-NNNN-4x3.png, its 4:3 copy
// (host/picture/screen_4x3.h), under the first number free for both, never
// overwriting a file.
//
// The exact image is the headless host's indexed PNG of the screen (no
// cursor), with a pHYs chunk that gives the pixels their 4:3 shape; the copy
// has square pixels. Both carry a tEXt chunk with the window and the sampling
// parameters the picture was drawn from (host/picture/screenshot_chunks.h).
//
// The folder is --screenshot-dir's, else `egabrot` in the user's pictures
// folder: XDG_PICTURES_DIR from the environment, else the XDG_PICTURES_DIR
// line of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else
// ~/Pictures. It is created, as mkdir -p would, when the first shot is taken.
#pragma once

#include <string>
#include <vector>

#include "core/explorer.h"
#include "host/picture/screenshot_chunks.h"

constexpr int SCREENSHOT_MAX_NUMBER = 9999;

// What the folder choice reads from the process; null or empty for unset.
struct ScreenshotEnv {
    const char* picturesDir; // XDG_PICTURES_DIR
    const char* configHome;  // XDG_CONFIG_HOME
    const char* home;        // HOME, else the password database's home
};

// This process's environment.
ScreenshotEnv screenshot_env();
// The picture folder named by user-dirs.dirs text: the last XDG_PICTURES_DIR
// line of the form "$HOME/..." or "/...", double-quoted, backslash escapes
// taken literally. Empty when there is none, or `home` is needed and empty.
std::string screenshot_user_dirs_pictures(const std::string& text, const std::string& home);
// The folder Ctrl+F5 writes into, as an absolute path; empty with a one-line
// reason when there is none (no --screenshot-dir, no pictures folder, no home).
std::string screenshot_folder(const std::string& optionDir, const ScreenshotEnv& env,
                              std::string& error);

// Makes the folder as mkdir -p would: each missing folder on the way, an
// existing one taken as it is; false with a one-line reason.
bool screenshot_make_folder(const std::string& folder, std::string& error);

struct ScreenshotFiles {
    std::string screen; // egabrot-NNNN.png
    std::string copy;   // egabrot-NNNN-4x3.png
};

// Creates `folder` if missing and writes both files into it under a fresh
// number; false with a one-line reason when the folder cannot be made, no
// number is free or a file cannot be written (then neither is left behind).
// Both carry `record`, the session that led to the screen
// (session_file_chunk), next to the window in the tEXt chunk.
bool screenshot_save(const std::string& folder, const ExplorerState& state,
                     const std::string& record, ScreenshotFiles& files, std::string& error);
