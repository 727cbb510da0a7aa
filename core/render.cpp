// SPDX-License-Identifier: MIT
#include "core/render.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/chunk.h"
#include "core/exact.h"
#include "core/kernels.h"
#include "mouse/mouse.h"
#include "panel/screen.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/poll_credit.h"

#include <pthread.h>

constexpr int16_t FIRST_SET_COLOUR = 9; // colours 9..15 cycle with period 7
constexpr int16_t COLOUR_CYCLE = 7;

// The samples of a drawing are cut into chunks, each a run of one row, in
// the drawing's order. A chunk holds at most CHUNK_SAMPLES samples and about
// CHUNK_STEPS iteration steps at the worst, so that a stopped drawing waits
// for no worker longer than a millisecond or so, and a chunk still carries
// enough work to pay for claiming it.
constexpr int CHUNK_MIN_SAMPLES = 16;
constexpr int CHUNK_STEPS = 1 << 18;
// Workers run at most this many chunks ahead of the drawing loop: the counts
// waiting to be drawn take RING_SLOTS x 4 kB, whatever numX and numY are.
constexpr int RING_SLOTS = 512;
constexpr int MAX_WORKERS = 255;
// A build without threads (emscripten without -pthread) draws on one thread:
// there, creating a std::thread would fail at run time.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAVE_THREADS = false;
#else
constexpr bool HAVE_THREADS = true;
#endif

namespace {

using Job = ChunkJob;

struct Slot {
    std::atomic<int64_t> ready{-1}; // the chunk whose counts are here, -1 none
    int16_t counts[CHUNK_SAMPLES];
};

// Worker threads and the ring of chunks computed ahead. Chunks are claimed in
// order under the lock (nextChunk), by the workers or by the drawing loop when
// it finds its next chunk unclaimed; a worker may claim only while the chunk
// lies within RING_SLOTS of the drawing loop (consumed). Between drawings the
// workers sleep on `work`.
struct Pool {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable idle;
    std::vector<std::thread> threads;
    std::unique_ptr<Slot[]> ring;
    int ringSize = 0;
    Job job{};
    bool active = false;
    bool quit = false;
    int64_t nextChunk = 0;
    int64_t consumed = 0;
    int busy = 0;    // workers computing a chunk
    int waiting = 0; // workers asleep for want of room in the ring

    ~Pool() { stop_workers(); }
    void stop_workers();
    void start_workers(int count);
    void worker();
};

Pool pool;
uint64_t drawingsEnded = 0;
std::atomic<int64_t> chunksComputed{0};
#if EGABROT_HOST_CHUNKS
bool hostChunks = false; // the host computes the chunks after the first (chunk.h)
#endif
int threadsWanted = 0; // 0: one per processor
Kernel kernelInUse = kernel_default();

} // namespace

RenderProgress renderProgress;

// One chunk's counts, counted for the tests (render_chunks_computed).
static void compute_chunk(const Job& job, int64_t chunk, int16_t* counts) {
    chunk_counts(job, chunk, counts);
    chunksComputed.fetch_add(1, std::memory_order_relaxed);
}

void Pool::worker() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        if (quit) return;
        if (!active || nextChunk >= job.chunks) {
            work.wait(hold);
            continue;
        }
        if (nextChunk >= consumed + ringSize) {
            // Sleep until half the ring is free, not at every chunk drawn.
            ++waiting;
            work.wait(hold);
            --waiting;
            continue;
        }
        const int64_t chunk = nextChunk++;
        const Job mine = job;
        ++busy;
        hold.unlock();
        Slot& slot = ring[chunk % ringSize];
        compute_chunk(mine, chunk, slot.counts);
        slot.ready.store(chunk, std::memory_order_release);
        hold.lock();
        if (--busy == 0) idle.notify_all();
    }
}

void Pool::stop_workers() {
    {
        std::lock_guard<std::mutex> hold(lock);
        quit = true;
    }
    work.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    quit = false;
}

