// SPDX-License-Identifier: MIT
// What a long script costs in memory, read as the headless host reads it:
// parsed line by line straight into the feeder, the file's text alongside.
//
//   ScriptMemory/key_lines   a 64 MiB file of `key 1` lines
//   ScriptMemory/type_line   one `type` line of 60 MB
//
// Each reports `peak_per_byte`, the most heap held at once (the text
// included) over the script's size, and `commands`. The heap is counted by
// this binary's own operator new and delete, which only add and subtract
// sizes, so the drawing's benchmarks beside these pay next to nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "host/session/feeder.h"
#include "host/session/script.h"

namespace {

std::atomic<size_t> heapBytes{0};
std::atomic<size_t> heapPeak{0};

void* counted(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const size_t now = heapBytes += malloc_usable_size(p);
    size_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    heapBytes -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(size_t size) {
    return counted(size);
}
void* operator new[](size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
    uncounted(p);
}

static void script_memory(benchmark::State& state, const std::string& line, size_t bytes) {
    size_t peak = 0, size = 0, commands = 0;
    for (auto _ : state) {
        std::string text;
        text.reserve(bytes);
        while (text.size() + line.size() <= bytes)
            text += line;
        size = text.size();
        heapPeak = heapBytes.load();
        const size_t before = heapBytes;
        feeder_reset();
        commands = 0;
        ScriptError error;
        const bool ok = script_parse_each(
            text,
            [&commands](ScriptCommand&& cmd) {
                feeder_push(std::move(cmd));
                ++commands;
            },
            error);
        if (!ok) state.SkipWithError(script_error_text(error).c_str());
        peak = heapPeak - before + size; // the text was made before the count began
        feeder_reset();
    }
    state.counters["peak_per_byte"] = static_cast<double>(peak) / static_cast<double>(size);
    state.counters["commands"] = static_cast<double>(commands);
}

static void BM_ScriptMemoryKeyLines(benchmark::State& state) {
    script_memory(state, "key 1\n", size_t{64} << 20);
}
BENCHMARK(BM_ScriptMemoryKeyLines)
    ->Name("ScriptMemory/key_lines")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

static void BM_ScriptMemoryTypeLine(benchmark::State& state) {
    script_memory(state, "type " + std::string(60000000, 'a') + "\n", 60000006);
}
BENCHMARK(BM_ScriptMemoryTypeLine)
    ->Name("ScriptMemory/type_line")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
