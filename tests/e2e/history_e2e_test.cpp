// SPDX-License-Identifier: MIT
// End-to-end: `back` and `forward` through the headless program. Every
// history point reached by them must show the screen and state that a fresh
// run of the point's script gives.
#include "tests/e2e/e2e.h"

#include <string>
#include <vector>

namespace {

class HistoryE2e : public E2eTest {
  protected:
    // The screen and state at the end of a fresh run of `script`.
    std::pair<std::string, std::string> fresh(const std::string& script,
                                              const std::vector<std::string>& options,
                                              const std::string& name) {
        std::ofstream(path(name + ".txt"), std::ios::binary) << script;
        std::vector<std::string> args = {"--script",    name + ".txt", "--screenshot",
                                         name + ".png", "--state",     name + ".json"};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(run(args).status, 0) << script;
        return {read(path(name + ".png")), read(path(name + ".json"))};
    }
    std::pair<std::string, std::string> outputs(const std::string& name) {
        return {read(path(name + ".png")), read(path(name + ".json"))};
    }
};

// "b7": the name of a point's outputs (GCC 12 warns wrongly on "b" + string).
std::string point_name(const char* kind, int k) {
    std::string name(kind);
    name += std::to_string(k);
    return name;
}

std::string outputs_at(const std::string& name) {
    return "screenshot " + name + ".png\nstate " + name + ".json\n";
}

// A zoom into a region that moves about, drawn; now and then a new
// iteration limit, a grid, or a drawing stopped part way.
std::string mouse_view(int k) {
    const int x1 = 60 + (k * 37) % 220, y1 = 40 + (k * 23) % 160;
    std::string view = "key z\nclick " + std::to_string(x1) + " " + std::to_string(y1) +
                       "\nclick " + std::to_string(x1 + 90 + k) + " " +
                       std::to_string(y1 + 70 + k) + "\nkey c\n";
    if (k % 5 == 0) view += "key i\ntype " + std::to_string(60 + 10 * k) + "\nkey enter\n";
    if (k % 7 == 3) view += "key g\n";
    view += k % 6 == 4 ? "key s\nafter 30000 polls key t\n" : "key s\n";
    return view;
}

std::string keyboard_view(int k) {
    return "key z\nrepeat " + std::to_string(20 + k * 3) + " key left\nrepeat " +
           std::to_string(10 + k) + " key up\nkey enter\nrepeat 90 key right\nrepeat 60 key " +
           "down\nkey enter\nkey c\nkey s\n";
}

} // namespace

// Twenty-one views, walked all the way back to the start and forward again:
// each point equals a fresh run of the script that led to it, with a mouse
// and with the keyboard's zoom.
TEST_F(HistoryE2e, BackAndForwardGiveEachPointExactly) {
    constexpr int VIEWS = 21;
    for (const bool mouse : {true, false}) {
        const std::vector<std::string> options =
            mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"};
        std::vector<std::string> prefixes = {""};
        for (int k = 0; k < VIEWS; ++k)
            prefixes.push_back(prefixes.back() + (k == 0  ? std::string("key s\n")
                                                  : mouse ? mouse_view(k)
                                                          : keyboard_view(k)));
        std::string walk = prefixes.back() + outputs_at(point_name("b", VIEWS));
        for (int k = VIEWS - 1; k >= 0; --k) {
            walk += "back\n";
            walk += outputs_at(point_name("b", k));
        }
        for (int k = 1; k <= VIEWS; ++k) {
            walk += "forward\n";
            walk += outputs_at(point_name("f", k));
        }
        const RunResult walked = run_script(walk, options);
        ASSERT_EQ(walked.status, 0) << walked.err;
        EXPECT_EQ(walked.err, "");
        for (int k = 0; k <= VIEWS; ++k) {
            const auto expected = fresh(prefixes[k], options, point_name("p", k));
            EXPECT_EQ(outputs(point_name("b", k)), expected)
                << "back to point " << k << " mouse " << mouse;
            if (k > 0) {
                EXPECT_EQ(outputs(point_name("f", k)), expected)
                    << "forward to point " << k << " mouse " << mouse;
            }
        }
    }
}

