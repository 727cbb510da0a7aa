// SPDX-License-Identifier: MIT
// The drawing's speed, side by side with a plain scalar x87 loop.
//
// For each view (the start-up view, a heavy one on the boundary in the valley
// between the main cardioid and the period-2 bulb, and a deep one with 5000
// iterations) the first benchmark is the scalar x87 loop: every sample's
// count in long double, one sample at a time, as the drawing was defined.
// Every later benchmark of that view reports `x87_ratio`, that loop's time
// over its own, so the figures of one run compare on one machine:
//   Kernel/steady/<kernel>      a kernel's steady cost a lane-step: samples
//                               that never escape, so that none ends early
//   Kernel/<view>/<kernel>      a kernel alone over every sample, one thread;
//                               ends_share, the part of its time beyond its
//                               lane-steps at the steady cost (sample ends,
//                               the exact routines, idle lanes at the end)
//   RenderSet/<view>/<threads>  render_set with its polls, the best kernel
//   Unpolled/<view>/all         the same loops without polls, all threads
// The portable kernel's benchmark also reports `fallback`, the share of steps
// the exact routines made. DrawingLoop measures what render_set costs per
// sample besides the counts: the two polls and the pixel write, with the
// host's poll credit (credit:1, as every host grants it) and without it.
// After the last benchmark a table gives each goal's ratio to the x87 loop
// from the best time each benchmark had in this run (run with
// --benchmark_repetitions=N to take the best of N).
//
// Cold cores run slow for their first 100 to 200 ms, so WarmUp keeps every
// core busy for half a second first. Other processes on the machine share
// its cores: run the benchmarks on an idle machine for figures to quote.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/exact.h"
#include "core/explorer.h"
#include "core/kernels.h"
#include "core/render.h"
#include "platform/poll_credit.h"
#include "tests/core/exact_cases.h"
#include "tests/support/test_host.h"