void Pool::start_workers(int count) {
    ringSize = count > 0 ? RING_SLOTS : 1;
    ring = std::make_unique<Slot[]>(ringSize);
    if (count == 0) return;
        // The workers take no signal: a signal for the process (a host's timer,
        // SIGTERM) must reach the explorer's thread, where it interrupts what
        // that thread is blocked in. They start with every signal blocked.
        // (Windows has no signal mask: its handlers run on a thread of their own.)
#ifndef _WIN32
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
#endif
    for (int n = 0; n < count; ++n) {
        try {
            threads.emplace_back([this] { worker(); });
        } catch (const std::system_error&) {
            break; // fewer workers: the drawing loop computes what they leave
        }
    }
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

void render_set_threads(int threads) {
    threadsWanted = std::max(threads, 0);
}

int64_t render_chunks_computed() {
    return chunksComputed.load(std::memory_order_relaxed);
}

int64_t render_chunks_planned() {
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.job.chunks;
}

bool render_job_active() {
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.active;
}

int render_workers() {
    return static_cast<int>(pool.threads.size());
}

void render_set_kernel(Kernel kernel) {
    kernelInUse = kernel_available(kernel) ? kernel : Kernel::Portable;
}

// Starts a drawing's job in the pool; ends it whichever way the drawing loop
// leaves (done, stopped, or a host unwinding through a poll), waiting for the
// workers to finish the chunks they hold.
namespace {
struct JobScope {
    explicit JobScope(const Job& job) {
        int threads = threadsWanted;
        if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
        const int workers = HAVE_THREADS ? std::clamp(threads - 1, 0, MAX_WORKERS) : 0;
        if (pool.ring == nullptr || static_cast<int>(pool.threads.size()) != workers) {
            pool.stop_workers();
            pool.start_workers(workers);
        }
        for (int n = 0; n < pool.ringSize; ++n)
            pool.ring[n].ready.store(-1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.job = job;
            // The drawing loop needs the first chunk at once, before any
            // worker is awake: it is the loop's own.
            pool.nextChunk = 1;
            pool.consumed = 0;
            pool.active = true;
        }
        pool.work.notify_all();
#if EGABROT_HOST_CHUNKS
        hostChunks = job.chunks > 1 && host_chunks_begin(job);
        hostBegun = hostChunks;
#endif
    }
    ~JobScope() {
#if EGABROT_HOST_CHUNKS
        hostChunks = false;
        if (hostBegun) host_chunks_end();
#endif
        std::unique_lock<std::mutex> hold(pool.lock);
        pool.active = false;
        pool.idle.wait(hold, [] { return pool.busy == 0; });
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
#if EGABROT_HOST_CHUNKS
    bool hostBegun = false;
#endif

    // The counts of the chunk the drawing loop needs next.
    const int16_t* take(int64_t chunk) {
        Slot& slot = pool.ring[chunk % pool.ringSize];
        if (chunk == 0) {
            compute_chunk(pool.job, chunk, slot.counts);
            return slot.counts;
        }
#if EGABROT_HOST_CHUNKS
        // No threads here: what the host does not give, the loop computes.
        if (hostChunks) {
            const HostChunk given = host_chunk_take(chunk, slot.counts);
            if (given == HostChunk::Given) return slot.counts;
            if (given == HostChunk::Lost) hostChunks = false;
        }
        compute_chunk(pool.job, chunk, slot.counts);
        return slot.counts;
#endif
        if (slot.ready.load(std::memory_order_acquire) == chunk) return slot.counts;
        bool mine = false;
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            if (pool.nextChunk == chunk) {
                ++pool.nextChunk;
                mine = true;
            }
        }
        if (mine) {
            compute_chunk(pool.job, chunk, slot.counts);
            return slot.counts;
        }
        // A worker has it: meanwhile compute a chunk further on, if one is
        // free and the ring has room, rather than wait idle.
        while (slot.ready.load(std::memory_order_acquire) != chunk) {
            int64_t ahead = -1;
            {
                std::lock_guard<std::mutex> hold(pool.lock);
                if (pool.nextChunk < pool.job.chunks &&
                    pool.nextChunk < pool.consumed + pool.ringSize)
                    ahead = pool.nextChunk++;
            }
            if (ahead < 0) {
                std::this_thread::yield();
                continue;
            }
            Slot& other = pool.ring[ahead % pool.ringSize];
            compute_chunk(pool.job, ahead, other.counts);
            other.ready.store(ahead, std::memory_order_release);
        }
        return slot.counts;
    }
    // The chunk is drawn: its slot may take a chunk further ahead.
    static void done(int64_t chunk) {
#if EGABROT_HOST_CHUNKS
        if (hostChunks) host_chunk_done(chunk);
#endif
        bool wake = false;
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            pool.consumed = chunk + 1;
            wake = pool.waiting > 0 && pool.nextChunk < pool.consumed + pool.ringSize / 2;
        }
        if (wake) pool.work.notify_all();
    }
};
} // namespace

