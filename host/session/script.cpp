// SPDX-License-Identifier: MIT
#include "host/session/script.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "host/text/quote.h"

static_assert(sizeof(ScriptCommand) <= 32, "a command of a long script must stay small");

ScriptText::ScriptText(std::string_view text) {
    if (text.empty()) return;
    const auto size = static_cast<uint32_t>(text.size());
    bytes.reset(new char[sizeof size + text.size()]);
    std::memcpy(bytes.get(), &size, sizeof size);
    std::memcpy(bytes.get() + sizeof size, text.data(), text.size());
}

ScriptText& ScriptText::operator=(const ScriptText& other) {
    if (this != &other) *this = ScriptText(other.view());
    return *this;
}

std::string_view ScriptText::view() const {
    if (!bytes) return {};
    uint32_t size = 0;
    std::memcpy(&size, bytes.get(), sizeof size);
    return {bytes.get() + sizeof size, size};
}

namespace {

// What is left of one line, read word by word. A word ends at a blank; a '#'
// starts a comment only where a word could start (at the start of the line
// or after a blank), so paths and values may hold one. `type` alone reads the
// raw rest.
struct LineReader {
    std::string_view rest;

    static bool blank(char c) { return c == ' ' || c == '\t'; }

    void skip_blanks() {
        while (!rest.empty() && blank(rest.front()))
            rest.remove_prefix(1);
    }
    bool at_end() {
        skip_blanks();
        return rest.empty() || rest.front() == '#';
    }
    std::string_view word() {
        if (at_end()) return {};
        size_t n = 0;
        while (n < rest.size() && !blank(rest[n]))
            ++n;
        std::string_view w = rest.substr(0, n);
        rest.remove_prefix(n);
        return w;
    }
    // The rest up to a comment, blanks trimmed at both ends.
    std::string_view until_comment() {
        skip_blanks();
        size_t hash = rest.find('#');
        while (hash != std::string_view::npos && hash > 0 && !blank(rest[hash - 1]))
            hash = rest.find('#', hash + 1);
        std::string_view text = rest.substr(0, hash);
        while (!text.empty() && blank(text.back()))
            text.remove_suffix(1);
        rest = {};
        return text;
    }
};

struct ParseFailure {
    std::string message;
};

} // namespace

static int64_t parse_integer(std::string_view text, int64_t min, int64_t max, const char* what) {
    if (text.empty()) throw ParseFailure{std::string(what) + " needs a number"};
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc{} && end == text.data() + text.size() && (value < min || value > max)))
        throw ParseFailure{std::string(what) + " " + quote_text(text) + " is out of range (" +
                           std::to_string(min) + ".." + std::to_string(max) + ")"};
    if (ec != std::errc{} || end != text.data() + text.size())
        throw ParseFailure{"bad number " + quote_text(text) + " for " + what};
    return value;
}

static void expect_end(LineReader& in, std::string_view command) {
    if (!in.at_end())
        throw ParseFailure{"unexpected " + quote_text(in.word()) + " after " +
                           std::string(command)};
}

static void parse_key(LineReader& in, ScriptCommand& cmd) {
    std::string_view name = in.word();
    if (name.empty()) throw ParseFailure{"key needs a key name"};
    std::string text(name);
    if (name == "code") {
        std::string_view number = in.word();
        if (number.empty()) throw ParseFailure{"key code needs a number"};
        text += ' ';
        text += number;
        auto key = bios_key_parse(text);
        if (!key)
            throw ParseFailure{"bad key code " + quote_text(number) +
                               " (0..65535, decimal or 0x hex)"};
        cmd.key = *key;
    } else {
        auto key = bios_key_parse(text);
        if (!key) throw ParseFailure{"unknown key " + quote_text(name)};
        cmd.key = *key;
    }
    expect_end(in, "the key");
}

static void parse_type(LineReader& in, ScriptCommand& cmd) {
    // The text begins after exactly one blank, so leading blanks, '#' and
    // trailing blanks are typed as they stand.
    if (in.rest.empty() || !LineReader::blank(in.rest.front()) || in.rest.size() < 2)
        throw ParseFailure{"type needs text"};
    const std::string_view text = in.rest.substr(1);
    if (text.find('\0') != std::string_view::npos)
        throw ParseFailure{"type cannot type a NUL character"};
    if (text.size() > UINT32_MAX) throw ParseFailure{"type's text is too long"};
    cmd.text = text;
    in.rest = {};
}

static void parse_position(LineReader& in, ScriptCommand& cmd, std::string_view command,
                           bool optional) {
    std::string_view x = in.word();
    if (x.empty() && optional) return;
    std::string_view y = in.word();
    if (x.empty() || y.empty()) throw ParseFailure{std::string(command) + " needs X and Y"};
    cmd.moves = true;
    cmd.x = static_cast<int16_t>(parse_integer(x, SCRIPT_MIN_COORD, SCRIPT_MAX_COORD, "X"));
    cmd.y = static_cast<int16_t>(parse_integer(y, SCRIPT_MIN_COORD, SCRIPT_MAX_COORD, "Y"));
    expect_end(in, "the position");
}