namespace {

struct BenchView {
    const char* name;
    ViewWindow window;
    int16_t numX, numY, iterations;
};
const BenchView VIEWS[] = {
    {"default", {-2.2, 1.2, -1.7, 1.7}, 400, 300, 60},
    {"heavy", {-0.7445, -0.7425, 0.130650, 0.132150}, 400, 300, 1000},
    {"deep", {-0.74369, -0.74359, 0.13178, 0.131855}, 160, 120, 5000},
};
constexpr float BOUND = 1.0e15f;
// DrawingLoop's grid: 400 x 300 less the border rows and columns.
constexpr double DRAWING_LOOP_SAMPLES = 398.0 * 298.0;
// The goal for the drawing loop with its polls, per sample.
constexpr double DRAWING_LOOP_MOST_NS = 10.0;

// Seconds per run of the x87 loop, by view, measured first in the same run.
std::map<std::string, double> x87Seconds;
void report_ratio(benchmark::State& bench, const BenchView& view) {
    const auto found = x87Seconds.find(view.name);
    if (found == x87Seconds.end() || bench.iterations() == 0) return;
    bench.counters["x87_ratio"] = benchmark::Counter(
        found->second * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
}

struct Samples {
    std::vector<float> re, im;
};
Samples samples(const BenchView& view) {
    const ViewWindow& w = view.window;
    const float stepX = exact_plane_step(w.xMax, w.xMin, view.numX);
    const float stepY = exact_plane_step(w.yMax, w.yMin, view.numY);
    Samples s;
    for (int i = 1; i < view.numY - 1; ++i)
        for (int j = 1; j < view.numX - 1; ++j) {
            s.re.push_back(exact_sum_float(j * double{stepX}, static_cast<float>(w.xMin)));
            s.im.push_back(exact_sum_float(i * double{stepY}, static_cast<float>(w.yMin)));
        }
    return s;
}

// The power of two at the bottom of d's binade.
double binade(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits &= 0x7FF0000000000000;
    std::memcpy(&d, &bits, sizeof bits);
    return d;
}

// The share of steps whose fast test or escape test leave the fast path, by
// the kernels' tests.
double fallback_share(const BenchView& view) {
    const Samples s = samples(view);
    const double threshold = escape_threshold(BOUND);
    const double below = exact_below(threshold);
    uint64_t steps = 0, slow = 0;
    for (size_t n = 0; n < s.re.size(); ++n) {
        const double cRe = s.re[n], cIm = s.im[n];
        float zRe = 0, zIm = 0;
        for (int k = 1; k <= view.iterations; ++k) {
            const double t = double{zRe} * zRe - double{zIm} * zIm;
            const double y = t + cRe, yi = double{zRe} * zIm * 2.0 + cIm;
            const double f = static_cast<float>(y), fi = static_cast<float>(yi);
            const double reGap =
                std::fabs(y - f) + (std::fabs(t) * 0x1p-48 + std::fabs(cRe) * 0x1p-49);
            const double reHalf = std::max(binade(y) * 0x1p-24, 0x1p-1022);
            const double imHalf = std::max(binade(yi) * (0x1p-24 - 0x1p-48), 0x1p-1022);
            const bool held = reGap < reHalf && std::fabs(yi - fi) < imHalf;
            exact_step(zRe, zIm, s.re[n], s.im[n]);
            const double m = double{zRe} * zRe + double{zIm} * zIm;
            ++steps;
            slow += !held || (m >= below && m <= threshold);
            if (exact_modulus(zRe, zIm) >= threshold) break;
        }
    }
    return static_cast<double>(slow) / static_cast<double>(steps);
}

ExplorerState prepare(const BenchView& view) {
    test_machine_reset();
    ExplorerState state{};
    init_explorer(state);
    state.current = view.window;
    state.params = {view.numX, view.numY, view.iterations};
    return state;
}

void BM_WarmUp(benchmark::State& bench) {
    for (auto _ : bench) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        ExplorerState state = prepare(VIEWS[1]);
        render_set_threads(0);
        while (std::chrono::steady_clock::now() < end)
            render_set_unpolled(state);
    }
}

// The scalar x87 loop (the tests' reference): what the drawing computed
// before the exact kernels.
void BM_X87(benchmark::State& bench, const BenchView* view) {
    const View reference{view->name, view->window, view->numX, view->numY, view->iterations};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        std::vector<int16_t> counts = reference_counts(reference);
        benchmark::DoNotOptimize(counts.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double seconds = spent.count() / static_cast<double>(bench.iterations());
    const auto found = x87Seconds.find(view->name);
    if (found == x87Seconds.end() || seconds < found->second) x87Seconds[view->name] = seconds;
}

// Seconds a lane-step of each kernel in its steady state, from Kernel/steady.
std::map<Kernel, double> steadySeconds;
void BM_KernelSteady(benchmark::State& bench, Kernel kernel) {
    if (!kernel_available(kernel)) {
        bench.SkipWithError("not on this processor");
        return;
    }
    // 240 points of the main cardioid (every kernel's lanes divide 240), run
    // to 20000 steps: 240 sample ends in 4.8 million lane-steps.
    constexpr int SAMPLES = 240;
    constexpr int16_t STEPS = 20000;
    std::vector<float> re, im;
    for (int n = 0; n < SAMPLES; ++n) {
        re.push_back(-0.2f + 1e-3f * static_cast<float>(n % 16));
        im.push_back(0.2f + 1e-3f * static_cast<float>(n / 16));
    }
    std::vector<int16_t> counts(SAMPLES);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        kernel_escape_counts(kernel, re.data(), im.data(), SAMPLES, STEPS, escape_threshold(BOUND),
                             counts.data());
        benchmark::DoNotOptimize(counts.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double perStep = spent.count() / static_cast<double>(bench.iterations()) /
                           (static_cast<double>(SAMPLES) * STEPS);
    bench.counters["ns_lane_step"] = perStep * 1e9;
    const auto found = steadySeconds.find(kernel);
    if (found == steadySeconds.end() || perStep < found->second) steadySeconds[kernel] = perStep;
}

void BM_Kernel(benchmark::State& bench, const BenchView* view, Kernel kernel) {
    if (!kernel_available(kernel)) {
        bench.SkipWithError("not on this processor");
        return;
    }
    const Samples s = samples(*view);
    std::vector<int16_t> counts(s.re.size());
    const double threshold = escape_threshold(BOUND);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        kernel_escape_counts(kernel, s.re.data(), s.im.data(), static_cast<int>(s.re.size()),
                             view->iterations, threshold, counts.data());
        benchmark::DoNotOptimize(counts.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    report_ratio(bench, *view);
    const auto steady = steadySeconds.find(kernel);
    if (steady != steadySeconds.end() && bench.iterations() > 0) {
        double laneSteps = 0;
        for (int16_t count : counts)
            laneSteps += count;
        const double seconds = spent.count() / static_cast<double>(bench.iterations());
        bench.counters["ends_share"] = 1.0 - steady->second * laneSteps / seconds;
    }
    if (kernel == Kernel::Portable) bench.counters["fallback"] = fallback_share(*view);
}

template <bool Polled> void BM_Render(benchmark::State& bench, const BenchView* view) {
    ExplorerState state = prepare(*view);
    render_set_threads(static_cast<int>(bench.range(0)));
    render_set_kernel(kernel_default());
    for (auto _ : bench) {
        if constexpr (Polled)
            render_set(state);
        else
            render_set_unpolled(state);
        benchmark::ClobberMemory();
    }
    report_ratio(bench, *view);
    render_set_threads(0);
}

// A window far outside the set, every count a step or two, drawn with all
// threads: the workers take the counts, and what is timed is the drawing
// loop itself, per sample (polled: two polls and a pixel write; credit: the
// test host grants its poll credit, or none).
void BM_DrawingLoop(benchmark::State& bench) {
    BenchView far = {"far", {100.0, 200.0, 100.0, 200.0}, 400, 300, 60};
    ExplorerState state = prepare(far);
    testHost.creditMost = bench.range(1) != 0 ? POLL_CREDIT_DEFAULT_MOST : 0;
    render_set_threads(0);
    const bool polled = bench.range(0) != 0;
    for (auto _ : bench) {
        if (polled)
            render_set(state);
        else
            render_set_unpolled(state);
        benchmark::ClobberMemory();
    }
    bench.counters["per_sample"] =
        benchmark::Counter(DRAWING_LOOP_SAMPLES * static_cast<double>(bench.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    render_set_threads(0);
}

// The console reporter, and after the last benchmark one line per goal: the
// ratio to the view's x87 loop, from the best time each benchmark had in this
// run (with --benchmark_repetitions=N, the best of N; aggregates alone give
// the reporter no single runs, so no table).
class GoalsReporter : public benchmark::ConsoleReporter {
  public:
    GoalsReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            const auto found = best_.find(name);
            if (found == best_.end() || seconds < found->second) best_[name] = seconds;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string all = std::to_string(std::thread::hardware_concurrency());
        struct Goal {
            std::string what, benchmark, view;
            double least; // 0: no goal, shown for comparison
        };
        const Goal goals[] = {
            {"heavy, 1 thread, kernel " + std::string(kernel_name(kernel_best())),
             std::string("Kernel/heavy/") + kernel_name(kernel_best()), "heavy", 10.0},
            {"heavy, 1 thread, kernel portable", "Kernel/heavy/portable", "heavy", 1.8},
            {"heavy, " + all + " threads, render_set", "RenderSet/heavy/" + all, "heavy", 50.0},
            {"heavy, " + all + " threads, no polls", "Unpolled/heavy/" + all, "heavy", 50.0},
            {"default, " + all + " threads, render_set", "RenderSet/default/" + all, "default",
             20.0},
            {"default, 8 threads, render_set", "RenderSet/default/8", "default", 0.0},
            {"deep, 1 thread, kernel " + std::string(kernel_name(kernel_best())),
             std::string("Kernel/deep/") + kernel_name(kernel_best()), "deep", 0.0},
            {"deep, " + all + " threads, render_set", "RenderSet/deep/" + all, "deep", 0.0},
        };
        std::FILE* out = stdout;
        std::fprintf(out, "\n%-40s %9s %7s\n", "goal: ratio to the x87 loop", "ratio", "least");
        for (const Goal& goal : goals) {
            const auto x87 = best_.find("X87/" + goal.view);
            const auto mine = best_.find(goal.benchmark);
            if (x87 == best_.end() || mine == best_.end()) continue;
            const double ratio = x87->second / mine->second;
            if (goal.least <= 0) {
                std::fprintf(out, "%-40s %8.2fx\n", goal.what.c_str(), ratio);
                continue;
            }
            std::fprintf(out, "%-40s %8.2fx %6.1fx  %s\n", goal.what.c_str(), ratio, goal.least,
                         ratio >= goal.least ? "holds" : "MISSED");
        }
        const auto polled = best_.find("DrawingLoop/polled:1/credit:1");
        const auto uncredited = best_.find("DrawingLoop/polled:1/credit:0");
        const auto unpolled = best_.find("DrawingLoop/polled:0/credit:0");
        if (polled != best_.end() && unpolled != best_.end()) {
            const double ns = polled->second / DRAWING_LOOP_SAMPLES * 1e9;
            std::fprintf(out,
                         "drawing loop per sample: %.1f ns with polls (at most %.0f: %s), %.1f ns "
                         "without\n",
                         ns, DRAWING_LOOP_MOST_NS, ns <= DRAWING_LOOP_MOST_NS ? "holds" : "MISSED",
                         unpolled->second / DRAWING_LOOP_SAMPLES * 1e9);
            if (uncredited != best_.end())
                std::fprintf(out, "drawing loop per sample without the poll credit: %.1f ns\n",
                             uncredited->second / DRAWING_LOOP_SAMPLES * 1e9);
        }
    }

  private:
    std::map<std::string, double> best_;
};

int register_all() {
    benchmark::RegisterBenchmark("WarmUp", BM_WarmUp)->Iterations(1)->Unit(benchmark::kMillisecond);
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (Kernel kernel : KERNELS)
        benchmark::RegisterBenchmark((std::string("Kernel/steady/") + kernel_name(kernel)).c_str(),
                                     BM_KernelSteady, kernel)
            ->Unit(benchmark::kMillisecond);
    for (const BenchView& view : VIEWS) {
        const std::string name = view.name;
        benchmark::RegisterBenchmark(("X87/" + name).c_str(), BM_X87, &view)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        for (Kernel kernel : KERNELS)
            benchmark::RegisterBenchmark(("Kernel/" + name + "/" + kernel_name(kernel)).c_str(),
                                         BM_Kernel, &view, kernel)
                ->Unit(benchmark::kMillisecond);
        auto* render =
            benchmark::RegisterBenchmark(("RenderSet/" + name).c_str(), BM_Render<true>, &view);
        render->Unit(benchmark::kMillisecond)->UseRealTime();
        for (int threads : {1, 2, 4, 8})
            if (threads < all) render->Arg(threads);
        render->Arg(all);
        benchmark::RegisterBenchmark(("Unpolled/" + name).c_str(), BM_Render<false>, &view)
            ->Arg(all)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("DrawingLoop", BM_DrawingLoop)
        ->ArgNames({"polled", "credit"})
        ->Args({1, 1})
        ->Args({1, 0})
        ->Args({0, 0})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return 0;
}
[[maybe_unused]] const int registered = register_all();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
