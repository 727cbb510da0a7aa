// SPDX-License-Identifier: MIT
#include "host/session/script.h"

#include <gtest/gtest.h>

// Tests the script language in both directions: script_parse turns text into ScriptCommand values,
// and script_print turns commands back into text. parse_ok takes text that must parse, and words
// reduces a command to the key words it delivers, so tests can compare keys without caring how
// they were written. The small builders, from command to prefixed, make commands without the
// parser for the printing tests, where the round trip holds printer and parser to each other. The
// last test covers the session header, which script_parse checks on the first line.
static std::vector<ScriptCommand> parse_ok(std::string_view text) {
    std::vector<ScriptCommand> commands;
    ScriptError error;
    // An ASSERT cannot be used in a function that returns a value, so a failure here does not stop
    // the caller. Callers that index the result check its size first or use at().
    EXPECT_TRUE(script_parse(text, commands, error)) << script_error_text(error);
    return commands;
}

// The key words a command delivers: its key, or its text's characters.
static std::vector<uint16_t> words(const ScriptCommand& cmd) {
    if (cmd.action == ScriptAction::Key) return {cmd.key.word()};
    std::vector<uint16_t> out;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed: 0xEF must
    // arrive as 239.
    for (char c : cmd.text.view())
        out.push_back(bios_char_key(static_cast<uint8_t>(c))->word());
    return out;
}

// Each bad line is reported with its own line number, after good lines, and
// nothing of the script is kept.
TEST(Script, BadLinesAreReportedWithLineAndReason) {
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"Key s", "unknown command 'Key'"},
        {"\x1b[2J\xff", "unknown command '\\x1b[2J\\xff'"},
        {"key " + std::string(100000, 'a'), "unknown key '" + std::string(40, 'a') + "...'"},
        {"key", "key needs a key name"},
        {"key # comment", "key needs a key name"},
        {"key enterr", "unknown key 'enterr'"},
        {"key f13", "unknown key 'f13'"},
        {"key ctrl+1", "unknown key 'ctrl+1'"},
        {"key s t", "unexpected 't' after the key"},
        {"key code", "key code needs a number"},
        {"key code 65536", "bad key code '65536' (0..65535, decimal or 0x hex)"},
        {"key code 0xG", "bad key code '0xG' (0..65535, decimal or 0x hex)"},
        {"type", "type needs text"},
        {"type ", "type needs text"},
        {"type#x", "unknown command 'type#x'"},
        {"move", "move needs X and Y"},
        {"move 10", "move needs X and Y"},
        {"move 10 y", "bad number 'y' for Y"},
        {"move 10 20 30", "unexpected '30' after the position"},
        {"move 40000 0", "X '40000' is out of range (-32768..32767)"},
        {"click 5", "click needs X and Y"},
        {"rclick 1 2 3", "unexpected '3' after the position"},
        {"screenshot", "screenshot needs a path"},
        {"state   # none", "state needs a path"},
        {"back 2", "unexpected '2' after back"},
        {"forward x", "unexpected 'x' after forward"},
        {"repeat", "repeat needs a number"},
        {"repeat x key s", "bad number 'x' for repeat"},
        {"repeat -1 key s", "repeat '-1' is out of range (0..1000000)"},
        {"repeat 1000001 key s", "repeat '1000001' is out of range (0..1000000)"},
        {"repeat 99999999999999999999 key s", "repeat '99999999999999999999' is out of range (0..1000000)"},
        {"repeat 1.5 key s", "bad number '1.5' for repeat"},
        {"repeat 3", "missing command"},
        {"repeat 1000 repeat 1001 key s", "nested repeats give more than 1000000 repetitions"},
        {"after 10 key t", "after N needs 'polls' before its command"},
        {"after polls key t", "bad number 'polls' for after"},
        {"after 1000000001 polls key t", "after '1000000001' is out of range (0..1000000000)"},
        {"after 5 polls", "missing command"},
        {"after 5 polls after 6 polls key t", "after cannot hold another after"},
        {std::string("type a\0b", 8), "type cannot type a NUL character"},
        {"key s#x", "unknown key 's#x'"},
        {"move 1 2#3", "bad number '2#3' for Y"},
        {"\xEF\xBB\xBFkey s", "unknown command '\\xef\\xbb\\xbfkey'"},
    };
    // clang-format on
    for (const auto& [line, message] : cases) {
        // The header, the empty line and "key s" put the bad line at number 4, so comments and
        // empty lines must be counted too. The indent shows that leading blanks do not change the
        // message.
        std::string text = "# header\n\nkey s\n  " + line + "\nkey t\n";
        std::vector<ScriptCommand> commands;
        ScriptError error;
        // One case is over 100000 characters long, so the failure text shows only its first 80.
        EXPECT_FALSE(script_parse(text, commands, error)) << line.substr(0, 80);
        EXPECT_EQ(script_error_text(error), "script:4: " + message) << line.substr(0, 80);
        EXPECT_TRUE(commands.empty()) << line.substr(0, 80);
    }
}

