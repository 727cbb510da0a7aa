// SPDX-License-Identifier: MIT
// The portable and SSE2 kernels' speed and counts, as a plain program: built
// for wasm (with SIMD, which runs the SSE2 kernel) by emscripten and run under
// node, and built natively beside it, by bench/wasm_bench.sh, which compares
// the two.
//
// For every view of the exactness tests it prints each kernel's counts as a
// hash, next to the hash stored from the x87 evaluation; for the default and
// heavy views also the best time of a few runs of each kernel and, where long
// double is the x87 type, of the tests' scalar x87 loop. One line per view:
//   view <name> steps <steps> hash <hash> stored <hash> portable <s> x87 <s>
//        sse2hash <hash> sse2 <s>
// with 0 for a time not measured.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "core/kernels.h"
#include "tests/core/exact_cases.h"

namespace {

// The best of `runs` timings of work, in seconds.
double best_seconds(int runs, const std::function<void()>& work) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

} // namespace

int main() {
    // Cold cores run slow for their first 100 to 200 ms: half a second of
    // work first, so that neither loop is timed cold.
    const auto warm = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < warm)
        kernel_counts(views()[0], Kernel::Portable);
    for (const View& view : views()) {
        const std::vector<int16_t> counts = kernel_counts(view, Kernel::Portable);
        const int64_t steps = std::accumulate(counts.begin(), counts.end(), int64_t{0});
        const std::vector<int16_t> sse2Counts = kernel_counts(view, Kernel::Sse2);
        double portable = 0, x87 = 0, sse2 = 0;
        const bool timed =
            std::strcmp(view.name, "default") == 0 || std::strcmp(view.name, "heavy") == 0;
        if (timed) {
            const int runs = std::strcmp(view.name, "heavy") == 0 ? 4 : 12;
            portable = best_seconds(runs, [&] { kernel_counts(view, Kernel::Portable); });
            sse2 = best_seconds(runs, [&] { kernel_counts(view, Kernel::Sse2); });
            if (HAVE_X87) x87 = best_seconds(runs, [&] { reference_counts(view); });
        }
        std::printf("view %s steps %" PRId64 " hash %016" PRIx64 " stored %016" PRIx64
                    " portable %.6f x87 %.6f sse2hash %016" PRIx64 " sse2 %.6f\n",
                    view.name, steps, counts_hash(counts), stored_view_hash(view), portable, x87,
                    counts_hash(sse2Counts), sse2);
    }
    return 0;
}
