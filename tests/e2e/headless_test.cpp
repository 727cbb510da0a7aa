// SPDX-License-Identifier: MIT
// End-to-end: the program binary run headless on small scripts, judged by
// its exit status, its messages, its state JSON and its screenshots.
#include "tests/e2e/e2e.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

class Headless : public E2eTest {
  protected:
    // Runs a script given as text, with --state (and --screenshot when asked).
    RunResult run_with_state(const std::string& script, std::vector<std::string> extra = {},
                             bool screenshot = false) {
        std::ofstream(path("script.txt"), std::ios::binary) << script;
        std::vector<std::string> args = {"--script", path("script.txt"), "--state",
                                         path("state.json")};
        if (screenshot) {
            args.push_back("--screenshot");
            args.push_back(path("screen.png"));
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    std::string state() const { return read(path("state.json")); }

    IndexedImage screen(const std::string& name = "screen.png") const {
        return E2eTest::screen(name);
    }
};

// The text of one key's value in the state JSON, searched from `from`.
std::string value_of(const std::string& json, const std::string& key, size_t from = 0) {
    size_t at = json.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return "<missing " + key + ">";
    at += key.size() + 4;
    return json.substr(at, json.find_first_of(",}\n", at) - at);
}

// How many pixels of the rectangle (both corners included) have this colour.
int count_colour(const IndexedImage& image, int x1, int y1, int x2, int y2, uint8_t colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            n += pixel(image, x, y) == colour;
    return n;
}

bool one_line(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
}

} // namespace

TEST_F(Headless, BadOptionsExitWithStatusTwoAndOneLine) {
    std::ofstream(path("ok.txt")) << "";
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "missing --script"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--script"}, "--script needs a value"},
        {{"--script", path("ok.txt"), "--state"}, "--state needs a value"},
        {{"--script="}, "--script needs a value"},
        {{"--script", path("ok.txt"), "--script", path("ok.txt")}, "--script given twice"},
        {{"--script", path("ok.txt"), "extra"},
         "--headless takes its script by --script FILE, not 'extra'"},
        {{"--screenshot", path("a.png")}, "missing --script"},
        {{"--script", path("missing.txt")}, "cannot read script"},
        {{"--script", dir.string()}, "cannot read script"},
    };
    for (const auto& [args, message] : cases) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_TRUE(one_line(r.err)) << r.err;
        EXPECT_EQ(r.err.rfind("egabrot: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(path("a.png")));

    RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: egabrot --headless --script FILE", 0), 0u) << help.out;
    EXPECT_TRUE(help.err.empty());
}

// The whole script is checked first: a bad line late in it stops the run
// before the explorer starts, so nothing is written.
TEST_F(Headless, BadScriptExitsWithStatusTwoBeforeRunning) {
    RunResult r = run_with_state("key s\nscreenshot " + path("early.png") +
                                 "\n\n# fine so far\nkey ctrl+1\n");
    EXPECT_EQ(r.status, 2);
    // The message names the file, as a compiler's would.
    EXPECT_EQ(r.err, "egabrot: " + path("script.txt") + ":5: unknown key 'ctrl+1'\n");
    EXPECT_FALSE(fs::exists(path("early.png")));
    EXPECT_FALSE(fs::exists(path("state.json")));
}

// An output whose folder does not exist is refused before the run starts,
// whichever names it (an option or a script line), with the path quoted; a
// drawing of hours is not made for nothing.
TEST_F(Headless, OutputWithNoFolderIsRefusedBeforeTheRun) {
    const std::string longDrawing = "key i\ntype 30000\nkey enter\nkey s\n";
    struct Case {
        std::vector<std::string> options;
        std::string script;
        std::string err;
    };
    const Case cases[] = {
        {{"--screenshot", "no/such/out.png"},
         longDrawing,
         "egabrot: cannot write 'no/such/out.png': there is no folder 'no/such'\n"},
        {{"--state", "no/out.json"},
         longDrawing,
         "egabrot: cannot write 'no/out.json': there is no folder 'no'\n"},
        {{},
         "key s\nscreenshot state.json/x.png\n" + longDrawing,
         "egabrot: cannot write 'state.json/x.png': 'state.json' is not a folder\n"},
        // A newline in a path stays inside the one line of the message.
        {{"--screenshot-4x3", "a\nb/c.png"},
         longDrawing,
         "egabrot: cannot write 'a\\x0ab/c.png': there is no folder 'a\\x0ab'\n"},
    };
    std::ofstream(path("state.json")) << "{}";
    for (const Case& c : cases) {
        RunResult r = run_script(c.script, c.options);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// A path of megabytes is told in a line of a sane length.
TEST_F(Headless, LongOutputPathIsCutInTheMessage) {
    RunResult r = run_script("state " + std::string(size_t{16} << 20, 'a') + "/x\nkey e\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(one_line(r.err)) << r.err.size();
    EXPECT_LT(r.err.size(), 500u);
}

// A failed output in the script does not stop the run: the other outputs
// are still written, and the status tells of the failure.
TEST_F(Headless, FailedOutputDuringTheRunExitsWithStatusOne) {
    fs::create_directories(path("folder"));
    RunResult r = run_with_state("state " + path("folder") + "\nkey e\n", {}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find("cannot write '" + path("folder") + "': Is a directory"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(value_of(state(), "exited"), "true");
    EXPECT_TRUE(fs::exists(path("screen.png")));
    // No temporary file is left anywhere.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(Headless, EmptyScriptGivesTheDefaultState) {
    for (bool mouse : {true, false}) {
        RunResult r = run_with_state("", mouse ? std::vector<std::string>{}
                                               : std::vector<std::string>{"--no-mouse"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        std::string json = state();
        size_t pending = json.find("\"pending\"");
        ASSERT_NE(pending, std::string::npos) << json;
        for (size_t from : {size_t{0}, pending}) {
            EXPECT_EQ(value_of(json, "xMin", from), "-2.2");
            EXPECT_EQ(value_of(json, "xMax", from), "1.2");
            EXPECT_EQ(value_of(json, "yMin", from), "-1.7");
            EXPECT_EQ(value_of(json, "yMax", from), "1.7");
        }
        EXPECT_EQ(value_of(json, "numX"), "400");
        EXPECT_EQ(value_of(json, "numY"), "300");
        EXPECT_EQ(value_of(json, "iterations"), "60");
        EXPECT_EQ(value_of(json, "lastKey"), "0");
        EXPECT_EQ(value_of(json, "mouse"), mouse ? "true" : "false");
        EXPECT_EQ(value_of(json, "exited"), "false");
    }
}

// The start-up screen, pixel for pixel against the checked-in reference.
// Where they differ the actual image is written beside the reference;
// EGABROT_UPDATE_REFERENCES=1 rewrites the reference instead.
TEST_F(Headless, StartupScreenMatchesTheReference) {
    RunResult r = run_with_state("", {}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    IndexedImage actual = screen();
    ASSERT_EQ(actual.width, 640);
    ASSERT_EQ(actual.height, 350);
    ASSERT_EQ(actual.palette.size(), 16u);

    EXPECT_EQ(pixel(actual, 0, 0), 0);
    EXPECT_EQ(pixel(actual, 5, 5), 1);     // screen background
    EXPECT_EQ(pixel(actual, 24, 19), 14);  // outer frame
    EXPECT_EQ(pixel(actual, 200, 150), 0); // plot area
    // Each caption shows its text in colour 12 and its hot-key letter in 14;
    // the title is in 14 too.
    const int cells[][2] = {{460, 231}, {572, 231}, {516, 259}, {572, 259},
                            {460, 287}, {516, 287}, {572, 287}};
    for (auto [x, y] : cells) {
        EXPECT_GT(count_colour(actual, x, y, x + 56, y + 28, 12), 0) << x << "," << y;
        EXPECT_GT(count_colour(actual, x, y, x + 56, y + 28, 14), 0) << x << "," << y;
    }

    const fs::path reference = fs::path(EGABROT_SOURCE_DIR) / "tests/e2e/startup.png";
    const fs::path beside = fs::path(EGABROT_SOURCE_DIR) / "tests/e2e/startup.actual.png";
    if (std::getenv("EGABROT_UPDATE_REFERENCES")) {
        fs::copy_file(path("screen.png"), reference, fs::copy_options::overwrite_existing);
        return;
    }
    IndexedImage expected;
    std::string error;
    ASSERT_TRUE(png_read_indexed(reference.string(), expected, error)) << error;
    if (actual.pixels != expected.pixels) {
        fs::copy_file(path("screen.png"), beside, fs::copy_options::overwrite_existing);
        int differ = 0;
        for (size_t i = 0; i < actual.pixels.size() && i < expected.pixels.size(); ++i)
            differ += actual.pixels[i] != expected.pixels[i];
        ADD_FAILURE() << differ << " pixels differ from " << reference << "; see " << beside;
    } else {
        fs::remove(beside);
    }
}

TEST_F(Headless, ExitKeyEndsTheRunAndKeepsTheLastScreen) {
    RunResult r = run_with_state("key e\nkey s\n", {}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(value_of(state(), "exited"), "true");
    EXPECT_EQ(value_of(state(), "lastKey"), "101");
    // The command after EXIT never ran: the plot area is still empty.
    IndexedImage image = screen();
    EXPECT_EQ(count_colour(image, 29, 23, 427, 321, 0), 399 * 299);
    EXPECT_EQ(pixel(image, 5, 5), 1);
}

TEST_F(Headless, ScriptFromStandardInput) {
    RunResult r = run({"--state", path("state.json"), "--script", "-", "--no-mouse"},
                      "# from a pipe\r\nkey E\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(value_of(state(), "exited"), "true");
    EXPECT_EQ(value_of(state(), "lastKey"), "69");
    EXPECT_EQ(value_of(state(), "mouse"), "false");

    r = run({"--script=-"}, "nonsense\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "egabrot: standard input:1: unknown command 'nonsense'\n");
}

// `after N polls` reaches the explorer in the middle of a drawing: t stops
// it, so fewer samples are drawn than by a drawing left to finish.
TEST_F(Headless, AfterPollsStopsADrawing) {
    ASSERT_EQ(run_with_state("key s\n", {}, true).status, 0);
    int full = 399 * 299 - count_colour(screen(), 29, 23, 427, 321, 0);
    ASSERT_GT(full, 1000);

    RunResult r = run_with_state("key s\nafter 20000 polls key t\nstate " + path("mid.json") + "\n",
                                 {}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    int stopped = 399 * 299 - count_colour(screen(), 29, 23, 427, 321, 0);
    EXPECT_GT(stopped, 0);
    EXPECT_LT(stopped, full / 2);
    EXPECT_EQ(value_of(read(path("mid.json")), "lastKey"), "116");

    // The same script draws the same part every time.
    ASSERT_EQ(run_with_state("key s\nafter 20000 polls key t\n", {}, true).status, 0);
    EXPECT_EQ(399 * 299 - count_colour(screen(), 29, 23, 427, 321, 0), stopped);
}

// The worker threads change only the speed: one thread and fifteen stop the
// same drawing on the same sample, at the same poll.
TEST_F(Headless, ThreadCountChangesNoPixel) {
    const std::string script = "key s\nafter 30000 polls key t\n";
    ASSERT_EQ(run_with_state(script, {"--threads", "1"}, true).status, 0);
    const IndexedImage one = screen();
    const std::string oneState = read(path("state.json"));
    RunResult r = run_with_state(script, {"--threads", "15"}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(screen().pixels, one.pixels);
    EXPECT_EQ(read(path("state.json")), oneState);
}

// `after N polls` lands on one sample of a drawing, by its number. The
// polls count from the wait that handed START's key over: the command loop's
// pass that reads it polls for a press (1) and a key (2); then sample k polls
// for a press at 2k + 1 and for a key at 2k + 2. Without a mouse only the key
// polls are made: the pass's at 1, sample k's at k + 1. The screen must be
// the whole drawing's in exactly the samples before the one that stopped,
// with the poll credit and without it (EGABROT_POLL_CREDIT=0), and with other
// input handed over in the drawing before.
TEST_F(Headless, AfterPollsStopsOnItsSample) {
    struct Case {
        const char* input; // what comes at the poll
        uint64_t poll;
        bool mouse;
        int drawn; // samples drawn before the one that stops
    };
    const Case cases[] = {
        {"key t", 3, true, 0},
        {"key t", 4, true, 0},
        {"key t", 5, true, 1},
        {"key t", 800, true, 398},
        {"key t", 20001, true, 9999},
        {"click 480 300", 3, true, 0},
        {"click 480 300", 4, true, 1},
        {"click 480 300", 20002, true, 10000},
        {"key t", 2, false, 0},
        {"key t", 3, false, 1},
        {"key t", 10001, false, 9999},
        {"key S\nafter 15000 polls key t", 5001, true, 9999},
        {"click 300 100\nafter 15001 polls click 480 300", 5001, true, 10000},
        {"key S\nafter 5000 polls key t", 5001, false, 9999},
    };
    // Sample n (from 0) of the 398 x 298 default grid, as an offset into the screen.
    const auto sample_at = [](int n) {
        return static_cast<size_t>((322 - (n / 398 + 1)) * 640 + 30 + n % 398);
    };
    for (bool mouse : {true, false}) {
        const std::vector<std::string> noMouse =
            mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"};
        ASSERT_EQ(run_with_state("key s\n", noMouse, true).status, 0);
        const IndexedImage whole = screen();
        ASSERT_EQ(run_with_state("", noMouse, true).status, 0);
        const IndexedImage blank = screen();
        for (const Case& c : cases) {
            if (c.mouse != mouse) continue;
            const std::string script =
                "key s\nafter " + std::to_string(c.poll) + " polls " + c.input + "\n";
            set_test_env("EGABROT_POLL_CREDIT", "0");
            RunResult r = run_with_state(script, noMouse, true);
            set_test_env("EGABROT_POLL_CREDIT", nullptr);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<uint8_t> uncredited = screen().pixels;
            r = run_with_state(script, noMouse, true);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(screen().pixels == uncredited) << "with the credit: " << script;
            IndexedImage want = blank;
            for (int n = 0; n < c.drawn; ++n)
                want.pixels[sample_at(n)] = whole.pixels[sample_at(n)];
            // The sample that stopped is one the whole drawing draws, so a
            // stop one sample late would show.
            EXPECT_NE(whole.pixels[sample_at(c.drawn)], blank.pixels[sample_at(c.drawn)]) << script;
            const std::vector<uint8_t> got = screen().pixels;
            const auto diff = std::mismatch(got.begin(), got.end(), want.pixels.begin());
            EXPECT_EQ(diff.first - got.begin(), got.end() - got.begin())
                << "first pixel that differs; " << script << (mouse ? "" : " no mouse");
        }
    }
}

// While the command loop waits it goes on polling, so an `after` counts
// its polls there too; at a blocked read no poll can come, and the `after`
// is delivered at once instead of hanging the run.
TEST_F(Headless, AfterIsNeverLeftWaiting) {
    RunResult r = run_with_state("after 5000 polls key e\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(value_of(state(), "exited"), "true");

    r = run_with_state("key x\nafter 1000000000 polls type 123\nafter 0 polls key enter\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(value_of(state(), "numX"), "123");
}

// More keys than the console's queue holds are delivered at the following
// waits, none lost.
TEST_F(Headless, TypedTextLongerThanTheKeyQueue) {
    RunResult r = run_with_state("type " + std::string(700, 'q') + "e\nkey s\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(value_of(state(), "exited"), "true");
}

// A press is judged where the pointer is: EXIT's button ends the run, a
// press elsewhere or with the right button does nothing, and without a
// mouse no press counts.
TEST_F(Headless, ClicksOnTheButtons) {
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"click 600 300\n", true, "true"},          {"move 600 300\nclick\n", true, "true"},
        {"click 572 300\n", true, "true"}, // shared edge: EXIT comes before ZOOM
        {"rclick 600 300\n", true, "false"},        {"click 10 10\n", true, "false"},
        {"move 5000 5000\nclick\n", true, "false"}, // clamped to (639, 349)
        {"click 600 300\n", false, "false"},
    };
    for (const auto& [script, mouse, exited] : cases) {
        RunResult r = run_with_state(script, mouse ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"--no-mouse"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(value_of(state(), "exited"), exited) << script << " mouse " << mouse;
    }
}

// Screenshots in the script show the screen at that wait; repeat gives each
// key its own wait.
TEST_F(Headless, ScreenshotsAtWaitsAndRepeat) {
    RunResult r =
        run_with_state("screenshot " + path("before.png") + "\nrepeat 2 key g\nscreenshot " +
                           path("twice.png") + "\nkey g\nscreenshot " + path("once.png") + "\n",
                       {}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    IndexedImage before = screen("before.png"), twice = screen("twice.png"),
                 once = screen("once.png");
    // GRID draws by exclusive-or: twice is nothing, once is the grid.
    EXPECT_EQ(twice.pixels, before.pixels);
    EXPECT_NE(once.pixels, before.pixels);
    EXPECT_EQ(screen().pixels, once.pixels);
}

// At the explorer's idle waits a large `after` is counted, not waited out
// pass by pass, and still arrives at the poll it names: a drawing started a
// billion idle polls in is stopped at the same sample as one started seven
// polls in (the difference is a whole number of command-loop passes), and a
// selection marked a billion rubber-band passes apart gives the same window.
TEST_F(Headless, LargeAfterAtAnIdleWaitArrivesAtItsPoll) {
    auto drawn = [&](const std::string& script) {
        RunResult r = run_with_state(script, {}, true);
        EXPECT_EQ(r.status, 0) << r.err;
        return 399 * 299 - count_colour(screen(), 29, 23, 427, 321, 0);
    };
    const int soon = drawn("after 7 polls key s\nafter 30001 polls key t\n");
    EXPECT_GT(soon, 0);
    EXPECT_EQ(drawn("after 999999997 polls key s\nafter 30001 polls key t\n"), soon);

    ASSERT_EQ(run_with_state("key z\nclick 100 100\nclick 300 250\nkey c\n").status, 0);
    const std::string direct = state();
    RunResult r = run_with_state("key z\nafter 1000000000 polls click 100 100\n"
                                 "repeat 3 after 1000000000 polls move 5 5\n"
                                 "after 1000000000 polls click 300 250\nkey c\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(state(), direct);
}

// The rubber band's last pass pauses once more after the second press; that
// pause is no wait for input. A command after the second click, and the end
// of the script, come only once the selection is made.
TEST_F(Headless, SelectionIsFinishedBeforeTheNextCommandOrTheEnd) {
    const std::string selected =
        R"({"xMin": -1.588, "xMax": 0.11200000000000002, "yMin": -0.8839999999999998, )"
        R"("yMax": 0.8160000000000002})";
    RunResult r = run_with_state("key z\nclick 100 100\nclick 300 250\n", {}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = state();
    EXPECT_EQ(json.substr(json.find('{', json.find("\"pending\"")), selected.size()), selected);
    // The ZOOM caption is idle again: its text is back in colour 12.
    EXPECT_GT(count_colour(screen(), 516, 287, 572, 315, 12), 0);

    r = run_with_state("key z\nclick 100 100\nclick 300 250\nstate " + path("next.json") + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read(path("next.json")), state());
}

// An entry is cut at its field's limit (80 characters for NUM. OF X, 20 for
// every other field): what is typed past it is not read.
TEST_F(Headless, EntriesAreCutAtTheirFieldsLimits) {
    const struct {
        std::string script;
        const char* key;
        const char* value;
    } cases[] = {
        {"key x\ntype " + std::string(79, '0') + "33\nkey enter\n", "numX", "3"},
        {"key y\ntype " + std::string(19, '0') + "55\nkey enter\n", "numY", "5"},
        {"key i\ntype " + std::string(19, '0') + "77\nkey enter\n", "iterations", "7"},
        {"click 544 175\ntype " + std::string(19, '0') + "1.5\nkey enter\n", "xMin", "1"},
        {"click 544 218\ntype " + std::string(18, '0') + "2.5\nkey enter\n", "yMax", "2"},
        // A command repeated no times is never delivered.
        {"repeat 0 key e\nrepeat 0 key x\n", "exited", "false"},
    };
    for (const auto& c : cases) {
        RunResult r = run_with_state(c.script);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(value_of(state(), c.key), c.value) << c.script;
    }
    EXPECT_EQ(value_of(state(), "numX"), "400");
}

// A real field's editor blanks all fourteen cells of the value before the
// entry is typed, so that none of the old value shows beside the echo.
TEST_F(Headless, AnEditBlanksTheWholeValue) {
    for (const auto& [click, row] : {std::pair{"544 175", 13}, std::pair{"544 204", 15}}) {
        RunResult r = run_with_state("click " + std::string(click) + "\nscreenshot " +
                                     path("editing.png") + "\nkey enter\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const int top = (row - 1) * 14;
        EXPECT_EQ(count_colour(screen("editing.png"), 65 * 8, top, 79 * 8 - 1, top + 13, 15), 0)
            << "row " << row;
    }
}
