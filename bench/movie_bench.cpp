// SPDX-License-Identifier: MIT
// What a movie costs: the default view painted at the 486DX2-66's pace,
// 10 frames a second (about 120 frames), taken and written.
//
//   Movie/screen   the 640x350 movie   (goal: at most 2 MB, at most 2 s)
//   Movie/square   its 1400x1050 copy
//
// Each run draws the view with a look at the movie's clock at every poll,
// then writes the file; the time is the whole of it, the drawing included.
// Counters: `bytes` (the file's size) and `frames`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/explorer.h"
#include "core/render.h"
#include "host/pace/period_machines.h"
#include "host/picture/movie.h"
#include "tests/support/test_host.h"

namespace {

void movie_of_default_view(benchmark::State& bench, bool square) {
    const std::string file = "/tmp/egabrot_movie_bench_" + std::to_string(getpid()) + ".png";
    ExplorerState state{};
    size_t frames = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        test_machine_reset();
        init_explorer(state);
        bench.ResumeTiming();
        movie_start(period_find("486dx2-66"), 10, !square, square);
        test_every_poll(movie_look);
        render_set(state);
        test_every_poll(nullptr);
        std::string error;
        if (!movie_write(file, square, {}, error)) bench.SkipWithError(error.c_str());
        frames = movie_stats().frames;
        movie_stop();
    }
    struct stat info {};
    if (stat(file.c_str(), &info) == 0) bench.counters["bytes"] = static_cast<double>(info.st_size);
    bench.counters["frames"] = static_cast<double>(frames);
    std::remove(file.c_str());
}

void BM_MovieScreen(benchmark::State& bench) {
    movie_of_default_view(bench, false);
}
void BM_MovieSquare(benchmark::State& bench) {
    movie_of_default_view(bench, true);
}

} // namespace

BENCHMARK(BM_MovieScreen)->Name("Movie/screen")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovieSquare)->Name("Movie/square")->Unit(benchmark::kMillisecond)->UseRealTime();
