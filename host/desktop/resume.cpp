// SPDX-License-Identifier: MIT
#include "host/desktop/resume.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>

#include "host/desktop/xdg_folder.h"
#include "host/os/open_flags.h"
#include "host/os/path_separator.h"
#include "host/text/quote.h"

// The state folder holds what the user did: for the user alone, as the XDG
// base directory rules ask.
static constexpr mode_t FOLDER_MODE = 0700;
// Read and write for the owner alone; the umask can only take bits away from this.
static constexpr mode_t FILE_MODE = 0600;
// The one file of earlier versions, which they replaced at every start.
static constexpr std::string_view OLD_NAME = "session.txt";

ResumeEnv resume_env() {
    return ResumeEnv{xdg_state_home(), xdg_home()};
}

// The folder's path as a prefix: the root becomes empty, so that "/" and a
// name join without a doubled slash.
static std::string folder_prefix(const char* path) {
    // "/home/u/" becomes "/home/u" and "/" becomes "", so the caller can add a separator and a
    // name to either.
    std::string folder = xdg_without_trailing_slashes(path);
    return folder == "/" ? "" : folder;
}

// XDG_STATE_HOME wins over HOME when both are absolute. With XDG_STATE_HOME=/var/s the result is
// /var/s/egabrot, and with "/" it is /egabrot. Nothing is created here; resume_new_file does that.
std::string resume_folder(const ResumeEnv& env, std::string& error) {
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
    return state + PATH_SEPARATOR + "egabrot";
}

namespace {

struct Found {
    std::string path;
    // Nanoseconds since 1970, finer than the seconds in KeptSession, so that files written within
    // one second still sort by time.
    int64_t changedNs;
    uint64_t number; // 0 for the old session.txt
};

} // namespace

// The number of a session file's name: session-N.txt, N decimal digits
// without a leading zero; false for any other name.
static bool session_number(std::string_view name, uint64_t& number) {
    constexpr std::string_view lead = "session-", tail = ".txt";
    if (name == OLD_NAME) {
        // Zero sorts below the numbered files at equal times and leaves 1 as the first number for
        // resume_new_file.
        number = 0;
        return true;
    }
    // The lead and the tail take 12 characters, so a name must have at least 13. This keeps
    // `digits` from being empty, which the look at digits[0] relies on.
    if (name.size() <= lead.size() + tail.size() || name.substr(0, lead.size()) != lead ||
        name.substr(name.size() - tail.size()) != tail)
        return false;
    const std::string_view digits =
        name.substr(lead.size(), name.size() - lead.size() - tail.size());
    // Refusing a leading zero gives each number a single spelling, so no two files in a folder
    // share one.
    if (digits[0] == '0') return false;
    // from_chars stops at the first character that is not a digit, so "12a" converts but fails the
    // test on `end`. A number beyond 64 bits fails through `ec`.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return ec == std::errc{} && end == digits.data() + digits.size();
}

// Every regular session file in the folder, newest first.
static std::vector<Found> find_files(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<Found> found;
    std::error_code ec;
    // The error_code forms do not throw for a folder that is missing or unreadable: the loop just
    // ends, and a missing folder gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        uint64_t number = 0;
        const std::string name = it->path().filename().string();
        if (!session_number(name, number)) continue;
        std::error_code statEc;
        // symlink_status does not follow links, so a symbolic link is left out even when it points
        // to a regular file.
        if (!fs::is_regular_file(it->symlink_status(statEc)) || statEc) continue;
        const fs::file_time_type changed = fs::last_write_time(it->path(), statEc);
        // A file removed since the folder was read ends up here and is passed over.
        if (statEc) continue;
        // The file clock's epoch depends on the library, so the time is converted to the system
        // clock, which counts from 1970.
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::file_clock::to_sys(changed).time_since_epoch());
        found.push_back(Found{folder + PATH_SEPARATOR + name, since.count(), number});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.changedNs != b.changedNs ? a.changedNs > b.changedNs : a.number > b.number;
    });
    return found;
}

// Counts the lines that are neither empty nor start with '#'. "#a\n\nb\nc" gives 2: the last line
// counts without a newline, because a failed find is cut down to the record's size.
static size_t input_lines(const std::string& record) {
    size_t lines = 0;
    for (size_t at = 0; at < record.size();) {
        const size_t end = std::min(record.find('\n', at), record.size());
        if (end > at && record[at] != '#') ++lines;
        at = end + 1;
    }
    return lines;
}

std::vector<KeptSession> resume_list(const std::string& folder) {
    std::vector<KeptSession> sessions;
    for (const Found& file : find_files(folder)) {
        KeptSession kept;
        kept.path = file.path;
        kept.changed = file.changedNs / 1'000'000'000;
        // Reads and checks the whole file, so listing costs a full read of each session.
        const SessionFile read = resume_open(file.path);
        kept.ok = read.ok;
        kept.error = read.error;
        if (read.ok) {
            kept.lines = input_lines(read.record);
            // Tested only for records that were read well; a damaged one also has 0 lines but must
            // stay in the list with its reason.
            if (kept.lines == 0) continue;
        }
        sessions.push_back(std::move(kept));
    }
    return sessions;
}

