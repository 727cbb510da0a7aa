// The renderer's cost, with and without the poll after every sample.
//
// Each view runs twice: render_set (captions and two polls per sample, the
// press count and the key status) and render_set_unpolled (the same sample
// loops alone). The difference is what polling costs; it should stay within
// a few per cent of a run. The polls go to the unit tests' host, whose
// host_poll is a counter and a check, as a real host's is on this path.
#include <benchmark/benchmark.h>

#include "core/explorer.h"
#include "core/render.h"
#include "tests/support/test_host.h"

namespace {

// The start-up view: 398 x 298 samples, 60 iterations.
constexpr ViewWindow DEFAULT_VIEW = {-2.2, 1.2, -1.7, 1.7};
// A small window on the set's boundary in the valley between the main
// cardioid and the period-2 bulb: most samples take hundreds of steps.
constexpr ViewWindow HEAVY_VIEW = {-0.7445, -0.7425, 0.130650, 0.132150};
constexpr int64_t SAMPLES = 398 * 298;

ExplorerState prepare(ViewWindow window, int16_t iterations) {
    test_machine_reset();
    ExplorerState state{};
    init_explorer(state);
    state.current = window;
    state.params.iterations = iterations;
    return state;
}

template <bool Polled>
void run_view(benchmark::State& bench, ViewWindow window, int16_t iterations) {
    ExplorerState state = prepare(window, iterations);
    for (auto _ : bench) {
        if constexpr (Polled)
            render_set(state);
        else
            render_set_unpolled(state);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * SAMPLES);
}

void BM_DefaultView(benchmark::State& bench) {
    run_view<true>(bench, DEFAULT_VIEW, 60);
}
void BM_DefaultViewUnpolled(benchmark::State& bench) {
    run_view<false>(bench, DEFAULT_VIEW, 60);
}
void BM_HeavyView(benchmark::State& bench) {
    run_view<true>(bench, HEAVY_VIEW, 1000);
}
void BM_HeavyViewUnpolled(benchmark::State& bench) {
    run_view<false>(bench, HEAVY_VIEW, 1000);
}

} // namespace

BENCHMARK(BM_DefaultView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultViewUnpolled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeavyView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeavyViewUnpolled)->Unit(benchmark::kMillisecond);
