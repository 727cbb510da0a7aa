#include "host/headless/script.h"

#include <gtest/gtest.h>

static std::vector<ScriptCommand> parse_ok(std::string_view text) {
    std::vector<ScriptCommand> commands;
    ScriptError error;
    EXPECT_TRUE(script_parse(text, commands, error)) << script_error_text(error);
    return commands;
}

static std::vector<uint16_t> words(const ScriptCommand& cmd) {
    std::vector<uint16_t> out;
    for (const auto& key : cmd.keys)
        out.push_back(key.word());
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
        std::string text = "# header\n\nkey s\n  " + line + "\nkey t\n";
        std::vector<ScriptCommand> commands;
        ScriptError error;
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
    EXPECT_EQ(words(cmds[0]), std::vector<uint16_t>{0x1F73});
    EXPECT_EQ(words(cmds[1]), std::vector<uint16_t>{0x7400});
    EXPECT_EQ(cmds[1].line, 2);
    EXPECT_EQ(words(cmds[2]), std::vector<uint16_t>{0x1C0A});
    EXPECT_EQ(cmds[3].action, ScriptAction::Type);
    EXPECT_EQ(cmds[3].line, 4);
    EXPECT_EQ(cmds[3].keys.size(), std::string("x=1.5 # not a comment").size());
    EXPECT_EQ(cmds[3].keys[0].word(), 0x2D78);
    EXPECT_EQ(cmds[4].action, ScriptAction::Move);
    EXPECT_EQ(cmds[4].x, -5);
    EXPECT_EQ(cmds[4].y, 400);
    EXPECT_EQ(cmds[5].action, ScriptAction::Click);
    EXPECT_FALSE(cmds[5].moves);
    EXPECT_TRUE(cmds[6].moves);
    EXPECT_EQ(cmds[6].x, 500);
    EXPECT_EQ(cmds[7].action, ScriptAction::RightClick);
    EXPECT_EQ(cmds[8].action, ScriptAction::Screenshot);
    EXPECT_EQ(cmds[8].path, "out dir/pic 1.png");
    EXPECT_EQ(cmds[9].action, ScriptAction::State);
    EXPECT_EQ(cmds[9].path, "s.json");
    EXPECT_EQ(cmds[10].count, 3u);
    EXPECT_EQ(cmds[11].count, 0u);
    EXPECT_EQ(cmds[12].count, 200u);
    EXPECT_TRUE(cmds[13].afterPolls);
    EXPECT_EQ(cmds[13].polls, 5000u);
    EXPECT_EQ(cmds[14].count, 2u);
    EXPECT_TRUE(cmds[14].afterPolls);
    EXPECT_EQ(cmds[14].polls, 7u);
    EXPECT_EQ(cmds[14].keys.size(), 2u);
}

// `type` keeps its text exactly: the blanks after the one separating blank,
// trailing blanks and tabs (Ctrl+I) are typed; a CR of a CR LF line end is not.
TEST(Script, TypeTakesTheRestOfTheLineLiterally) {
    auto cmds = parse_ok("type  a b \ntype\t#\ntype \t\r\n");
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(words(cmds[0]), (std::vector<uint16_t>{0x3920, 0x1E61, 0x3920, 0x3062, 0x3920}));
    EXPECT_EQ(words(cmds[1]), (std::vector<uint16_t>{0x0423}));
    EXPECT_EQ(words(cmds[2]), (std::vector<uint16_t>{0x1709}));
}

// A '#' starts a comment only where a word could start, so paths may hold one.
TEST(Script, HashInsideAWordIsNotAComment) {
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
        if (ok && expected) {
            EXPECT_EQ(commands.at(0).path, expected) << line;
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
    EXPECT_EQ(words(parse_ok("\xEF\xBB\xBFtype \xEF").at(0)), std::vector<uint16_t>{0x00EF});
}

TEST(Script, CommentsAndBlankLinesOnly) {
    EXPECT_TRUE(parse_ok("").empty());
    EXPECT_TRUE(parse_ok("\n\n   \t\n# key s\n   # type x\r\n").empty());
    EXPECT_EQ(parse_ok("key s").size(), 1u); // no final newline
}

// A line may chain any number of prefixes: hundreds of thousands parse
// (a stack-deep parser would overflow here) into one command.
TEST(Script, LongPrefixChainsParseIntoOneCommand) {
    std::string ones;
    for (int i = 0; i < 300000; ++i)
        ones += "repeat 1 ";
    auto cmds = parse_ok(ones + "after 3 polls repeat 5 key s\n" + ones + "repeat 0 click\n");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].count, 5u);
    EXPECT_TRUE(cmds[0].afterPolls);
    EXPECT_EQ(cmds[0].polls, 3u);
    EXPECT_EQ(cmds[1].count, 0u);
    EXPECT_EQ(cmds[1].action, ScriptAction::Click);

    std::vector<ScriptCommand> commands;
    ScriptError error;
    EXPECT_FALSE(
        script_parse(ones + "after 1 polls " + ones + "after 2 polls key t", commands, error));
    EXPECT_EQ(script_error_text(error), "script:1: after cannot hold another after");
}
