// SPDX-License-Identifier: MIT
#include "host/desktop/resume.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/common/quote.h"

// The state folder holds what the user did: for the user alone, as the XDG
// base directory rules ask.
static constexpr mode_t FOLDER_MODE = 0700;

static bool absolute(const char* path) {
    return path && path[0] == '/';
}

ResumeEnv resume_env() {
    ResumeEnv env{std::getenv("XDG_STATE_HOME"), std::getenv("HOME")};
    if (!absolute(env.home)) {
        const passwd* user = getpwuid(getuid());
        env.home = user && absolute(user->pw_dir) ? user->pw_dir : nullptr;
    }
    return env;
}

static std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/" ? "" : path;
}

std::string resume_session_path(const ResumeEnv& env, std::string& error) {
    std::string state;
    // A relative XDG_STATE_HOME is invalid and ignored, as the rules say.
    if (absolute(env.stateHome))
        state = without_trailing_slashes(env.stateHome);
    else if (absolute(env.home))
        state = without_trailing_slashes(env.home) + "/.local/state";
    else {
        error = "no state folder to keep the session in (neither XDG_STATE_HOME nor HOME is set)";
        return {};
    }
    return state + "/egabrot/session.txt";
}

bool resume_make_folder(const std::string& sessionPath, std::string& error) {
    const std::string folder = sessionPath.substr(0, sessionPath.rfind('/'));
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), FOLDER_MODE) == 0 || errno == EEXIST) continue;
        error = "cannot make the folder " + quote_path(part) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot keep the session in " + quote_path(folder) + ": not a folder";
        return false;
    }
    return true;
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