TEST(Script, CommandsParseToWhatTheyDeliver) {
    auto cmds = parse_ok("key s\n"
                         "  key   ctrl+right   # arrow\r\n"
                         "key code 0x1c0a\n"
                         "type x=1.5 # not a comment\n"
                         "move -5 400\n"
                         "click\n"
                         "click 500 140\n"
                         "rclick 1 2\n"
                         "screenshot out dir/pic 1.png  # the rest of the line\n"
                         "state s.json\n"
                         "repeat 3 key down\n"
                         "repeat 0 key e\n"
                         "repeat 10 repeat 20 click\n"
                         "after 5000 polls key t\n"
                         "repeat 2 after 7 poll type ab\n");
    ASSERT_EQ(cmds.size(), 15u);
    EXPECT_EQ(cmds[0].action, ScriptAction::Key);
    // The high byte is the scan code and the low byte the character: 0x1F and 0x73, 's'.
    EXPECT_EQ(words(cmds[0]), std::vector<uint16_t>{0x1F73});
    // Ctrl+Right has no character, so the low byte is zero.
    EXPECT_EQ(words(cmds[1]), std::vector<uint16_t>{0x7400});
    EXPECT_EQ(cmds[1].line, 2);
    EXPECT_EQ(words(cmds[2]), std::vector<uint16_t>{0x1C0A});
    EXPECT_EQ(cmds[3].action, ScriptAction::Type);
    EXPECT_EQ(cmds[3].line, 4);
    // After "type" a '#' is text, even with a blank before it.
    EXPECT_EQ(cmds[3].text.view(), "x=1.5 # not a comment");
    EXPECT_EQ(words(cmds[3])[0], 0x2D78);
    EXPECT_EQ(cmds[4].action, ScriptAction::Move);
    EXPECT_EQ(cmds[4].x, -5);
    EXPECT_EQ(cmds[4].y, 400);
    EXPECT_EQ(cmds[5].action, ScriptAction::Click);
    // A click may come without a position; moves tells that case from one with X and Y, since x
    // and y alone could not.
    EXPECT_FALSE(cmds[5].moves);
    EXPECT_TRUE(cmds[6].moves);
    EXPECT_EQ(cmds[6].x, 500);
    EXPECT_EQ(cmds[7].action, ScriptAction::RightClick);
    EXPECT_EQ(cmds[8].action, ScriptAction::Screenshot);
    EXPECT_EQ(cmds[8].text.view(), "out dir/pic 1.png");
    EXPECT_EQ(cmds[9].action, ScriptAction::State);
    EXPECT_EQ(cmds[9].text.view(), "s.json");
    EXPECT_EQ(cmds[10].count, 3u);
    EXPECT_EQ(cmds[11].count, 0u);
    // Nested repeats multiply: 10 * 20 = 200, held in a single command.
    EXPECT_EQ(cmds[12].count, 200u);
    EXPECT_TRUE(cmds[13].afterPolls);
    EXPECT_EQ(cmds[13].polls, 5000u);
    EXPECT_EQ(cmds[14].count, 2u);
    EXPECT_TRUE(cmds[14].afterPolls);
    // The singular "poll" is accepted as well as "polls".
    EXPECT_EQ(cmds[14].polls, 7u);
    EXPECT_EQ(cmds[14].text.view(), "ab");
}

