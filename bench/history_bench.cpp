// SPDX-License-Identifier: MIT
// What going back costs, beside what replaying the session costs.
//
// A session of 50 views, each a zoom towards a point on the set's boundary
// (the valley between the body and its largest bulb) and drawn, is run
// through the feeder and the history as the headless host runs a script.
// BM_Replay* times the plain replay of the whole session, which is what
// going back would cost without snapshots; BM_Back* times one Back (or
// Forward) between two of its points once they are kept: the point's
// machine state inflated and put back, the feeder's counts, the record.
// The history's memory for the session is reported as historyBytes.
// BM_HistoryBackDefaultRecorded adds what the window's Back adds: the record
// file replaced by the point's record, flushed to the disk.
//
// On the 15-core machine, in one run: the 50 default views replay in 135 ms,
// a Back takes 0.07 ms (0.7 ms with the record file); at 5000 iterations the
// replay takes 0.77 s, a Back still 0.07 ms; the history holds some 400 and
// 450 kB (a snapshot deflates to some 8 kB).
//
//   egabrot_bench --benchmark_filter='History'
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/render.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/script.h"
#include "platform/host.h"
#include "tests/support/test_host.h"

namespace {

constexpr int VIEWS = 50;

// The first zoom takes a box around the valley at about (-0.75, 0.1) of the
// start-up window; each later one the middle 240 x 180 of the plot area, so
// every window stays on the boundary, each 1.67 times narrower.
std::string session(int iterations) {
    std::string script;
    if (iterations != 60) script += "key i\ntype " + std::to_string(iterations) + "\nkey enter\n";
    script += "key s\n";
    for (int k = 1; k < VIEWS; ++k) {
        script += k == 1 ? "key z\nclick 138 118\nclick 258 208\n"
                         : "key z\nclick 108 82\nclick 348 262\n";
        script += "key c\nkey s\n";
    }
    return script;
}

// The session through the feeder, as the headless host runs it, the
// history keeping its points.
void run(const std::string& script, const std::string& recordFile = {}) {
    test_machine_reset(true);
    feeder_reset();
    std::vector<ScriptCommand> commands;
    ScriptError error;
    script_parse(script, commands, error);
    for (ScriptCommand& cmd : commands)
        feeder_push(std::move(cmd));
    history_close_files();
    history_start(!recordFile.empty(), {});
    std::string failed;
    if (!recordFile.empty()) history_record_file(recordFile, failed);
    test_own_host(TestOwnHost{[] {
                                  feeder_poll();
                                  history_apply();
                              },
                              [](uint32_t polls) { feeder_count_polls(polls); },
                              [](HostWait why) {
                                  const FeederWait fed = feeder_wait(why);
                                  history_apply();
                                  if (fed == FeederWait::Empty) throw HostStop{0};
                              }});
    try {
        history_explorer_loop();
    } catch (const HostStop&) {
    }
    test_own_host({});
}

void replay(benchmark::State& state, int iterations) {
    const std::string script = session(iterations);
    for (auto _ : state)
        run(script);
    state.counters["views"] = static_cast<double>(history_place().points);
}

// One Back and one Forward between the last two points, each timed as one;
// with a record file, each also replaces the file by the point's record,
// flushed to the disk, as the window's Back does.
void back(benchmark::State& state, int iterations, const std::string& recordFile = {}) {
    run(session(iterations), recordFile);
    const size_t last = history_place().points - 1;
    bool forth = false;
    for (auto _ : state) {
        history_restore(forth ? last : last - 1);
        forth = !forth;
    }
    state.counters["views"] = static_cast<double>(last + 1);
    state.counters["historyBytes"] = static_cast<double>(history_bytes());
    history_close_files();
}

void BM_HistoryReplayDefault(benchmark::State& state) {
    replay(state, 60);
}
void BM_HistoryBackDefault(benchmark::State& state) {
    back(state, 60);
}
void BM_HistoryBackDefaultRecorded(benchmark::State& state) {
    back(state, 60, (std::filesystem::temp_directory_path() / "egabrot_bench_record.txt").string());
}
void BM_HistoryReplayDeep(benchmark::State& state) {
    replay(state, 5000);
}
void BM_HistoryBackDeep(benchmark::State& state) {
    back(state, 5000);
}

} // namespace

BENCHMARK(BM_HistoryReplayDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryBackDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryBackDefaultRecorded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HistoryReplayDeep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_HistoryBackDeep)->Unit(benchmark::kMillisecond)->UseRealTime();