// Input given since the last point makes Back give that point, wherever the
// explorer then is: in a selection, in a field's editor, after a RESET that
// followed a selection, in the middle of a drawing.
TEST_F(HistoryE2e, BackAfterInputGivesTheLastPoint) {
    const std::string drawn = "key s\n" + mouse_view(1);
    const auto expected = fresh(drawn, {}, "drawn");
    const std::string since[] = {
        "key z\nclick 100 100\n",
        "key i\ntype 12\n",
        "key z\nclick 100 100\nclick 200 200\nkey r\n",
        "key z\nclick 100 100\nclick 200 200\nkey c\nkey s\nafter 20000 polls back\n",
        "key g\nkey x\ntype 2\nkey enter\n",
        // Typed keys still waiting for room in the key queue go with the
        // drawing they were typed into.
        "key s\nafter 1000 polls type " + std::string(301, 'g') + "\nafter 10 polls back\n",
    };
    for (const std::string& input : since) {
        const std::string back = input.find("back") == std::string::npos ? "back\n" : "";
        const RunResult r = run_script(drawn + input + back + outputs_at("back"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(outputs("back"), expected) << input;
    }
}

// New input after going back drops the points ahead; with nowhere to go a
// `back` or `forward` is told on one line and changes nothing.
TEST_F(HistoryE2e, NewInputDropsThePointsAheadAndNowhereIsTold) {
    const auto grid = fresh("key s\nkey g\n", {}, "grid");
    const RunResult r = run_script("back\nkey s\n" + mouse_view(1) + "back\nkey g\nforward\n" +
                                   outputs_at("end") + "back\nback\nback\nforward\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(outputs("end"), grid);
    EXPECT_EQ(r.err, "egabrot: script.txt:1: nothing to go back to; back ignored\n"
                     "egabrot: script.txt:10: nothing to go forward to; forward ignored\n"
                     "egabrot: script.txt:15: nothing to go back to; back ignored\n");
}

// A session goes on from a point it went back to as a fresh run of the
// point's script goes on: the feeder's counts are the point's too, so a
// drawing stopped by poll count stops at the same sample.
TEST_F(HistoryE2e, ASessionGoesOnFromAPointAsFromAFreshRun) {
    const std::string point = "key s\n" + mouse_view(1);
    const std::string more = mouse_view(2) + "after 1 polls key s\nafter 41234 polls key t\n";
    const auto expected = fresh(point + more, {}, "fresh");
    const RunResult r = run_script(point + mouse_view(3) + mouse_view(4) + "back\nback\n" + more +
                                   outputs_at("on"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(outputs("on"), expected);
}

// Every kind of input given after going back drops the points ahead (a key,
// typed text, a press of either button); a move alone does not.
TEST_F(HistoryE2e, EachKindOfInputAfterBackDropsThePointsAhead) {
    const struct {
        const char* input;
        bool drops;
    } cases[] = {
        {"key g\n", true},        {"type 1\n", true},      {"click 10 10\n", true},
        {"rclick 10 10\n", true}, {"move 10 10\n", false},
    };
    for (const auto& c : cases) {
        const RunResult r =
            run_script(std::string("key s\nkey g\nkey s\nback\n") + c.input + "forward\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.drops
                             ? "egabrot: script.txt:6: nothing to go forward to; forward ignored\n"
                             : "")
            << c.input;
    }
}

// The snapshots are kept to 48 MiB: past it the oldest points go, and Back
// stops at the oldest one kept. A detailed screen (some 40 kB a snapshot)
// then drawings of one sample each, which leave it as it is: 1200 points
// take more than the cap, and most of them stay.
TEST_F(HistoryE2e, OldestPointsGoPastTheCap) {
    constexpr int DRAWINGS = 1200;
    const std::string script =
        "click 544 175\ntype -0.7445\nkey enter\nclick 544 189\ntype -0.7425\nkey enter\n"
        "click 544 204\ntype 0.13065\nkey enter\nclick 544 218\ntype 0.13215\nkey enter\n"
        "key i\ntype 250\nkey enter\nkey s\nkey x\ntype 1\nkey enter\nkey y\ntype 1\nkey enter\n"
        "repeat " +
        std::to_string(DRAWINGS) + " key s\nrepeat " + std::to_string(DRAWINGS) + " back\n";
    const RunResult r = run_script(script);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto refused = std::count(r.err.begin(), r.err.end(), '\n');
    EXPECT_GT(refused, 0) << "no point was forgotten";
    EXPECT_LT(refused, DRAWINGS / 2) << "points were forgotten below the cap";
}

// Back and Forward where the command loop is not waiting (a ZOOM selection
// begun as a drawing ends, before its loop settled; a selection under way,
// by mouse or keys) take no point there: each session ends on the window a
// fresh run of its record gives.
TEST_F(HistoryE2e, BackAndForwardInASelectionEndAsTheirRecordReplays) {
    const struct {
        const char* session;
        bool mouse;
    } cases[] = {
        {"key s\nafter 237210 polls click 544 301\nback\nforward\nclick 100 100\nclick 200 200\n"
         "key c\n",
         true},
        {"key s\nkey g\nkey z\nclick 100 100\nback\nback\nforward\nkey z\nclick 120 90\n"
         "click 300 250\nkey c\nkey s\n",
         true},
        {"key s\nkey z\nrepeat 5 key left\nback\nback\nforward\nkey z\nrepeat 40 key right\n"
         "key enter\nrepeat 30 key down\nkey enter\nkey c\nkey s\n",
         false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> options =
            c.mouse ? std::vector<std::string>{} : std::vector<std::string>{"--no-mouse"};
        const RunResult r = run_script(std::string(c.session) + outputs_at("end"), options);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> replay = {"--script",  "end.png", "--screenshot",
                                           "again.png", "--state", "again.json"};
        replay.insert(replay.end(), options.begin(), options.end());
        ASSERT_EQ(run(replay).status, 0) << c.session;
        EXPECT_TRUE(outputs("end") == outputs("again")) << c.session;
    }
}