static void parse_action(LineReader& in, ScriptCommand& cmd, std::string_view name) {
    if (name.empty()) throw ParseFailure{"missing command"};
    if (name == "key") {
        cmd.action = ScriptAction::Key;
        parse_key(in, cmd);
    } else if (name == "type") {
        cmd.action = ScriptAction::Type;
        parse_type(in, cmd);
    } else if (name == "move") {
        cmd.action = ScriptAction::Move;
        parse_position(in, cmd, name, false);
    } else if (name == "click" || name == "rclick") {
        cmd.action = name == "click" ? ScriptAction::Click : ScriptAction::RightClick;
        parse_position(in, cmd, name, true);
    } else if (name == "screenshot" || name == "state") {
        cmd.action = name == "state" ? ScriptAction::State : ScriptAction::Screenshot;
        cmd.text = in.until_comment();
        if (cmd.text.empty()) throw ParseFailure{std::string(name) + " needs a path"};
    } else if (name == "back" || name == "forward") {
        cmd.action = name == "back" ? ScriptAction::Back : ScriptAction::Forward;
        expect_end(in, name);
    } else {
        throw ParseFailure{"unknown command " + quote_text(name)};
    }
}

// The prefixes `repeat N` and `after N polls` are read in a loop, not by
// recursion: a line may hold millions of them, and each one only scales the
// count or sets the poll condition of the one command at its end.
static void parse_command(LineReader& in, ScriptCommand& cmd) {
    uint64_t repetitions = 1;
    bool nestedAfter = false;
    std::string_view name = in.word();
    for (;; name = in.word()) {
        if (name == "repeat") {
            auto n =
                static_cast<uint64_t>(parse_integer(in.word(), 0, SCRIPT_MAX_REPEAT, "repeat"));
            // Saturates above the limit, which is reported once the command is read.
            repetitions =
                repetitions * n > SCRIPT_MAX_REPEAT ? SCRIPT_MAX_REPEAT + 1 : repetitions * n;
        } else if (name == "after") {
            auto n = static_cast<uint64_t>(parse_integer(in.word(), 0, SCRIPT_MAX_POLLS, "after"));
            std::string_view polls = in.word();
            if (polls != "polls" && polls != "poll")
                throw ParseFailure{"after N needs 'polls' before its command"};
            if (cmd.afterPolls) nestedAfter = true;
            cmd.afterPolls = true;
            cmd.polls = static_cast<uint32_t>(n);
        } else {
            break;
        }
    }
    parse_action(in, cmd, name);
    if (nestedAfter) throw ParseFailure{"after cannot hold another after"};
    if (repetitions > SCRIPT_MAX_REPEAT)
        throw ParseFailure{"nested repeats give more than " + std::to_string(SCRIPT_MAX_REPEAT) +
                           " repetitions"};
    cmd.count = static_cast<uint32_t>(repetitions);
}

// The format a session's first line names: "# egabrot session", then
// either ';' or the line's end (format 1, from before formats had numbers),
// or a blank and the number, followed by ';', a blank or the line's end.
// Anything else is no such line (a script of one's own: format 1). The
// number's digits come back as written, for the message of a format this
// program does not know.
static std::string_view session_format_digits(std::string_view line) {
    static constexpr std::string_view header = "# egabrot session";
    if (line.substr(0, header.size()) != header) return {};
    line.remove_prefix(header.size());
    if (line.empty() || line.front() == ';') return "1";
    if (line.front() != ' ') return {};
    line.remove_prefix(1);
    const size_t digits = line.find_first_not_of("0123456789");
    const std::string_view number = line.substr(0, digits);
    if (number.empty()) return {};
    if (digits != std::string_view::npos && line[digits] != ';' && line[digits] != ' ') return {};
    return number;
}

// False, with the line's message, for a session of a format this program
// does not replay.
static bool session_format_known(std::string_view firstLine, std::string& message) {
    std::string_view digits = session_format_digits(firstLine);
    if (digits.empty()) return true;
    int format = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), format);
    if (ec == std::errc{} && end == digits.data() + digits.size() && format >= 1 &&
        format <= SCRIPT_SESSION_FORMAT)
        return true;
    // A number of a whole line of digits is cut short, as a quoted word is.
    constexpr size_t MOST_DIGITS = 20;
    std::string shown(digits.substr(0, MOST_DIGITS));
    if (digits.size() > MOST_DIGITS) shown += "...";
    message = "the session is of format " + shown + "; this program replays formats 1 to " +
              std::to_string(SCRIPT_SESSION_FORMAT);
    return false;
}

