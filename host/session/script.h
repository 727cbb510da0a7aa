// SPDX-License-Identifier: MIT
// The script: the one form input takes between a host and the explorer.
//
// A headless run reads a script, parsed and checked whole before anything
// runs; the window's recorder writes what the explorer got as one, with
// script_print, so that a headless run of the record replays the session.
// script_parse(script_print(c)) gives c back for every command a line can
// hold.
//
// One command per line; blank lines and lines whose first non-blank
// character is '#' are ignored; leading and trailing blanks are trimmed. A
// UTF-8 byte-order mark before the first line is skipped.
//
//   key K              one key: a character as typed (s, S, +), a name
//                      (enter, esc, tab, backspace, space, up, down, left,
//                      right, home, end, pgup, pgdn, ins, del, f1..f12) with
//                      optional shift+, ctrl+, alt+ prefixes, ctrl+LETTER,
//                      alt+LETTER, or "code N" for a raw key word
//   type TEXT          every character after the one blank that follows
//                      "type", as key presses, all at once
//   move X Y           the mouse pointer to pixel (X, Y); the driver clamps
//   click [X Y]        one left-button press, after a move when X Y are given
//   rclick [X Y]       the same with the right button
//   screenshot PATH    the screen as a PNG; PATH is the rest of the line
//   state PATH         the explorer's state as JSON
//   back, forward      the session's previous or next history point
//                      (host/session/history.h); no input, so never recorded
//   repeat N COMMAND   COMMAND N times (0..1000000 in all), each at its own wait
//   after N polls COMMAND
//                      COMMAND once the explorer has asked for input N times
//                      (0..1000000000) since the command before it was
//                      delivered, even in the middle of a drawing
//
// Except in the text of `type`, a '#' at the start of a line or after a
// blank starts a comment that runs to the end of the line; elsewhere it is
// part of the word or path (`screenshot a#b.png` writes a#b.png). The # key
// is written `type #` or `key code 0x0423`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/session/bios_keys.h"

constexpr uint32_t SCRIPT_MAX_REPEAT = 1000000;
constexpr uint64_t SCRIPT_MAX_POLLS = 1000000000;
constexpr int16_t SCRIPT_MIN_COORD = -32768;
constexpr int16_t SCRIPT_MAX_COORD = 32767;

enum class ScriptAction : uint8_t {
    Key,
    Type,
    Move,
    Click,
    RightClick,
    Screenshot,
    State,
    Back,
    Forward,
};

// A `type` text or an output's path: its bytes in one allocation of their
// own size (none when empty), behind one pointer, so that a command of a
// script megabytes long stays small. Copies copy the bytes, as a string does.
class ScriptText {
  public:
    ScriptText() = default;
    explicit ScriptText(std::string_view text);
    ScriptText(const ScriptText& other) : ScriptText(other.view()) {}
    ScriptText(ScriptText&& other) noexcept = default;
    ScriptText& operator=(const ScriptText& other);
    ScriptText& operator=(ScriptText&& other) noexcept = default;
    ScriptText& operator=(std::string_view text) { return *this = ScriptText(text); }

    std::string_view view() const;
    bool empty() const { return !bytes; }
    bool operator==(const ScriptText& other) const { return view() == other.view(); }

  private:
    // The length (a uint32_t) and then the bytes.
    std::unique_ptr<char[]> bytes;
};

// One command as parsed: 32 bytes, whatever it holds. The fields an action
// does not use keep their defaults, so that commands compare as they print.
struct ScriptCommand {
    ScriptText text;      // Type: the typed bytes; Screenshot, State: the path
    uint32_t count = 1;   // repetitions, each at its own wait (or its own poll count)
    uint32_t polls = 0;   // with afterPolls: 0..SCRIPT_MAX_POLLS
    int32_t line = 0;     // the script's line, from 1; 0 for live input
    int16_t x = 0, y = 0; // with moves
    BiosKey key{};        // Key
    ScriptAction action = ScriptAction::Key;
    bool moves = false;      // Move always; Click and RightClick when X Y were given
    bool afterPolls = false; // delivered by poll count instead of at a wait
    bool operator==(const ScriptCommand&) const = default;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Commands as a host makes them from live input: one key, a move to
// (x, y) (clamped to the script's coordinates), a press of button 0 (left, `click`) or 1 (right,
// `rclick`).
ScriptCommand script_key(BiosKey key);
ScriptCommand script_move(int x, int y);
ScriptCommand script_press(int button);

// Parses a whole script. On the first bad line returns false with its line
// number (1-based) and what is wrong. A first line that names a session
// format above SCRIPT_SESSION_FORMAT (or below 1) is such a line: the
// session is refused whole, with both numbers.
//
// With `cutLastLine`, a last line with no line end after it that does not
// parse is taken for one cut short (a record whose writer was killed in the
// middle of its last line): the script is the lines before it, and the line
// and why are told there. A bad line anywhere else is still an error.
bool script_parse(std::string_view text, std::vector<ScriptCommand>& commands, ScriptError& error,
                  std::optional<ScriptError>* cutLastLine = nullptr);
// The same, handing each command to `take` as it is read, for a script too
// large to hold twice: on false, what `take` got is no script.
using ScriptTake = std::function<void(ScriptCommand&& cmd)>;
bool script_parse_each(std::string_view text, const ScriptTake& take, ScriptError& error,
                       std::optional<ScriptError>* cutLastLine = nullptr);
// The one script line (without its line end) that parses back to `cmd`, its
// `line` aside; nullopt for a command no line can hold: a `type` text with a
// line end in it or a CR at its end, or with a key that no character types;
// a path that begins or ends with a blank or holds a '#' or a line end; a
// number outside the script's ranges.
std::optional<std::string> script_print(const ScriptCommand& cmd);
// The format of the sessions this program writes, and the highest it
// replays. A session's first line names its format: "# egabrot session 2;
// replay: ...". A format N session replays to the same screen in every
// program that knows N; a change to how the explorer polls or takes input
// that would replay an earlier session otherwise comes with a new number,
// and the earlier formats keep replaying as they did. A first line
// "# egabrot session" with no number (the records made before formats had
// one) is format 1, and so is a script with no such line. Format 2 replays
// as format 1 does: the number came in without a change to the replay.
constexpr int SCRIPT_SESSION_FORMAT = 2;
// The first line of a recorded session, a comment that gives its format and
// says how to replay it (with --no-mouse when it was made without a mouse),
// line end included.
std::string script_record_header(bool mouse);
// Whether a record opens with the header of one made without a mouse, of
// this format or of format 1 ("# egabrot session; replay: ... --no-mouse").
bool script_record_without_mouse(std::string_view record);
// "script:LINE: message", as the page reports it.
std::string script_error_text(const ScriptError& error);
// "SOURCE:LINE: message": the file it is in (a name made safe to print,
// see quote_name), as the headless host reports it.
std::string script_error_text(const ScriptError& error, std::string_view source);
