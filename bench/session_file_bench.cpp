// SPDX-License-Identifier: MIT
// What the session record adds to a screenshot, and what reopening one costs.
//
//   SessionChunk/N    session_file_chunk: a record of N lines compressed into
//                     the zTXt chunk every screenshot carries
//   SessionDecode/N   session_file_decode of a PNG holding that chunk: the
//                     chunks walked and checked, the record inflated against
//                     the cap and parsed whole
//
// The record is a hand-made session's kind of input: pointer moves, presses,
// keys and `after N polls` lines. Counters: `bytes`, the chunk's size, and
// `record_bytes`, the record's. Compare SessionChunk with Png/exact/product
// (png_bench.cpp), the rest of the same screenshot, of one run.
#include <benchmark/benchmark.h>

#include <string>

#include "host/picture/png.h"
#include "host/session/script.h"
#include "host/session/session_file.h"

namespace {

std::string record_of(int64_t lines) {
    std::string record = script_record_header(true);
    const char* cycle[] = {"move 128 97\n", "after 6 polls click\n", "key i\n", "type 100\n",
                           "key enter\n",   "move 328 247\n",        "click\n", "key s\n"};
    for (int64_t n = 0; n < lines; ++n)
        record += cycle[n % 8];
    return record;
}

// A 1x1 PNG with the record's chunk, as bytes.
std::string png_with(const std::string& record) {
    const EgaRgb black{};
    std::string png = png_start_indexed(1, 1, &black, 1);
    png_put_chunk(png, "zTXt", session_file_chunk(record).data);
    png_put_chunk(png, "IEND", "");
    return png;
}

void chunk(benchmark::State& bench) {
    const std::string record = record_of(bench.range(0));
    size_t bytes = 0;
    for (auto _ : bench) {
        const PngChunk made = session_file_chunk(record);
        bytes = made.data.size();
        benchmark::DoNotOptimize(made.data.data());
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
    bench.counters["record_bytes"] = static_cast<double>(record.size());
}

void decode(benchmark::State& bench) {
    const std::string record = record_of(bench.range(0));
    const std::string png = png_with(record);
    for (auto _ : bench) {
        const SessionFile file = session_file_decode(png);
        if (!file.ok) bench.SkipWithError(file.error.c_str());
        benchmark::DoNotOptimize(file.record.data());
    }
    bench.counters["bytes"] = static_cast<double>(png.size());
    bench.counters["record_bytes"] = static_cast<double>(record.size());
}

} // namespace

BENCHMARK(chunk)
    ->Name("SessionChunk")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(decode)
    ->Name("SessionDecode")
    ->Arg(100)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