bool script_parse_each(std::string_view text, const ScriptTake& take, ScriptError& error,
                       std::optional<ScriptError>* cutLastLine) {
    if (cutLastLine) cutLastLine->reset();
    // Editors that save UTF-8 may put a byte-order mark first.
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    int line = 0;
    while (!text.empty()) {
        ++line;
        size_t end = text.find('\n');
        const bool unended = end == std::string_view::npos;
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(unended ? text.size() : end + 1);
        // Lines may end in CR LF.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (line == 1) {
            std::string message;
            if (!session_format_known(raw, message)) {
                error = ScriptError{line, std::move(message)};
                return false;
            }
        }

        LineReader in{raw};
        if (in.at_end()) continue;
        ScriptCommand cmd;
        cmd.line = line;
        try {
            parse_command(in, cmd);
        } catch (const ParseFailure& failure) {
            if (unended && cutLastLine) {
                *cutLastLine = ScriptError{line, "the last line is cut short (" + failure.message +
                                                     "); replayed up to it"};
                return true;
            }
            error = ScriptError{line, failure.message};
            return false;
        }
        take(std::move(cmd));
    }
    return true;
}

bool script_parse(std::string_view text, std::vector<ScriptCommand>& commands, ScriptError& error,
                  std::optional<ScriptError>* cutLastLine) {
    commands.clear();
    const bool ok = script_parse_each(
        text, [&commands](ScriptCommand&& cmd) { commands.push_back(std::move(cmd)); }, error,
        cutLastLine);
    if (!ok) commands.clear();
    return ok;
}

ScriptCommand script_key(BiosKey key) {
    ScriptCommand cmd;
    cmd.action = ScriptAction::Key;
    cmd.key = key;
    return cmd;
}

ScriptCommand script_move(int x, int y) {
    ScriptCommand cmd;
    cmd.action = ScriptAction::Move;
    cmd.moves = true;
    cmd.x = static_cast<int16_t>(std::clamp<int>(x, SCRIPT_MIN_COORD, SCRIPT_MAX_COORD));
    cmd.y = static_cast<int16_t>(std::clamp<int>(y, SCRIPT_MIN_COORD, SCRIPT_MAX_COORD));
    return cmd;
}

ScriptCommand script_press(int button) {
    ScriptCommand cmd;
    cmd.action = button == 0 ? ScriptAction::Click : ScriptAction::RightClick;
    return cmd;
}

// The action's words, without the `repeat` and `after` prefixes.
static std::optional<std::string> print_action(const ScriptCommand& cmd) {
    const std::string position = std::to_string(cmd.x) + " " + std::to_string(cmd.y);
    switch (cmd.action) {
    case ScriptAction::Key:
        return "key " + bios_key_script_text(cmd.key);
    case ScriptAction::Type:
        if (cmd.text.view().find('\n') != std::string_view::npos) return std::nullopt;
        return "type " + std::string(cmd.text.view());
    case ScriptAction::Move:
        return "move " + position;
    case ScriptAction::Click:
        return cmd.moves ? "click " + position : "click";
    case ScriptAction::RightClick:
        return cmd.moves ? "rclick " + position : "rclick";
    case ScriptAction::Screenshot:
        return "screenshot " + std::string(cmd.text.view());
    case ScriptAction::State:
        return "state " + std::string(cmd.text.view());
    case ScriptAction::Back:
        return "back";
    case ScriptAction::Forward:
        return "forward";
    }
    return std::nullopt;
}

std::optional<std::string> script_print(const ScriptCommand& cmd) {
    std::optional<std::string> action = print_action(cmd);
    if (!action) return std::nullopt;
    std::string line;
    if (cmd.count != 1) line += "repeat " + std::to_string(cmd.count) + " ";
    if (cmd.afterPolls) line += "after " + std::to_string(cmd.polls) + " polls ";
    line += *action;
    // What the words above cannot tell (a path's outer blanks or a '#' after
    // a blank, a CR
    // ending a typed text, a number out of range, a field the action does
    // not use) shows as a line that reads back as another command.
    std::vector<ScriptCommand> back;
    ScriptError error;
    if (!script_parse(line, back, error) || back.size() != 1) return std::nullopt;
    back[0].line = cmd.line;
    if (!(back[0] == cmd)) return std::nullopt;
    return line;
}

std::string script_record_header(bool mouse) {
    return "# egabrot session " + std::to_string(SCRIPT_SESSION_FORMAT) +
           "; replay: egabrot --headless" + (mouse ? "" : " --no-mouse") + " --script FILE\n";
}

bool script_record_without_mouse(std::string_view record) {
    // The header format 1 records carry, unnumbered.
    static constexpr std::string_view FORMAT_1 =
        "# egabrot session; replay: egabrot --headless --no-mouse --script FILE\n";
    const std::string header = script_record_header(false);
    return record.substr(0, header.size()) == header ||
           record.substr(0, FORMAT_1.size()) == FORMAT_1;
}

std::string script_error_text(const ScriptError& error) {
    return script_error_text(error, "script");
}

std::string script_error_text(const ScriptError& error, std::string_view source) {
    return std::string(source) + ":" + std::to_string(error.line) + ": " + error.message;
}