// `type` keeps its text exactly: the blanks after the one separating blank,
// trailing blanks and tabs (Ctrl+I) are typed; a CR of a CR LF line end is not.
TEST(Script, TypeTakesTheRestOfTheLineLiterally) {
    auto cmds = parse_ok("type  a b \ntype\t#\ntype \t\r\n");
    ASSERT_EQ(cmds.size(), 3u);
    // Of the two blanks after "type" the first only separates, so the text is blank, a, blank, b,
    // blank: five words.
    EXPECT_EQ(words(cmds[0]), (std::vector<uint16_t>{0x3920, 0x1E61, 0x3920, 0x3062, 0x3920}));
    // A tab can be the separator too, and the '#' right after it is typed.
    EXPECT_EQ(words(cmds[1]), (std::vector<uint16_t>{0x0423}));
    // The blank separates, the tab is the text, and the CR belongs to the line end. Without the
    // tab this would be the error "type needs text".
    EXPECT_EQ(words(cmds[2]), (std::vector<uint16_t>{0x1709}));
}

// A '#' starts a comment only where a word could start, so paths may hold one.
TEST(Script, HashInsideAWordIsNotAComment) {
    // nullptr marks a line that must fail: there the '#' starts a comment and leaves no path.
    const std::pair<const char*, const char*> cases[] = {
        {"screenshot a#b.png", "a#b.png"},
        {"state out#1.json # the end", "out#1.json"},
        {"screenshot #1.png", nullptr},
        {"screenshot a b\t# c", "a b"},
        {"state a #b", "a"},
        {"state ##", nullptr},
    };
    for (const auto& [line, expected] : cases) {
        std::vector<ScriptCommand> commands;
        ScriptError error;
        const bool ok = script_parse(line, commands, error);
        EXPECT_EQ(ok, expected != nullptr) << line;
        // Both are tested so that a line which parses against expectation is reported once above
        // and never compared with a null pointer.
        if (ok && expected) {
            EXPECT_EQ(commands.at(0).text.view(), expected) << line;
        }
    }
    auto cmds = parse_ok("key s # comment\nclick 1 2 #\n");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(words(cmds[0]), std::vector<uint16_t>{0x1F73});
}

// A UTF-8 byte-order mark opening the file is skipped; anywhere else it is text.
TEST(Script, LeadingByteOrderMarkIsSkipped) {
    EXPECT_EQ(parse_ok("\xEF\xBB\xBFkey s\n").size(), 1u);
    EXPECT_TRUE(parse_ok("\xEF\xBB\xBF# comment\n").empty());
    // After the opening mark is skipped, an 0xEF in the text is an ordinary character. It is
    // delivered with scan code 0.
    EXPECT_EQ(words(parse_ok("\xEF\xBB\xBFtype \xEF").at(0)), std::vector<uint16_t>{0x00EF});
}

// A script without commands is valid and gives an empty list, not an error.
TEST(Script, CommentsAndBlankLinesOnly) {
    EXPECT_TRUE(parse_ok("").empty());
    EXPECT_TRUE(parse_ok("\n\n   \t\n# key s\n   # type x\r\n").empty());
    EXPECT_EQ(parse_ok("key s").size(), 1u); // no final newline
}

// A record cut by a kill in the middle of its last line replays up to the
// cut: only a last line without a line end is taken for cut, only when asked,
// and only when it does not parse.
TEST(Script, CutLastLineIsToldAndLeftOut) {
    // These objects are reused by the calls below on purpose: a call must replace the earlier
    // commands and clear an earlier cut, not add to them.
    std::vector<ScriptCommand> commands;
    ScriptError error;
    std::optional<ScriptError> cut;
    // The fourth argument is what asks for a cut line to be tolerated. "aft" is then told through
    // cut while the two whole lines before it are kept.
    ASSERT_TRUE(script_parse("key s\nafter 12 polls key t\naft", commands, error, &cut));
    EXPECT_EQ(commands.size(), 2u);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(script_error_text(*cut),
              "script:3: the last line is cut short (unknown command 'aft'); replayed up to it");

    // Whole lines, a cut that still reads as a command, and a script the
    // caller does not take for a record are as before.
    const std::pair<std::string, size_t> whole[] = {{"key s\nkey t", 2}, {"key s\n", 1}, {"", 0}};
    for (const auto& [text, size] : whole) {
        ASSERT_TRUE(script_parse(text, commands, error, &cut)) << text;
        // The first text leaves two commands behind and the second must give one, so appending
        // instead of replacing would fail here.
        EXPECT_EQ(commands.size(), size);
        EXPECT_FALSE(cut.has_value()) << text;
    }
    // Without the fourth argument the same kind of ending is a plain error at its own line.
    EXPECT_FALSE(script_parse("key s\naft", commands, error));
    EXPECT_EQ(error.line, 2);

    // A bad line that is not the last, or that ends in a line end, is an error.
    for (const char* text : {"aft\nkey s", "key s\naft\n", "key s\naft\r\n"}) {
        EXPECT_FALSE(script_parse(text, commands, error, &cut)) << text;
        EXPECT_TRUE(commands.empty());
    }
}

