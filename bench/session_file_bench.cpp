// SPDX-License-Identifier: MIT
// What the session record adds to a screenshot, and what reopening one costs.
//
//   SessionChunk/N    session_file_chunk: a record of N lines compressed into
//                     the zTXt chunk every screenshot carries
//   SessionDecode/N   session_file_decode of a PNG holding that chunk: the
//                     chunks walked and checked, the record inflated against
//                     the cap and parsed whole
//   ScreenPng         the 640x350 screen encoded as the product writes it, the
//                     rest of the same screenshot, for scale
//
// The record is a hand-made session's kind of input: pointer moves, presses,
// keys and `after N polls` lines. Counters: `bytes`, the chunk's size, and
// `record_bytes`, the record's. Compare SessionChunk with ScreenPng of one run.
#include <benchmark/benchmark.h>

#include <string>
#include <zlib.h>

#include "core/explorer.h"
#include "core/render.h"
#include "host/common/png.h"
#include "host/common/script.h"
#include "host/common/session_file.h"
#include "tests/support/test_host.h"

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
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto put = [&png](const std::string& type, const std::string& data) {
        png_put_u32(png, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        png += body;
        png_put_u32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size()))));
    };
    std::string header;
    png_put_u32(header, 1);
    png_put_u32(header, 1);
    header += std::string("\x08\x03\0\0\0", 5);
    put("IHDR", header);
    put("PLTE", std::string(3, '\0'));
    put("zTXt", session_file_chunk(record).data);
    put("IEND", "");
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

void screen_png(benchmark::State& bench) {
    test_machine_reset();
    ExplorerState state{};
    init_explorer(state);
    render_set(state);
    std::string file, error;
    for (auto _ : bench) {
        if (!png_encode_screen(PngScreen::Exact, {}, file, error))
            bench.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(file.data());
    }
    bench.counters["bytes"] = static_cast<double>(file.size());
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
BENCHMARK(screen_png)->Name("ScreenPng")->Unit(benchmark::kMillisecond);
