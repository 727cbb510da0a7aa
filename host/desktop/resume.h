// SPDX-License-Identifier: MIT
// The window's kept sessions, which `egabrot --resume` replays.
//
// Every window keeps its session's record in a file of its own in the
// egabrot folder of the user's state folder ($XDG_STATE_HOME when it is an
// absolute path, else ~/.local/state), line by line as --record writes, so
// that it survives a kill: session-N.txt, N one more than the highest there.
// A new session's file is made at its first input (keys, typed text, a
// press), so that a window opened and closed again pushes no session out;
// then the oldest beyond RESUME_SESSIONS_KEPT are removed. The folder is
// made, user-only (0700), with the first file. A session opened by --resume
// goes on in its own file: it is written there only once it has caught up,
// the whole record replacing the file in one rename, so a kill during the
// replay leaves the file being resumed as it was. (session.txt, the one
// file of earlier versions, is listed and resumed as any other.)
//
// The list is newest first, by the time of a file's last line: --resume is
// the first, --resume N the N-th, --sessions prints it. A file whose record
// is damaged keeps its line in the list, with the reason and no number; a
// session with no input has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/session/session_file.h"

constexpr size_t RESUME_SESSIONS_KEPT = 10;

// What the choice reads from the process; null or empty for unset.
struct ResumeEnv {
    const char* stateHome; // XDG_STATE_HOME
    const char* home;      // HOME, else the password database's home
};

// This process's environment.
ResumeEnv resume_env();
// The folder the sessions are kept in; empty, with a one-line reason, when
// there is no home to keep them in.
std::string resume_folder(const ResumeEnv& env, std::string& error);

struct KeptSession {
    std::string path;
    int64_t changed = 0; // the last write, seconds since 1970
    size_t lines = 0;    // the record's input lines
    bool ok = false;
    std::string error; // why the record is refused, when not ok
};

// The session files in `folder`, newest first (by the last write, then by
// the number), each read and checked; sessions with no input left out.
std::vector<KeptSession> resume_list(const std::string& folder);
// --sessions: one line a session ("N  YYYY-MM-DD HH:MM  L lines  PATH", by
// local time), a damaged one as "-  PATH: damaged: why"; a line saying so
// when there are none.
std::string resume_list_text(const std::vector<KeptSession>& sessions, const std::string& folder);
// The path of the n-th session of the list that is not damaged (1: the
// latest); empty with a one-line reason when there is none (which names
// `folder`, and tells of damaged ones).
std::string resume_pick(const std::vector<KeptSession>& sessions, int n, const std::string& folder,
                        std::string& error);
// A new session file: the folder made user-only when missing, then the next
// number's file made empty (never one that exists). False with a one-line
// reason.
bool resume_new_file(const std::string& folder, std::string& path, std::string& error);
// Removes the session files beyond the RESUME_SESSIONS_KEPT newest (damaged
// ones and those with no input counted too), never `keep`.
void resume_prune(const std::string& folder, const std::string& keep);
// The session in the file at `path`, checked whole (session_file.h); a
// missing file, one that is not a regular file, or a bad record is refused
// with its reason.
SessionFile resume_open(const std::string& path);