// A line may chain any number of prefixes: hundreds of thousands parse
// (a stack-deep parser would overflow here) into one command.
TEST(Script, LongPrefixChainsParseIntoOneCommand) {
    std::string ones;
    for (int i = 0; i < 300000; ++i)
        ones += "repeat 1 ";
    // The product of 300000 ones and 5 is 5, and a final 0 makes the whole product 0. The after
    // prefix may stand between repeats.
    auto cmds = parse_ok(ones + "after 3 polls repeat 5 key s\n" + ones + "repeat 0 click\n");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].count, 5u);
    EXPECT_TRUE(cmds[0].afterPolls);
    EXPECT_EQ(cmds[0].polls, 3u);
    EXPECT_EQ(cmds[1].count, 0u);
    EXPECT_EQ(cmds[1].action, ScriptAction::Click);

    std::vector<ScriptCommand> commands;
    ScriptError error;
    // The two afters stand 300000 prefixes apart, so the parser must remember the first for the
    // whole line, not just compare neighbours.
    EXPECT_FALSE(
        script_parse(ones + "after 1 polls " + ones + "after 2 polls key t", commands, error));
    EXPECT_EQ(script_error_text(error), "script:1: after cannot hold another after");
}

static ScriptCommand command(ScriptAction action) {
    ScriptCommand cmd;
    cmd.action = action;
    cmd.line = 1;
    return cmd;
}

static ScriptCommand key_command(BiosKey key) {
    ScriptCommand cmd = command(ScriptAction::Key);
    cmd.key = key;
    return cmd;
}

static ScriptCommand type_command(std::string_view text) {
    ScriptCommand cmd = command(ScriptAction::Type);
    cmd.text = text;
    return cmd;
}

// Sets moves so that the position counts. X and Y must lie in -32768..32767, as the casts would
// silently change anything else.
static ScriptCommand at(ScriptAction action, int x, int y) {
    ScriptCommand cmd = command(action);
    cmd.moves = true;
    cmd.x = static_cast<int16_t>(x);
    cmd.y = static_cast<int16_t>(y);
    return cmd;
}

static ScriptCommand output(ScriptAction action, std::string path) {
    ScriptCommand cmd = command(action);
    cmd.text = path;
    return cmd;
}

// Takes the command by value, so one base command can be given several prefixes. The largest polls
// passed, SCRIPT_MAX_POLLS + 1, must still fit 32 bits, or the test of the limit would see a
// wrapped number.
static ScriptCommand prefixed(ScriptCommand cmd, uint32_t count, bool afterPolls, uint64_t polls) {
    cmd.count = count;
    cmd.afterPolls = afterPolls;
    cmd.polls = static_cast<uint32_t>(polls);
    return cmd;
}

// Names a command in failure messages. It cannot use script_print, since it is needed just when
// printing fails or is wrongly allowed. The action is shown as its number, and the result is cut
// to 80 characters because one text has 100000.
static std::string describe(const ScriptCommand& cmd) {
    std::string text = std::to_string(static_cast<int>(cmd.action));
    text += ':';
    for (uint16_t word : words(cmd)) {
        text += ' ';
        text += std::to_string(word);
    }
    return text.substr(0, 80);
}

