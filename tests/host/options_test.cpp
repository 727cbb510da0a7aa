// SPDX-License-Identifier: MIT
// Both hosts' command lines through the one parser.
#include "host/cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Feeds command lines to options_parse and checks the action, the option values and the error text
// that come back. parse() turns a list of strings into the argc and argv a program would get and
// gathers the three results in one Parsed, so a test can read a field straight from the call. The
// tests take lines that run, then help and version, then a table of refused lines with their exact
// messages. Each call fills a fresh HostOptions, so no value carries over from one command line to
// the next.
struct Parsed {
    OptionsAction action;
    HostOptions options;
    std::string error;
};

// Takes the list by value because it adds the program name in front and hands out writable
// pointers into the strings. The copy lives until the call returns, so those pointers hold for the
// whole of options_parse.
Parsed parse(std::vector<std::string> args) {
    // The program name takes the argv[0] place, so the arguments under test start at 1 and an
    // empty list still gives a count of 1. It has to go in before the pointers are taken: an
    // insert can move the strings, and a short string's characters move with it.
    args.insert(args.begin(), "egabrot");
    std::vector<char*> argv;
    // The loop variable must be a reference. With a copy, data() would point into a string that is
    // gone at the end of each turn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    Parsed p;
    // The vector has no null pointer after its last argument, unlike the argv of main, so the
    // parser has to stop by the count.
    p.action = options_parse(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(Options, BothFormsReadTheirValuesEitherWay) {
    // Values come both after '=' and as the next argument, mixed with flags that take none, so a
    // value read the wrong way would shift the options after it.
    Parsed w = parse({"--scale=3", "--record", "rec.txt", "--no-mouse", "--threads", "8",
                      "--square-pixels", "--fullscreen"});
    ASSERT_EQ(w.action, OptionsAction::Run) << w.error;
    EXPECT_FALSE(w.options.headless);
    EXPECT_EQ(w.options.scale, 3);
    EXPECT_EQ(w.options.record, "rec.txt");
    EXPECT_TRUE(w.options.noMouse);
    EXPECT_EQ(w.options.threads, 8);
    EXPECT_TRUE(w.options.squarePixels);
    EXPECT_TRUE(w.options.fullscreen);
    EXPECT_EQ(parse({"--screenshot-dir=shots"}).options.screenshotDir, "shots");

    // A lone "-" is a value here, not an option. In "--screenshot=a=b.png" the split is at the
    // first '=', so the value keeps the second one and reads "a=b.png". 256 is the highest thread
    // count taken; the refusal table below has 257.
    Parsed h = parse(
        {"--script=-", "--headless", "--state", "s.json", "--screenshot=a=b.png", "--threads=256"});
    ASSERT_EQ(h.action, OptionsAction::Run) << h.error;
    EXPECT_TRUE(h.options.headless);
    EXPECT_EQ(h.options.script, "-");
    EXPECT_EQ(h.options.state, "s.json");
    EXPECT_EQ(h.options.screenshot, "a=b.png");
    EXPECT_EQ(h.options.threads, 256);
    // The "-" stands as an argument of its own this time, where it could be mistaken for the start
    // of an option.
    EXPECT_EQ(parse({"--headless", "--script=-", "--screenshot-4x3", "-"}).options.screenshot4x3,
              "-");

    // Both ends of the documented range are taken.
    for (const auto& [text, seconds] :
         {std::pair{"0.25", 0.25}, std::pair{"0.001", 0.001}, std::pair{"1000000", 1000000.0}}) {
        Parsed timed = parse({"--headless", "--script", "-", "--timeout", text});
        ASSERT_EQ(timed.action, OptionsAction::Run) << timed.error;
        // The comparison is exact, with no tolerance: 0.001 has no exact binary form, so the
        // parser must arrive at the same double as the compiler does for the literal.
        EXPECT_EQ(timed.options.timeout, seconds) << text;
    }

    // Both movie files may be asked for in one run. The speed is kept as the machine's place in
    // the list xt, at6, at8, 386-25, ..., counted from 0, so "386-25" gives 3.
    Parsed movie = parse({"--headless", "--script=-", "--movie", "m.png", "--movie-4x3=q.png",
                          "--speed", "386-25", "--fps", "25"});
    ASSERT_EQ(movie.action, OptionsAction::Run) << movie.error;
    EXPECT_EQ(movie.options.movie, "m.png");
    EXPECT_EQ(movie.options.movie4x3, "q.png");
    EXPECT_EQ(movie.options.speed, 3);
    EXPECT_EQ(movie.options.fps, 25);
    // The first machine is number 0, so 0 is a real choice and cannot also mean that no speed was
    // given. Without --headless, --speed needs no movie.
    EXPECT_EQ(parse({"--speed=xt"}).options.speed, 0);

    // The window's one FILE, wherever it stands among the options.
    for (const auto& args : {std::vector<std::string>{"shot.png", "--fullscreen"},
                             std::vector<std::string>{"--record", "r.txt", "shot.png"}}) {
        // In the second line "r.txt" belongs to --record, which leaves "shot.png" as the one bare
        // argument. Were it counted as a FILE too, the line would be refused for having two.
        Parsed opened = parse(args);
        ASSERT_EQ(opened.action, OptionsAction::Run) << opened.error;
        EXPECT_EQ(opened.options.open, "shot.png");
    }
    // An '=' splits an argument only where an option is being read; this one does not start with
    // dashes, so it is kept whole as the FILE.
    EXPECT_EQ(parse({"#s=abc"}).options.open, "#s=abc");
    // --record is not all digits, so --resume leaves it alone and it is still read as an option
    // with its own value.
    EXPECT_TRUE(parse({"--resume", "--record", "r.txt"}).options.resume);
    // --resume's number is optional: the next argument when it is all digits.
    const std::pair<std::vector<std::string>, int> resumes[] = {
        {{"--resume"}, 1},
        {{"--resume", "3"}, 3},
        {{"--resume=12"}, 12},
        {{"--resume", "--no-mouse"}, 1},
    };
    // A --resume with no number gives 1. In the last row "--no-mouse" follows it and must not be
    // swallowed or refused as a bad number.
    for (const auto& [args, number] : resumes) {
        Parsed resumed = parse(args);
        ASSERT_EQ(resumed.action, OptionsAction::Run) << resumed.error;
        EXPECT_TRUE(resumed.options.resume);
        EXPECT_EQ(resumed.options.resumeNumber, number) << args.size();
    }
    EXPECT_TRUE(parse({"--sessions"}).options.sessions);
    EXPECT_TRUE(parse({"--no-messages"}).options.noMessages);

    // With no arguments at all the line still runs, and the values below are the ones left when
    // nothing is chosen.
    Parsed plain = parse({});
    ASSERT_EQ(plain.action, OptionsAction::Run);
    EXPECT_EQ(plain.options.open, "");
    EXPECT_EQ(plain.options.threads, 0); // all cores
    // 0 lies outside the 1 to 16 that --scale accepts, so it cannot be confused with a scale that
    // was asked for.
    EXPECT_EQ(plain.options.scale, 0);
    EXPECT_EQ(plain.options.speed, -1); // none chosen: the window runs at max
}

TEST(Options, HelpAndVersionOnEitherHost) {
    EXPECT_EQ(parse({"--help"}).action, OptionsAction::Help);
    // Help is given although --headless has no --script here, a line that would otherwise be
    // refused as missing it.
    EXPECT_EQ(parse({"--headless", "-h"}).action, OptionsAction::Help);
    // The unknown option after --version does not turn the answer into an error.
    EXPECT_EQ(parse({"--version", "--bogus"}).action, OptionsAction::Version);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // asks whether the usage text begins with the headless form.
    EXPECT_EQ(options_usage().rfind(std::string("usage: ") + OPTIONS_HEADLESS_FORM, 0), 0u);
    EXPECT_NE(options_usage().find("--threads N           worker threads for the drawing "
                                   "(default: all cores)"),
              std::string::npos);
}

// Each bad command line is refused with one reason, the same on both hosts.
TEST(Options, BadCommandLinesGiveTheirReason) {
    // Each row pairs the arguments with the whole message expected. Some rows settle which rule
    // speaks first: "--movie-speed 0" without --headless is told its range, not that it needs
    // --headless. A FILE before --headless is refused like one after it, so that check must wait
    // for the whole line. "99999999999" does not fit 32 bits and must be refused, not wrapped into
    // range. "1e3" is refused though 1000 is in range, and "486" is not completed to "486-33".
    // "--resume 0" takes the 0 as its number, since it is all digits, and then refuses it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--headless", "--script", "s", "extra"},
         "--headless takes its script by --script FILE, not 'extra'"},
        {{"extra", "--headless", "--script", "s"},
         "--headless takes its script by --script FILE, not 'extra'"},
        {{"a.txt", "b.txt"}, "one FILE at a time: 'a.txt' and 'b.txt' were given"},
        {{"--no-mouse", "--no-mouse"}, "--no-mouse given twice"},
        {{"--headless", "--script", "a", "--no-mouse", "--no-mouse"}, "--no-mouse given twice"},
        {{"--headless", "--script=a", "--script", "b"}, "--script given twice"},
        {{"--record", "a", "--record=b"}, "--record given twice"},
        {{"--headless", "--headless", "--script", "a"}, "--headless given twice"},
        {{"--no-mouse=1"}, "--no-mouse takes no value"},
        {{"--record"}, "--record needs a value"},
        {{"--record="}, "--record needs a value"},
        {{"--headless", "--script"}, "--script needs a value"},
        {{"--headless"}, "missing --script FILE"},
        {{"--headless", "--script", "a", "--record", "r"}, "--record does not go with --headless"},
        {{"--headless", "--script", "a", "--scale", "2"}, "--scale does not go with --headless"},
        {{"--headless", "--script", "a", "--resume"}, "--resume does not go with --headless"},
        {{"--resume", "shot.png"}, "--resume opens a kept session; it does not go with FILE"},
        {{"--resume", "--resume"}, "--resume given twice"},
        {{"--resume", "0"}, "--resume takes a whole number from 1 to 1000, not '0'"},
        {{"--resume=x"}, "--resume takes a whole number from 1 to 1000, not 'x'"},
        {{"--resume="}, "--resume needs a value after '='"},
        {{"--sessions", "--resume"},
         "--sessions lists the kept sessions; it does not go with --resume"},
        {{"--sessions", "a.png"}, "--sessions lists the kept sessions; it does not go with FILE"},
        {{"--headless", "--script", "a", "--no-messages"},
         "--no-messages does not go with --headless"},
        {{"--script", "a"}, "--script needs --headless"},
        {{"--state", "s.json"}, "--state needs --headless"},
        {{"--screenshot-4x3", "a.png"}, "--screenshot-4x3 needs --headless"},
        {{"--headless", "--script", "a", "--screenshot-dir", "d"},
         "--screenshot-dir does not go with --headless"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 16, not '0'"},
        {{"--scale", "17"}, "--scale takes a whole number from 1 to 16, not '17'"},
        {{"--scale=2x"}, "--scale takes a whole number from 1 to 16, not '2x'"},
        {{"--threads", "0"}, "--threads takes a whole number from 1 to 256, not '0'"},
        {{"--headless", "--script", "a", "--threads", "257"},
         "--threads takes a whole number from 1 to 256, not '257'"},
        {{"--threads", "-4"}, "--threads takes a whole number from 1 to 256, not '-4'"},
        {{"--threads", "99999999999"},
         "--threads takes a whole number from 1 to 256, not '99999999999'"},
        {{"--scale", "2", "--scale=3"}, "--scale given twice"},
        {{"--timeout", "5"}, "--timeout needs --headless"},
        {{"--headless", "--script", "a", "--timeout", "0"},
         "--timeout takes seconds from 0.001 to 1000000, not '0'"},
        {{"--headless", "--script", "a", "--timeout", "1000000.5"},
         "--timeout takes seconds from 0.001 to 1000000, not '1000000.5'"},
        {{"--headless", "--script", "a", "--timeout=nan"},
         "--timeout takes seconds from 0.001 to 1000000, not 'nan'"},
        {{"--headless", "--script", "a", "--timeout=1e3"},
         "--timeout takes seconds from 0.001 to 1000000, not '1e3'"},
        {{"--headless", "--script", "a", "--timeout", "1", "--timeout", "2"},
         "--timeout given twice"},
        {{"--speed", "486"},
         "--speed takes one of xt, at6, at8, 386-25, 386-33, 486-33, 486dx2-66, max, not '486'"},
        {{"--headless", "--script", "a", "--speed", "xt"},
         "--speed with --headless needs --movie OUT.png"},
        {{"--headless", "--script", "a", "--fps", "5"},
         "--fps with --headless needs --movie OUT.png"},
        {{"--headless", "--script", "a", "--movie-speed", "5"},
         "--movie-speed with --headless needs --movie OUT.png"},
        {{"--headless", "--script", "a", "--movie-loop"},
         "--movie-loop with --headless needs --movie OUT.png"},
        {{"--movie-loop"}, "--movie-loop needs --headless"},
        {{"--movie-speed", "0"}, "--movie-speed takes a whole number from 1 to 1000, not '0'"},
        {{"--headless", "--script", "a", "--movie", "m.png"},
         "--movie needs --speed PRESET, a period machine: xt, at6, at8, 386-25, 386-33, 486-33, "
         "486dx2-66"},
        {{"--headless", "--script", "a", "--movie-4x3", "m.png", "--speed", "max"},
         "--movie needs --speed PRESET, a period machine: xt, at6, at8, 386-25, 386-33, 486-33, "
         "486dx2-66"},
        {{"--headless", "--script", "a", "--movie", "m.png", "--speed", "xt", "--fps", "61"},
         "--fps takes a whole number from 1 to 60, not '61'"},
        {{"--headless", "--script", "a", "--movie", "m.png", "--speed", "xt", "--fps=0"},
         "--fps takes a whole number from 1 to 60, not '0'"},
        {{"--movie", "m.png"}, "--movie needs --headless"},
        {{"--fps", "10"}, "--fps needs --headless"},
        // Control bytes reach the terminal escaped, as in a script's errors.
        {{"--bo\x1b[2Jgus"}, "unknown option '--bo\\x1b[2Jgus'"},
        {{"--scale", "\t7"}, "--scale takes a whole number from 1 to 16, not '\\x097'"},
    };
    // The checks in the loop do not stop the test, so one wrong row still lets the rest be tried.
    // The reason is printed with a wrong action to tell which row it was.
    for (const auto& [args, reason] : cases) {
        Parsed p = parse(args);
        EXPECT_EQ(p.action, OptionsAction::Bad) << reason;
        // The full text is compared, so a change to a message's wording, or to a range or machine
        // list quoted in it, needs the same change in the table.
        EXPECT_EQ(p.error, reason);
    }
}

} // namespace
