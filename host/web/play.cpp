// SPDX-License-Identifier: MIT
#include "host/web/play.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/session/feeder.h"
#include "host/session/script.h"

// A script played in slices: the commands of its whole lines so far, and
// the bytes of the line it was cut in.
namespace {
struct Playing {
    std::vector<ScriptCommand> commands;
    std::string rest;
    int lines = 0; // line ends read so far
    bool failed = false;
    std::string error;
};
Playing playing;
} // namespace

// Parses whole lines that follow playing.lines earlier ones. script_parse_each
// numbers lines from 1, drops a byte-order mark at the start of its text and
// reads its first line for the session's format, which only the script's own
// start may hold: a later part that starts with a byte-order mark or a
// comment is parsed behind a line end, its numbers one higher.
static bool play_lines(std::string_view text) {
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::string behindLineEnd;
    int before = playing.lines;
    // The part's own lines, not the line end put before it.
    playing.lines += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (before > 0 &&
        (text.substr(0, byteOrderMark.size()) == byteOrderMark || text.substr(0, 1) == "#")) {
        behindLineEnd = "\n" + std::string(text);
        text = behindLineEnd;
        --before;
    }
    ScriptError parseError;
    const bool ok = script_parse_each(
        text,
        [before](ScriptCommand&& cmd) {
            cmd.line += before;
            playing.commands.push_back(std::move(cmd));
        },
        parseError);
    if (ok) return true;
    parseError.line += before;
    playing.error = script_error_text(parseError);
    playing.failed = true;
    playing.commands.clear();
    playing.rest.clear();
    return false;
}

void web_play_begin() {
    playing = Playing{};
}

const char* web_play_slice(const char* bytes, int size) {
    if (playing.failed) return playing.error.c_str();
    if (!bytes || size <= 0) return nullptr;
    playing.rest.append(bytes, static_cast<size_t>(size));
    const size_t end = playing.rest.rfind('\n');
    if (end == std::string::npos) return nullptr;
    if (!play_lines(std::string_view(playing.rest).substr(0, end + 1)))
        return playing.error.c_str();
    playing.rest.erase(0, end + 1);
    return nullptr;
}

const char* web_play_end() {
    if (!playing.failed && !playing.rest.empty()) play_lines(playing.rest);
    if (playing.failed) return playing.error.c_str();
    for (ScriptCommand& cmd : playing.commands)
        feeder_push(std::move(cmd));
    playing = Playing{};
    return nullptr;
}

void web_play_cancel() {
    playing = Playing{};
}

const char* web_play(const char* script) {
    if (!script) return nullptr;
    web_play_begin();
    const char* error = web_play_slice(script, static_cast<int>(std::strlen(script)));
    return error ? error : web_play_end();
}