// Every command a host can hand over prints as one line that reads back as
// the same command: the recorder's lines replay exactly what was delivered.
TEST(Script, PrintedCommandsParseBackToThemselves) {
    std::vector<ScriptCommand> cases;
    // Tries every combination of three modifier bits; a combination for which bios_named_key gives
    // no key is skipped. The loop ends at F12, so a named key numbered after it would go untested.
    for (int named = 0; named <= static_cast<int>(NamedKey::F12); ++named)
        for (unsigned mods = 0; mods < 8; ++mods)
            if (auto key = bios_named_key(static_cast<NamedKey>(named), mods))
                cases.push_back(key_command(*key));
    // Starts at 1 because NUL cannot be typed by a script.
    for (int ch = 1; ch < 256; ++ch)
        cases.push_back(key_command(*bios_char_key(static_cast<uint8_t>(ch))));
    for (const char* text : {"ctrl+a", "alt+z", "code 0", "code 0x0073", "code 0xffff"})
        cases.push_back(key_command(*bios_key_parse(text)));
    cases.push_back(key_command(BiosKey{0x04, '#'}));

    // A line feed would end the line, so it is left out. The CR stays: with other bytes after it,
    // it is not part of a line end.
    std::string everyByte;
    for (int ch = 1; ch < 256; ++ch)
        if (ch != '\n') everyByte.push_back(static_cast<char>(ch));
    // Blanks at either end, a leading '#' and a CR inside the text must all survive, since type
    // takes its text literally.
    for (std::string text : {std::string("x"), std::string(" "), std::string("  a b  "),
                             std::string("#"), std::string("1 # not a comment\t"),
                             std::string("a\rb"), std::string(100000, 'q'), everyByte})
        cases.push_back(type_command(text));

    cases.push_back(at(ScriptAction::Move, 0, 0));
    // Both ends of the coordinate range, to catch a limit that is off by one in the printer or the
    // parser.
    cases.push_back(at(ScriptAction::Move, SCRIPT_MIN_COORD, SCRIPT_MAX_COORD));
    cases.push_back(command(ScriptAction::Click));
    cases.push_back(command(ScriptAction::RightClick));
    cases.push_back(at(ScriptAction::Click, 639, 349));
    cases.push_back(at(ScriptAction::RightClick, -1, 400));
    cases.push_back(output(ScriptAction::Screenshot, "out dir/pic 1.png"));
    cases.push_back(output(ScriptAction::State, "/tmp/s.json"));
    cases.push_back(output(ScriptAction::State, "a#b.json"));
    cases.push_back(command(ScriptAction::Back));
    cases.push_back(command(ScriptAction::Forward));

    const ScriptCommand s = key_command(BiosKey{0x1F, 's'});
    cases.push_back(prefixed(s, 0, false, 0));
    cases.push_back(prefixed(s, SCRIPT_MAX_REPEAT, false, 0));
    // "after 0 polls" is not the same as no after: afterPolls must come back true although polls
    // is 0.
    cases.push_back(prefixed(s, 1, true, 0));
    cases.push_back(prefixed(at(ScriptAction::Move, 10, 20), 1, true, 1001));
    cases.push_back(prefixed(type_command("ab"), 2, true, SCRIPT_MAX_POLLS));

    // Each command is printed, checked to be a single line, parsed alone and compared as a whole.
    // The size is asserted before back[0] is read.
    for (const ScriptCommand& cmd : cases) {
        const std::optional<std::string> line = script_print(cmd);
        ASSERT_TRUE(line) << describe(cmd);
        EXPECT_EQ(line->find('\n'), std::string::npos) << *line;
        std::vector<ScriptCommand> back;
        ScriptError error;
        ASSERT_TRUE(script_parse(*line, back, error)) << script_error_text(error);
        ASSERT_EQ(back.size(), 1u) << line->substr(0, 80);
        EXPECT_TRUE(back[0] == cmd) << line->substr(0, 80);
    }

    // A count of 1 is left unsaid, so no "repeat 1" appears.
    EXPECT_EQ(script_print(prefixed(at(ScriptAction::Move, 10, 20), 1, true, 1001)),
              "after 1001 polls move 10 20");
    // With both prefixes the repeat comes first.
    EXPECT_EQ(script_print(prefixed(command(ScriptAction::Click), 3, true, 2)),
              "repeat 3 after 2 polls click");
    // Printed as "key #" it would read back as a comment and fail with "key needs a key name", so
    // the numeric form is used: 0x04 and 0x23 make 0x0423.
    EXPECT_EQ(script_print(key_command(BiosKey{0x04, '#'})), "key code 0x0423");
    EXPECT_EQ(script_print(prefixed(command(ScriptAction::Back), 2, true, 9)),
              "repeat 2 after 9 polls back");
}

