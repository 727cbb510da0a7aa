// SPDX-License-Identifier: MIT
// Headless sessions decoded from arbitrary bytes: every byte string gives a
// valid script that runs in a moment, of a few dozen commands (the seeded
// test) or of a thousand (the fuzz target's kilobytes).
//
// Used by the session fuzz target (bytes from libFuzzer) and by the seeded
// random-session test (bytes from a seeded generator). Each command takes an
// opcode byte and its operands from the bytes; missing bytes read as 0, so
// any prefix of an input is itself an input. Commands: keys by name
// (command letters, editing and extended keys) or by raw key word, typed
// text of any bytes, moves and presses anywhere in the 16-bit range, `after N
// polls` (up to 65535), small `repeat`s, screenshots and states written
// under the given folder, and going back and forward in the history. A
// command holds at most MAX_PREFIXES prefixes (`repeat` and `after`), so
// that nested repeats stay far below the parser's cap on repetitions and no
// input recurses deeper than that.
//
// A run stays short because no field can be given a number of more than two
// digits: digits are counted from one Enter to the next over every key the
// script produces, and a digit past the second is left out. An entry is read
// from one typed line, which ends at the first Enter, so every integer field
// stays within -99..99 and a drawing takes at most 99 x 99 samples of 99
// iterations. Every script first sets 40 x 30 samples, so that the drawings
// a session starts before it edits a field are as quick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace session_script {

constexpr int MAX_COMMANDS = 48;
constexpr int MAX_PREFIXES = 3;
constexpr int MAX_REPEAT = 3;
// The fuzz target's cap: its inputs run to a few kilobytes. However many
// commands a script has, it hands over no more than the short cap's most (a
// delivery can start a drawing, and each one ends in a history point), so a
// long input runs no longer than a short one can.
constexpr int MAX_COMMANDS_LONG = 1024;
constexpr uint64_t MAX_DELIVERIES = MAX_COMMANDS * MAX_REPEAT * MAX_REPEAT * MAX_REPEAT;
constexpr int MAX_TYPED = 12;
constexpr int MAX_DIGITS_PER_LINE = 2;
constexpr int SCREEN_WIDTH = 640, SCREEN_HEIGHT = 350;

constexpr const char* KEY_NAMES[] = {
    "s",        "S",          "e",      "z",     "Z",     "g",    "r",         "c",   "C",     "x",
    "X",        "y",          "i",      "I",     "enter", "esc",  "backspace", "tab", "space", "up",
    "down",     "left",       "right",  "home",  "end",   "pgup", "pgdn",      "ins", "del",   "f1",
    "shift+f1", "ctrl+right", "ctrl+z", "alt+x", "1",     "-",    "+",         ".",   "0",     "a",
};
constexpr size_t KEY_NAME_COUNT = sizeof KEY_NAMES / sizeof KEY_NAMES[0];