int16_t escape_count(float sampleRe, float sampleIm, int16_t iterations, float escapeBound) {
    int16_t count = 0;
    kernel_portable(&sampleRe, &sampleIm, 1, iterations, escape_threshold(escapeBound), &count);
    return count;
}

// True when the run must stop: a press with the pointer now on STOP, or t/T.
// A press elsewhere is consumed; any other key byte is dropped.
static bool poll_stop_now(ExplorerState& state) {
    const ScreenRect& stop = STOP_BUTTON.cell;
    if (mouse_presses(MOUSE_LEFT_BUTTON) != 0 && mouse_hit(1, stop.x1, stop.y1, stop.x2, stop.y2))
        return true;
    if (con_key_ready()) {
        state.lastKey = static_cast<uint8_t>(con_get_key());
        if (state.lastKey == 't' || state.lastKey == 'T') return true;
    }
    return false;
}

// The drawing loop's hold on the host's poll credit: claimed after each real
// poll (only a host call can change it, and the loop makes none in between),
// so it stays in a register. The polls counted off it are reported before
// the next real poll, and when the drawing ends however it ends, so the
// host's count never falls behind at any of its calls. What is left of the
// credit then is dropped: the next poll is made.
namespace {
struct PollHold {
    uint32_t credit = 0;
    uint32_t skipped = 0;
    void report() {
        if (skipped == 0) return;
        host_polls_skipped(skipped);
        skipped = 0;
    }
    ~PollHold() { report(); }
};
} // namespace

// The poll after a sample: poll_stop_now, or, where the credit covers the
// sample's polls (the key status, and with a mouse the press count too),
// those polls counted off it: nothing waits and nothing can come in them.
static bool poll_stop(ExplorerState& state, uint32_t samplePolls, PollHold& hold) {
    if (hold.credit >= samplePolls) {
        hold.credit -= samplePolls;
        hold.skipped += samplePolls;
        return false;
    }
    hold.report();
    const bool stopped = poll_stop_now(state);
    hold.credit = poll_credit_claim();
    return stopped;
}

// One row's samples [j, last) of a chunk, or as many of them as the hold's
// credit covers the polls of, drawn with no call to the host: returns the
// first sample not drawn (whose poll must be made), or last. Kept out of
// render_samples so that a host that unwinds the explorer at a poll (the
// web page's Asyncify instruments every function on the way to one) leaves
// this loop as the compiler made it. Nothing here calls out, so the credit,
// the progress counts and the colour are written back once, and a byte's
// four planes are gathered in a word (EgaRowRun) before they are stored:
// the writes gfx_set_color and gfx_set_pixel would make, at a few cycles a
// sample.
template <bool Poll>
[[gnu::noinline]] static int draw_covered(const int16_t* counts, int first, int j, int last,
                                          int16_t iterations, int16_t pixelStepX, int16_t pixelY,
                                          uint32_t samplePolls, PollHold& hold) {
    int end = last;
    if constexpr (Poll) {
        // The samples whose polls the credit covers.
        const uint32_t covered = hold.credit / samplePolls;
        if (covered < static_cast<uint32_t>(last - j)) end = j + static_cast<int>(covered);
        const uint32_t polls = static_cast<uint32_t>(end - j) * samplePolls;
        hold.credit -= polls;
        hold.skipped += polls;
    }
    // Each colour's fill, by escape count mod 7.
    static constexpr uint32_t FILLS[COLOUR_CYCLE] = {
        EgaRowRun::spread(9),  EgaRowRun::spread(10), EgaRowRun::spread(11), EgaRowRun::spread(12),
        EgaRowRun::spread(13), EgaRowRun::spread(14), EgaRowRun::spread(15)};
    const int originX = gfx.originX;
    const int drawn = iterations - 2;
    int64_t steps = 0, pixels = 0;
    int lastCount = -1; // the count of the last pixel set
    {
        EgaRowRun run(pixelY + gfx.originY);
        for (int k = j; k < end; ++k) {
            const int escapeCount = counts[k - first];
            steps += escapeCount;
            if (escapeCount <= drawn) {
                const int16_t x = static_cast<int16_t>(k * pixelStepX + RENDER_ORIGIN_X);
                run.put(x + originX, FILLS[escapeCount % COLOUR_CYCLE]);
                lastCount = escapeCount;
                ++pixels;
            }
        }
    }
    if (lastCount >= 0)
        gfx_set_color(static_cast<int16_t>(lastCount % COLOUR_CYCLE + FIRST_SET_COLOUR));
    if constexpr (Poll) {
        renderProgress.total.samples += end - j;
        renderProgress.total.steps += steps;
        renderProgress.total.pixels += pixels;
    }
    return end;
}

