// SPDX-License-Identifier: MIT
#include "host/desktop/settings.h"

#include <cerrno>
#include <charconv>
#include <sys/stat.h>

#include "host/desktop/xdg_folder.h"
#include "host/files/atomic_file.h"
#include "host/files/file_read.h"
#include "host/os/path_separator.h"
#include "host/pace/period_machines.h"
#include "host/text/quote.h"

// A settings file is a few lines; anything larger is no settings file.
static constexpr size_t SETTINGS_MAX_BYTES = 64 << 10;
// xdg_make_folder gives this mode to each folder it has to make on the way; one already there
// keeps its own.
static constexpr mode_t FOLDER_MODE = 0700;
static constexpr int MAX_SCALE = 16;
static constexpr int MAX_MOVIE_SPEED = 1000;

// '\n' is not in the set, as settings_parse has split on it; '\r' is, so that CRLF files read the
// same. The result is a view into the caller's text.
static std::string_view trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The whole text must be the number: "2x" stops at the x and is refused, as are empty text, a
// leading '+' and a number too big for int. On false `value` keeps what it had.
static bool read_int(std::string_view text, int min, int max, int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max) return false;
    value = v;
    return true;
}

static bool read_bool(std::string_view text, bool& value) {
    if (text == "yes" || text == "true" || text == "on" || text == "1") {
        value = true;
        return true;
    }
    if (text == "no" || text == "false" || text == "off" || text == "0") {
        value = false;
        return true;
    }
    return false;
}

// One `name = value`; false with why.
static bool read_line(std::string_view name, std::string_view value, Settings& settings,
                      std::string& why) {
    if (name == "speed") {
        // Stored before it is checked, so an unknown name leaves a negative speed behind;
        // settings_load drops such settings whole.
        settings.speed = period_find(value);
        if (settings.speed >= 0) return true;
        why = "speed is one of " + period_names() + ", not " + quote_text(value);
        return false;
    }
    if (name == "scale") {
        if (read_int(value, 0, MAX_SCALE, settings.scale)) return true;
        why = "scale is a whole number from 0 to " + std::to_string(MAX_SCALE) + ", not " +
              quote_text(value);
        return false;
    }
    if (name == "movie-speed") {
        if (read_int(value, 1, MAX_MOVIE_SPEED, settings.movieSpeed)) return true;
        why = "movie-speed is a whole number from 1 to " + std::to_string(MAX_MOVIE_SPEED) +
              ", not " + quote_text(value);
        return false;
    }
    // settings_parse passes on five known names, and three are dealt with above. A name added
    // there but not here would end with a null flag and the yes-or-no message below.
    bool* flag = name == "square-pixels" ? &settings.squarePixels
                 : name == "messages"    ? &settings.messages
                                         : nullptr;
    if (flag && read_bool(value, *flag)) return true;
    why = std::string(name) + " is yes or no, not " + quote_text(value);
    return false;
}

// Stops at the first bad line and leaves `settings` half filled, so they count only with Ok. A
// known name given twice keeps its last value, and a text without a version line is accepted.
SettingsRead settings_parse(std::string_view text, Settings& settings, std::string& error) {
    settings = Settings{};
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view raw = text.substr(0, end);
        // A last line without '\n' has end == text.size(), so end + 1 would pass the end: for
        // "a=1" it is 4, cut to 3.
        text.remove_prefix(std::min(end + 1, text.size()));
        // The first '#' starts a comment wherever it stands, so no value can hold one.
        std::string_view line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        const std::string_view name = trim(line.substr(0, eq)),
                               value = eq == std::string_view::npos ? std::string_view()
                                                                    : trim(line.substr(eq + 1));
        std::string why;
        if (eq == std::string_view::npos || name.empty()) {
            why = "not a 'name = value' line: " + quote_text(line);
        } else if (name == "version") {
            int version = 0;
            // With SETTINGS_VERSION at 1, 1 passes, 2 to 1000000 are Newer, and 0 or 1000001 is
            // Damaged.
            if (!read_int(value, 1, 1'000'000, version)) {
                why = "version is a whole number, not " + quote_text(value);
            } else if (version > SETTINGS_VERSION) {
                error = "of version " + std::to_string(version) + ", newer than this egabrot's " +
                        std::to_string(SETTINGS_VERSION);
                // Returns at once, so that later lines in a newer format are not judged as damage.
                return SettingsRead::Newer;
            }
        } else if (name == "speed" || name == "scale" || name == "square-pixels" ||
                   name == "messages" || name == "movie-speed") {
            read_line(name, value, settings, why);
        } else {
            // Kept trimmed and without its comment: "foo = 1 # x" is stored as "foo = 1".
            settings.others.emplace_back(line);
        }
        if (!why.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return SettingsRead::Damaged;
        }
    }
    return SettingsRead::Ok;
}

// Written for settings_parse to read back: a missing speed line stands for -1, and unknown lines
// follow the known ones in their old order. A speed of 0 or more must be a valid periodMachines
// index.
std::string settings_text(const Settings& settings) {
    std::string text = "# egabrot settings (egabrot.conf in the man page)\nversion = " +
                       std::to_string(SETTINGS_VERSION) + "\n";
    if (settings.speed >= 0)
        text += std::string("speed = ") + periodMachines[settings.speed].name + "\n";
    text += "scale = " + std::to_string(settings.scale) + "\n";
    text += std::string("square-pixels = ") + (settings.squarePixels ? "yes" : "no") + "\n";
    text += std::string("messages = ") + (settings.messages ? "yes" : "no") + "\n";
    text += "movie-speed = " + std::to_string(settings.movieSpeed) + "\n";
    for (const std::string& line : settings.others)
        text += line + "\n";
    return text;
}

// A folder as a prefix: the root becomes empty, so that "/" and a name join
// without a doubled slash.
static std::string prefix(const char* folder) {
    std::string path = xdg_without_trailing_slashes(folder);
    return path == "/" ? "" : path;
}

// A relative configHome counts as unset. With none set and a home of "/home/u/", the path is
// "/home/u/.config/egabrot/egabrot.conf".
std::string settings_path(const char* configHome, const char* home) {
    const std::string tail =
        std::string(1, PATH_SEPARATOR) + "egabrot" + PATH_SEPARATOR + "egabrot.conf";
    if (xdg_absolute(configHome)) return prefix(configHome) + tail;
    if (xdg_absolute(home)) return prefix(home) + xdg_config_in_home() + tail;
    return {};
}

bool settings_load(const std::string& path, Settings& settings, std::string& warning) {
    settings = Settings{};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    const std::string named = "the settings " + quote_path(path);
    std::string bytes, error;
    if (!S_ISREG(st.st_mode)) {
        warning = named + " are not a regular file; they are ignored";
        return false;
    }
    if (!file_read_capped(path, named, SETTINGS_MAX_BYTES, bytes, error)) {
        warning = error + "; they are ignored";
        return false;
    }
    // Parsed into a local, so a damaged file leaves the caller with the defaults and not with a
    // half-read mix.
    Settings read;
    if (settings_parse(bytes, read, error) != SettingsRead::Ok) {
        warning = named + " are ignored: " + error;
        return false;
    }
    settings = std::move(read);
    return true;
}

bool settings_save(const std::string& path, const Settings& settings, std::string& error) {
    // The path less its name and the separator before it. The folder has to be there before the
    // file can be written into it.
    const std::string folder = path.substr(0, path_name_start(path) - 1);
    if (!xdg_make_folder(folder, FOLDER_MODE, "cannot keep the settings in", error)) return false;
    return atomic_file_write(path, settings_text(settings), error);
}