static std::string local_time(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[32] = "";
#ifdef _WIN32
    const bool local = localtime_s(&parts, &t) == 0;
#else
    const bool local = localtime_r(&t, &parts) != nullptr;
#endif
    // The text takes 16 characters and a NUL, well within the buffer. A time that cannot be
    // converted gives the placeholder instead of failing the whole list.
    if (!local || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts)) return "(no time)";
    return text;
}

std::string resume_list_text(const std::vector<KeptSession>& sessions, const std::string& folder) {
    if (sessions.empty()) return "no session is kept in " + quote_path(folder) + "\n";
    std::string text;
    int number = 0;
    for (const KeptSession& kept : sessions) {
        if (!kept.ok) {
            text += "-  " + quote_path(kept.path) + ": damaged: " + kept.error + "\n";
            continue;
        }
        // The number grows only for sessions that are not damaged, as in resume_pick, so a printed
        // number picks the same session from the same list. Good, damaged, good prints as 1, -, 2.
        text += std::to_string(++number) + "  " + local_time(kept.changed) + "  " +
                std::to_string(kept.lines) + (kept.lines == 1 ? " line  " : " lines  ") +
                kept.path + "\n";
    }
    return text;
}

std::string resume_pick(const std::vector<KeptSession>& sessions, int n, const std::string& folder,
                        std::string& error) {
    // Counts the undamaged sessions passed so far. An `n` of zero or less matches none of them and
    // ends in an error.
    int number = 0;
    for (const KeptSession& kept : sessions)
        if (kept.ok && ++number == n) return kept.path;
    // The loop ran to its end, so `number` is now the count of all undamaged sessions and the rest
    // are damaged. With two good, one damaged and n = 5, the message says that there is no session
    // 5 and that 2 are kept.
    const size_t damaged = sessions.size() - static_cast<size_t>(number);
    if (number == 0)
        error = "no session to resume in " + quote_path(folder) +
                (damaged == 0
                     ? ""
                     : " (" + std::to_string(damaged) + " damaged: egabrot --sessions tells why)");
    else
        error = "there is no session " + std::to_string(n) + "; " + std::to_string(number) +
                (number == 1 ? " is" : " are") + " kept (egabrot --sessions lists them)";
    return {};
}

bool resume_new_file(const std::string& folder, std::string& path, std::string& error) {
    if (!xdg_make_folder(folder, FOLDER_MODE, "cannot keep the session in", error)) return false;
    // One above the highest number found: files 3 and 7 give 8, and gaps are not filled. An empty
    // folder gives 1.
    uint64_t next = 1;
    for (const Found& file : find_files(folder))
        next = std::max(next, file.number + 1);
    // Another window may take the same number meanwhile: the next one then.
    for (int tries = 0; tries < 100; ++tries, ++next) {
        path = folder + PATH_SEPARATOR + "session-" + std::to_string(next) + ".txt";
        // O_EXCL makes the check and the creation one step, and it also refuses a directory or a
        // link of that name, which find_files does not report. The file is closed at once: only
        // its name is claimed, and the caller gets the path.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FILE_MODE);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Only a taken number leads to another try; any other error would meet the next name as
        // well.
        if (errno != EEXIST) break;
    }
    error = "cannot keep the session in " + quote_path(path) + ": " + std::strerror(errno);
    return false;
}

void resume_prune(const std::string& folder, const std::string& keep) {
    const std::vector<Found> found = find_files(folder);
    size_t kept = 0;
    for (const Found& file : found) {
        // `keep` is compared as text, so it must be spelled as find_files builds it: folder,
        // separator, name. It survives at any age: with 14 files and `keep` the 13th, the first 10
        // and the 13th stay, 11 in all.
        if (file.path == keep || kept < RESUME_SESSIONS_KEPT) {
            ++kept;
            continue;
        }
        std::error_code ec;
        // A failed removal is ignored; the file stays and is a candidate again at the next call.
        std::filesystem::remove(file.path, ec);
    }
}

SessionFile resume_open(const std::string& path) {
    SessionFile refused;
    // A FIFO or a device there would block the window or never end.
    struct stat st {};
    // Unlike find_files, stat follows links, so a path that links to a regular file is accepted
    // here.
    if (::stat(path.c_str(), &st) != 0) {
        refused.error = "no session to resume: " + quote_path(path) + ": " + std::strerror(errno);
        return refused;
    }
    if (!S_ISREG(st.st_mode)) {
        refused.error = quote_path(path) + " is not a regular file";
        return refused;
    }
    return session_file_read(path);
}
