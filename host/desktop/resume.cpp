// SPDX-License-Identifier: MIT
#include "host/desktop/resume.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "host/desktop/xdg_folder.h"
#include "host/os/path_separator.h"
#include "host/text/quote.h"

// The state folder holds what the user did: for the user alone, as the XDG
// base directory rules ask.
static constexpr mode_t FOLDER_MODE = 0700;

ResumeEnv resume_env() {
    return ResumeEnv{xdg_state_home(), xdg_home()};
}

// The folder's path as a prefix: the root becomes empty, so that "/" and a
// name join without a doubled slash.
static std::string folder_prefix(const char* path) {
    std::string folder = xdg_without_trailing_slashes(path);
    return folder == "/" ? "" : folder;
}

std::string resume_session_path(const ResumeEnv& env, std::string& error) {
    std::string state;
    // A relative XDG_STATE_HOME is invalid and ignored, as the rules say.
    if (xdg_absolute(env.stateHome))
        state = folder_prefix(env.stateHome);
    else if (xdg_absolute(env.home))
        state = folder_prefix(env.home) + xdg_state_in_home();
    else {
        error = "no state folder to keep the session in (neither XDG_STATE_HOME nor HOME is set)";
        return {};
    }
    return state + PATH_SEPARATOR + "egabrot" + PATH_SEPARATOR + "session.txt";
}

bool resume_make_folder(const std::string& sessionPath, std::string& error) {
    const std::string folder = sessionPath.substr(0, sessionPath.rfind(PATH_SEPARATOR));
    return xdg_make_folder(folder, FOLDER_MODE, "cannot keep the session in", error);
}

SessionFile resume_open(const std::string& sessionPath) {
    SessionFile refused;
    if (sessionPath.empty()) {
        refused.error = "no session is kept (neither XDG_STATE_HOME nor HOME is set)";
        return refused;
    }
    // A FIFO or a device there would block the window or never end.
    struct stat st {};
    if (::stat(sessionPath.c_str(), &st) != 0) {
        refused.error =
            "no session to resume: " + quote_path(sessionPath) + ": " + std::strerror(errno);
        return refused;
    }
    if (!S_ISREG(st.st_mode)) {
        refused.error = quote_path(sessionPath) + " is not a regular file";
        return refused;
    }
    return session_file_read(sessionPath);
}