class Decoder {
  public:
    Decoder(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() << 8 | byte()); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class Writer {
  public:
    explicit Writer(std::string outDir) : outDir_(std::move(outDir)) {}

    // False when the character is a digit the line has no room for.
    bool allow_char(uint8_t ch) {
        if (ch == '\r') digits_ = 0;
        if (ch < '0' || ch > '9') return true;
        if (digits_ >= MAX_DIGITS_PER_LINE) return false;
        ++digits_;
        return true;
    }

    std::string command(Decoder& in, int prefixes = 0) {
        const uint8_t op = in.byte();
        switch (op % 10) {
        case 0:
        case 1: {
            const char* name = KEY_NAMES[in.byte() % KEY_NAME_COUNT];
            const uint8_t ch = name[1] == '\0'                ? static_cast<uint8_t>(name[0])
                               : std::string(name) == "enter" ? uint8_t{'\r'}
                                                              : uint8_t{0};
            if (!allow_char(ch)) return "";
            return std::string("key ") + name;
        }
        case 2: {
            const uint16_t word = in.word();
            if (!allow_char(static_cast<uint8_t>(word & 0xFF))) return "";
            return "key code " + std::to_string(word);
        }
        case 3: {
            std::string text;
            const int length = 1 + in.byte() % MAX_TYPED;
            for (int i = 0; i < length; ++i) {
                const uint8_t ch = in.byte();
                // NUL cannot be typed, a newline would end the line and a CR
                // at its end would be taken for a CR LF.
                if (ch == 0 || ch == '\n' || ch == '\r' || !allow_char(ch)) continue;
                text.push_back(static_cast<char>(ch));
            }
            return text.empty() ? "" : "type " + text;
        }
        case 4:
            return "move " + position(in);
        case 5:
            return (op & 0x10 ? "rclick " : "click ") + position(in);
        case 6:
            return op & 0x10 ? "rclick" : "click";
        case 7: {
            if (prefixes >= MAX_PREFIXES) return "";
            const std::string inner = command(in, prefixes + 1);
            // An `after` cannot hold another, not even inside a `repeat`.
            if (inner.empty() || inner.find("after ") != std::string::npos) return inner;
            return "after " + std::to_string(in.word()) + " polls " + inner;
        }
        case 8: {
            if (prefixes >= MAX_PREFIXES) return "";
            const std::string inner = command(in, prefixes + 1);
            if (inner.empty() || inner.rfind("key", 0) == 0 || inner.rfind("type", 0) == 0)
                return inner; // repeated keys would slip past the digit count
            return "repeat " + std::to_string(in.byte() % (MAX_REPEAT + 1)) + " " + inner;
        }
        default:
            if (op >> 6 == 3) return op & 0x10 ? "forward" : "back";
            return (op & 0x10 ? "state " : "screenshot ") + outDir_ + "/" +
                   (op & 0x20 ? "out#" : "out") + std::to_string(op >> 6) +
                   (op & 0x10 ? ".json" : ".png");
        }
    }

  private:
    // Mostly on the screen, where the buttons and fields are; otherwise
    // anywhere in the script's range, the screen's edges and beyond.
    static std::string coordinate(Decoder& in, int screenSize) {
        const uint16_t word = in.word();
        if (word & 0x8000) return std::to_string(static_cast<int16_t>(word << 1));
        return std::to_string(word % screenSize);
    }
    static std::string position(Decoder& in) {
        const std::string x = coordinate(in, SCREEN_WIDTH);
        return x + " " + coordinate(in, SCREEN_HEIGHT);
    }

    std::string outDir_;
    int digits_ = 0;
};

// How many times a line's command is handed over: the product of its
// `repeat` counts.
inline uint64_t deliveries(const std::string& line) {
    uint64_t times = 1;
    size_t at = 0;
    for (;;) {
        if (line.compare(at, 7, "repeat ") == 0) {
            at += 7;
            const size_t end = line.find(' ', at);
            times *= std::stoull(line.substr(at, end - at));
            at = end + 1;
        } else if (line.compare(at, 6, "after ") == 0) {
            at = line.find(" polls ", at) + 7;
        } else {
            return times;
        }
    }
}

// The script for these bytes, of at most maxCommands commands and
// MAX_DELIVERIES deliveries; outputs go into outDir.
inline std::string decode(const uint8_t* data, size_t size, const std::string& outDir,
                          int maxCommands = MAX_COMMANDS) {
    Decoder in(data, size);
    Writer out(outDir);
    std::string script = "key x\ntype 40\nkey enter\nkey y\ntype 30\nkey enter\n";
    uint64_t delivered = 0;
    for (int n = 0; n < maxCommands && in.more(); ++n) {
        const std::string line = out.command(in);
        if (line.empty()) continue;
        delivered += deliveries(line);
        if (delivered > MAX_DELIVERIES) break;
        script += line + "\n";
    }
    return script;
}

} // namespace session_script