// The sample loops, with or without the poll after each sample. Escape counts
// come from the pool, in the loops' own order; the polls and pixel writes are
// made here, one sample at a time, as if each count had just been computed.
template <bool Poll> static void render_samples(ExplorerState& state) {
    const ViewWindow& window = state.current;
    const int numX = state.params.numX;
    const int numY = state.params.numY;
    const int16_t iterations = state.params.iterations;

    Job job{};
    job.numX = numX;
    job.iterations = iterations;
    job.threshold = escape_threshold(state.escapeBound);
    job.baseRe = static_cast<float>(window.xMin);
    job.baseIm = static_cast<float>(window.yMin);
    // A zero count has no step; 0 keeps every sample of that axis at its base
    // (no column is sampled then anyway, and rows only count).
    job.planeStepX = numX == 0 ? 0.0f : exact_plane_step(window.xMax, window.xMin, numX);
    job.planeStepY = numY == 0 ? 0.0f : exact_plane_step(window.yMax, window.yMin, numY);
    const int16_t pixelStepX = numX == 0 ? 0 : static_cast<int16_t>(RENDER_SPAN_X / numX);
    const int16_t pixelStepY = numY == 0 ? 0 : static_cast<int16_t>(RENDER_SPAN_Y / numY);
    // Rows without a column draw and poll nothing.
    if (numX - 2 < 1 || numY - 2 < 1) return;

    job.chunkSamples =
        std::clamp(CHUNK_STEPS / std::max<int>(iterations, 1), CHUNK_MIN_SAMPLES, CHUNK_SAMPLES);
    job.chunksPerRow = (numX - 2 + job.chunkSamples - 1) / job.chunkSamples;
    job.chunks = static_cast<int64_t>(job.chunksPerRow) * (numY - 2);
    job.kernel = kernelInUse;
    JobScope scope(job);
    const uint32_t samplePolls = mousePresent != 0 ? 2 : 1;
    PollHold hold;

    // Counters are ints: numX or numY of 32767 must not wrap them. The pixel
    // coordinates are 16-bit and wrap as such (converted, never overflowed).
    int64_t chunk = 0;
    for (int i = 1; i < numY - 1; ++i) {
        const int16_t pixelY = static_cast<int16_t>(RENDER_ORIGIN_Y - i * pixelStepY);
        for (int first = 1; first < numX - 1; first += job.chunkSamples, ++chunk) {
            const int16_t* counts = scope.take(chunk);
            const int last = std::min(first + job.chunkSamples, numX - 1);
            for (int j = first; j < last; ++j) {
                // What the credit covers needs no poll made; the sample at j
                // then takes a real one.
                if (!Poll || hold.credit >= samplePolls) {
                    j = draw_covered<Poll>(counts, first, j, last, iterations, pixelStepX, pixelY,
                                           samplePolls, hold);
                    if (!Poll || j == last) break;
                }
                const int16_t pixelX = static_cast<int16_t>(j * pixelStepX + RENDER_ORIGIN_X);
                const int escapeCount = counts[j - first];
                ++renderProgress.total.samples;
                renderProgress.total.steps += escapeCount;
                if (poll_stop(state, samplePolls, hold)) return;
                if (escapeCount <= iterations - 2) {
                    gfx_set_color(
                        static_cast<int16_t>(escapeCount % COLOUR_CYCLE + FIRST_SET_COLOUR));
                    gfx_set_pixel(pixelX, pixelY);
                    ++renderProgress.total.pixels;
                }
            }
            JobScope::done(chunk);
        }
    }
}

// Marks the drawing under way in renderProgress, whichever way it ends.
namespace {
struct ProgressScope {
    ProgressScope() {
        renderProgress.atStart = renderProgress.total;
        ++renderProgress.drawings;
        renderProgress.drawing = true;
    }
    ~ProgressScope() { renderProgress.drawing = false; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};
} // namespace

void render_set(ExplorerState& state) {
    mouse_hide(1);
    caption_busy(Button::Start);
    mouse_show(0);
    {
        ProgressScope progress;
        render_samples<true>(state);
    }
    mouse_hide(1);
    caption_idle(Button::Start);
    mouse_show(0);
    ++drawingsEnded;
}

uint64_t render_drawings_ended() {
    return drawingsEnded;
}

void render_set_unpolled(ExplorerState& state) {
    render_samples<false>(state);
}

void render_warm_up() {
    chunk_warm_up(kernelInUse);
}
