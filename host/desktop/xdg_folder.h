// SPDX-License-Identifier: MIT
// The folder handling the desktop's per-user files share (resume.h keeps the
// session under XDG_STATE_HOME, screenshot.h and movie_process.h write under the
// pictures folder): which home the user has, the XDG rule that only an
// absolute path counts, and making a folder as mkdir -p does. On Windows
// (xdg_folder_windows.cpp) the same calls give the user's known folders:
// the profile for the home, Pictures (SHGetKnownFolderPath, which follows a
// folder the user moved) and the local application data for the state.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// An XDG variable counts only as an absolute path; null or relative is unset.
bool xdg_absolute(const char* path);
// HOME when it is absolute, else the password database's home; null when
// neither is.
const char* xdg_home();
// The pictures folder the system names: XDG_PICTURES_DIR; Windows: the
// known Pictures folder. Null when there is none.
const char* xdg_pictures_dir();
// The state folder: XDG_STATE_HOME; Windows: the known local application
// data folder (%LOCALAPPDATA%). Null when there is none.
const char* xdg_state_home();
// Where the state folder is in the home when xdg_state_home has none:
// "/.local/state"; Windows: "\AppData\Local".
const char* xdg_state_in_home();
// The configuration folder: XDG_CONFIG_HOME; Windows: %APPDATA%, else the
// known roaming application data folder. Null when there is none.
const char* xdg_config_home();
// Where the configuration folder is in the home when xdg_config_home has
// none: "/.config"; Windows: "\\AppData\\Roaming".
const char* xdg_config_in_home();
// A path without its trailing slashes, the root excepted.
std::string xdg_without_trailing_slashes(std::string path);
// Makes `folder` as mkdir -p would, each missing folder on the way with
// `mode` (less the umask), an existing one taken as it is. False with a
// one-line reason: the mkdir that failed, or "`lead` FOLDER: not a folder"
// when something else stands there.
bool xdg_make_folder(const std::string& folder, mode_t mode, std::string_view lead,
                     std::string& error);
