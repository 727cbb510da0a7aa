// SPDX-License-Identifier: MIT
// The window's session file, which `egabrot --resume` replays.
//
// The window writes its session's record to session.txt in the egabrot
// folder of the user's state folder ($XDG_STATE_HOME when it is an absolute
// path, else ~/.local/state), line by line as --record writes, so that it
// survives a kill. The folder is made, user-only (0700), when the first
// session is kept. A session opened by --resume (or from a file) is written
// there only once it has caught up: the whole record replaces the file in
// one rename, so a kill during the replay leaves the file being resumed as
// it was.
#pragma once

#include <string>

#include "host/session/session_file.h"

// What the choice reads from the process; null or empty for unset.
struct ResumeEnv {
    const char* stateHome; // XDG_STATE_HOME
    const char* home;      // HOME, else the password database's home
};

// This process's environment.
ResumeEnv resume_env();
// The session file's path; empty, with a one-line reason, when there is no
// home to keep it in.
std::string resume_session_path(const ResumeEnv& env, std::string& error);
// Makes the session file's folder, as mkdir -p does, user-only; false with
// a one-line reason.
bool resume_make_folder(const std::string& sessionPath, std::string& error);
// The session in the session file, checked whole (session_file.h); a
// missing file, one that is not a regular file, or a bad record is refused
// with its reason.
SessionFile resume_open(const std::string& sessionPath);
