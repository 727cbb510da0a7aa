// SPDX-License-Identifier: MIT
// What a screenshot costs to encode, and how soon a run cut short by
// --timeout has its outputs written.
//
//   Png/exact/level9     the 640x350 screen, zlib level 9, no filters (as before)
//   Png/exact/product    the same with the product's PngEncoding
//   Png/copy4x3/level9   its 1400x1050 copy, level 9, no filters
//   Png/copy4x3/product  the copy with the product's PngEncoding
//   TimeoutOutputs       egabrot --headless in the middle of a long drawing,
//                        --timeout 0.2 with --screenshot, --screenshot-4x3 and
//                        --state: `outputs_ms` is the run's wall time past
//                        the 200 ms (start-up and the poll that sees the
//                        timeout included); the goal is below 100
//
// The screen is the default view drawn whole. Counters: `bytes`, the file's
// size. Compare the level9 and product rows of one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/explorer.h"
#include "core/render.h"
#include "host/picture/png.h"
#include "tests/support/test_host.h"

namespace {

void encode(benchmark::State& bench, PngScreen shape, PngEncoding encoding) {
    test_machine_reset();
    ExplorerState state{};
    init_explorer(state);
    render_set(state);
    std::string file, error;
    for (auto _ : bench) {
        if (!png_encode_screen(shape, {}, file, error, encoding))
            bench.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(file.data());
    }
    bench.counters["bytes"] = static_cast<double>(file.size());
}

constexpr PngEncoding LEVEL9_NO_FILTERS{9, false};

void timeout_outputs(benchmark::State& bench) {
    std::string dir = "/tmp/egabrot_png_bench_XXXXXX";
    if (!mkdtemp(dir.data())) {
        bench.SkipWithError("no folder for the outputs");
        return;
    }
    const std::string script = dir + "/long.txt";
    // Hours of drawing: 2000x2000 samples at 30000 iterations.
    std::ofstream(script) << "key x\ntype 2000\nkey enter\nkey y\ntype 2000\nkey enter\n"
                             "key i\ntype 30000\nkey enter\nkey s\n";
    const std::string command = std::string(EGABROT_BINARY) + " --headless --script " + script +
                                " --timeout 0.2 --screenshot " + dir + "/a.png --screenshot-4x3 " +
                                dir + "/b.png --state " + dir + "/s.json 2>/dev/null";
    double best = 1e9;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 124)
            bench.SkipWithError("the run did not end at its timeout");
        best = std::min(best, ms - 200);
    }
    bench.counters["outputs_ms"] = best;
    std::filesystem::remove_all(dir);
}

} // namespace

BENCHMARK_CAPTURE(encode, exact / level9, PngScreen::Exact, LEVEL9_NO_FILTERS)
    ->Name("Png/exact/level9")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, exact / product, PngScreen::Exact, PngEncoding{})
    ->Name("Png/exact/product")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, copy / level9, PngScreen::Copy4x3, LEVEL9_NO_FILTERS)
    ->Name("Png/copy4x3/level9")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, copy / product, PngScreen::Copy4x3, PngEncoding{})
    ->Name("Png/copy4x3/product")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(timeout_outputs)->Name("TimeoutOutputs")->Iterations(5)->Unit(benchmark::kMillisecond);