// A command that no line can hold is refused rather than printed as a line
// that would read back as something else.
TEST(Script, CommandsNoLineHoldsAreNotPrinted) {
    // command does not set moves, and a move line cannot do without its X and Y.
    ScriptCommand moveWithoutPosition = command(ScriptAction::Move);
    // Printing this as "click" would lose the 5, and the line would read back as a different
    // command.
    ScriptCommand pollsWithoutAfter = prefixed(command(ScriptAction::Click), 1, false, 5);
    // Here a line would change its meaning: a line feed splits it, a final CR counts as part of
    // the line end, and blanks around a path are not kept. The rest lack something the line needs
    // or pass a limit by one.
    const ScriptCommand cases[] = {
        command(ScriptAction::Type),
        type_command("a\nb"),
        type_command("ends in CR\r"),
        moveWithoutPosition,
        output(ScriptAction::Screenshot, ""),
        output(ScriptAction::Screenshot, " lead.png"),
        output(ScriptAction::State, "trail.json "),
        output(ScriptAction::State, "a #b.json"), // the blank makes '#' a comment
        prefixed(command(ScriptAction::Click), SCRIPT_MAX_REPEAT + 1, false, 0),
        prefixed(command(ScriptAction::Click), 1, true, SCRIPT_MAX_POLLS + 1),
        pollsWithoutAfter,
    };
    for (const ScriptCommand& cmd : cases)
        EXPECT_FALSE(script_print(cmd)) << describe(cmd) << " " << cmd.text.view();
}

// A session's first line names its format: a format this program replays,
// the unnumbered header of format 1 and a line that is no header at all are
// read on; any other number is refused at line 1, naming both numbers, and
// only the first line counts.
TEST(Script, SessionFormatOfTheFirstLine) {
    // The whole message is compared, so a new replayable format means changing this range as well
    // as the header expected at the end.
    const std::string refusal = "; this program replays formats 1 to 2";
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {script_record_header(true), ""},
        {script_record_header(false), ""},
        {"# egabrot session; replay: egabrot --headless --script FILE\n", ""},
        {"# egabrot session\r\n", ""},
        {"# egabrot session 1 ; by hand\n", ""},
        {"# egabrot sessions, mine\n", ""},
        {"# egabrot session 3x\n", ""},
        {"key s\n# egabrot session 99\n", ""},
        {"# egabrot session 99; replay: egabrot --headless --script FILE\n",
         "the session is of format 99" + refusal},
        {"\xEF\xBB\xBF# egabrot session 3\r\n", "the session is of format 3" + refusal},
        {"# egabrot session 0\n", "the session is of format 0" + refusal},
        {"# egabrot session " + std::string(5000, '9') + "\n",
         "the session is of format " + std::string(20, '9') + "..." + refusal},
    };
    // clang-format on
    for (const auto& [text, message] : cases) {
        std::vector<ScriptCommand> commands;
        ScriptError error;
        // The added "key s" gives an accepted header something to parse, and a refused one a good
        // command that must not be kept.
        const bool ok = script_parse(text + "key s\n", commands, error);
        EXPECT_EQ(ok, message.empty()) << text;
        if (ok) continue;
        EXPECT_EQ(error.line, 1) << text;
        // error.message is the bare reason; the "script:1: " in front is added by
        // script_error_text.
        EXPECT_EQ(error.message, message);
        EXPECT_TRUE(commands.empty());
    }
    // Without a mouse the replay command in the header gains --no-mouse, so a replay runs under
    // the same condition. The text ends its own line.
    EXPECT_EQ(script_record_header(false),
              "# egabrot session 2; replay: egabrot --headless --no-mouse --script FILE\n");
}
