// SPDX-License-Identifier: MIT
#include "core/render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "core/atomic_wait.h"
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
// CHUNK_STEPS iteration steps at the worst. A kernel's lanes run empty at the
// end of each chunk while its slowest samples finish, so chunks are long:
// on the views of bench/ a chunk is a whole row, and halving them made the
// deep view a quarter slower on 15 threads (a row of 158 samples in the set
// keeps 24 lanes full for six rounds; a chunk of 24 runs as long as its
// slowest sample, most of its lanes empty). Still, a stop waits at most for the chunks the workers
// hold, and a chunk the loop computes itself delays its next poll, a
// millisecond or so at the worst on an AVX2 or AVX-512 kernel. Its
// samples are a multiple of CHUNK_LANES, the most lanes a kernel steps at
// once (AVX-512: three groups of eight; the others' 4, 6 and 12 divide it):
// 26 samples of 5000 steps each would take a kernel of 24 lanes two rounds
// of 5000, 24 one.
constexpr int CHUNK_LANES = 24;
constexpr int CHUNK_STEPS = 1 << 20;
// While it waits for a chunk a worker holds, the drawing loop computes one
// further on, but only with fewer helpers than this: with more, its share of
// the computing is small, and a long chunk it took would hold up the drawing
// of all the chunks the workers finish meanwhile (on the deep view at 15
// threads, a tenth of the drawing's time).
constexpr int LOOP_HELPS_BELOW = 8;
// Workers run at most this many chunks ahead of the drawing loop: the counts
// waiting to be drawn take RING_SLOTS x 4 kB, whatever numX and numY are.
constexpr int RING_SLOTS = 512;
constexpr int MAX_WORKERS = 255;
// A worker with nothing to claim looks again for this long before it
// sleeps: drawings one after another (a movie, a benchmark) find it awake.
constexpr auto WORKER_SPIN = std::chrono::microseconds(300);
// The drawing loop waits at least this long for a chunk a worker holds
// before it computes the chunk itself, and at least twice the longest any
// thread has taken over a chunk of the drawing (a chunk of 2^20 steps in the
// set takes some hundred microseconds, the portable kernel's some
// milliseconds): only a worker the system has set aside is so late.
constexpr auto LATE_CHUNK = std::chrono::microseconds(100);
// A build without threads (emscripten without -pthread) draws on one thread:
// there, creating a std::thread would fail at run time.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool HAVE_THREADS = false;
#else
constexpr bool HAVE_THREADS = true;
#endif

namespace {

using Job = ChunkJob;
using Clock = std::chrono::steady_clock;

// A spinning thread's pause, which leaves the core's other thread the pipes.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// A ring slot's state, one word: chunk * 4 + what is under way there.
enum : int64_t {
    SLOT_COMPUTING = 0, // a worker computes the chunk (into its own buffer)
    SLOT_WRITING = 1,   // that worker copies its counts in
    SLOT_READY = 2,     // the counts are here
    SLOT_TAKEN = 3,     // the drawing loop computes the chunk itself
};
constexpr int64_t slot_state(int64_t chunk, int64_t what) {
    return chunk * 4 + what;
}

struct Slot {
    std::atomic<int64_t> state{-1};
    int16_t counts[CHUNK_SAMPLES];
};

// The job's claims and bound, each a word: the job's number in the high 32
// bits, a chunk number in the low (chunks stay below 2^31), so that a claim
// never lands in another drawing's job.
constexpr uint64_t tagged(uint32_t job, int64_t chunk) {
    return uint64_t{job} << 32 | static_cast<uint64_t>(chunk);
}
constexpr int64_t tag_chunk(uint64_t word) {
    return static_cast<int64_t>(word & 0xFFFFFFFFu);
}

// Worker threads and the ring of chunks computed ahead, without a lock.
// Chunks are claimed in order from `claim`, by the workers or by the drawing
// loop, below `bound` (the job's end, or RING_SLOTS past the chunk the loop
// draws next). A worker counts itself in `busy` before it looks at the job,
// so a job that ends (claim and bound moved to a new, empty job number) waits
// for `busy` to come to 0 and no worker is left in it. A worker with nothing
// to claim spins a while, then sleeps on `signal`; whoever makes work for it
// (a job begun, room made in the ring, a chunk claimed with more left) wakes
// one sleeper, which wakes the next as it claims, so no drawing wakes every
// worker onto one word at once.
struct Pool {
    std::vector<std::thread> threads;
    std::unique_ptr<Slot[]> ring;
    int ringSize = 0;
    Job job{};         // written only while no worker is busy (see above)
    uint32_t jobs = 0; // the job number last used (the drawing loop's alone)
    std::atomic<uint64_t> claim{0};
    std::atomic<uint64_t> bound{0};
    std::atomic<uint64_t> end{0}; // the job's number and its chunk count
    std::atomic<int> busy{0};
    std::atomic<int> sleepers{0};
    std::atomic<uint32_t> signal{0};
    std::atomic<bool> quit{false};
    std::atomic<bool> active{false};
    // The longest any thread of the job has taken over a chunk, in the
    // clock's ticks.
    std::atomic<Clock::rep> longest{0};

    ~Pool() { stop_workers(); }
    void stop_workers();
    void start_workers(int count);
    void worker();
    // A chunk of the open job within the bound, claimed: its number, or -1.
    int64_t try_claim();
    // Claims stopped short of the job's end: the ring is full, and the
    // drawing loop will make room.
    bool ring_full() const {
        const uint64_t c = claim.load(std::memory_order_acquire);
        const uint64_t e = end.load(std::memory_order_acquire);
        return c >> 32 == e >> 32 && tag_chunk(c) < tag_chunk(e);
    }
    bool has_work() const {
        const uint64_t c = claim.load(std::memory_order_acquire);
        const uint64_t b = bound.load(std::memory_order_acquire);
        return c >> 32 == b >> 32 && tag_chunk(c) < tag_chunk(b);
    }
    void wake_one() {
        if (sleepers.load() == 0) return;
        signal.fetch_add(1);
        atomic_wait_wake_one(signal);
    }
    // A claimed chunk computed as a worker does, into its slot unless the
    // drawing loop has taken it meanwhile.
    // `since`: when the caller began on it (the end of its last chunk, for a
    // worker going from chunk to chunk); set to when the chunk was done.
    void compute_claimed(int64_t chunk, Clock::time_point& since);
    // A chunk's counts into `counts`, the time since `since` counted in
    // `longest`, and `since` set to the clock's time at the end. One reading
    // of the clock a chunk: on some virtual machines a reading costs a good
    // part of a microsecond, and the default view's rows take one or two.
    int timed_counts(int64_t chunk, int16_t* counts, Clock::time_point& since);
    void open(const Job& next);
    void close();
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

// One chunk's counts, counted for the tests (render_chunks_computed). Its
// time matters only to a loop with workers that may be late; alone (one
// thread, or the page's build) the loop reads no clock for it.
static void compute_chunk(int64_t chunk, int16_t* counts) {
    if (pool.threads.empty()) {
        chunk_counts(pool.job, chunk, counts);
    } else {
        Clock::time_point since = Clock::now();
        pool.timed_counts(chunk, counts, since);
    }
    chunksComputed.fetch_add(1, std::memory_order_relaxed);
}

int64_t Pool::try_claim() {
    uint64_t c = claim.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t b = bound.load(std::memory_order_acquire);
        if (c >> 32 != b >> 32 || tag_chunk(c) >= tag_chunk(b)) return -1;
        if (claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return tag_chunk(c);
    }
}

int Pool::timed_counts(int64_t chunk, int16_t* counts, Clock::time_point& since) {
    const int size = chunk_counts(job, chunk, counts);
    const Clock::time_point end = Clock::now();
    const Clock::rep took = (end - since).count();
    since = end;
    Clock::rep seen = longest.load(std::memory_order_relaxed);
    while (took > seen && !longest.compare_exchange_weak(seen, took, std::memory_order_relaxed)) {
    }
    return size;
}

void Pool::compute_claimed(int64_t chunk, Clock::time_point& since) {
    Slot& slot = ring[chunk % ringSize];
    // The slot's last chunk was drawn when the bound let us claim; since then
    // the drawing loop may have taken this chunk, drawn it, and let another
    // worker have the slot for a later one (a worker set aside by the system
    // between its claim and here): any state of this chunk or a later one
    // says it is not ours any more.
    int64_t state = slot.state.load(std::memory_order_acquire);
    do {
        if (state >= slot_state(chunk, 0)) return;
    } while (!slot.state.compare_exchange_weak(state, slot_state(chunk, SLOT_COMPUTING),
                                               std::memory_order_acq_rel));
    int16_t counts[CHUNK_SAMPLES];
    const int size = timed_counts(chunk, counts, since);
    int64_t computing = slot_state(chunk, SLOT_COMPUTING);
    if (!slot.state.compare_exchange_strong(computing, slot_state(chunk, SLOT_WRITING),
                                            std::memory_order_acq_rel))
        return; // the drawing loop took it: these counts are not needed
    std::copy(counts, counts + size, slot.counts);
    chunksComputed.fetch_add(1, std::memory_order_relaxed);
    slot.state.store(slot_state(chunk, SLOT_READY), std::memory_order_release);
}

void Pool::worker() {
    // The end of the last chunk, when this worker went straight on to another.
    Clock::time_point since{};
    bool onward = false;
    for (;;) {
        busy.fetch_add(1);
        const int64_t chunk = try_claim();
        if (chunk >= 0) {
            if (has_work()) wake_one();
            if (!onward) since = Clock::now();
            compute_claimed(chunk, since);
        }
        onward = chunk >= 0;
        if (busy.fetch_sub(1) == 1) atomic_wait_wake_all(busy);
        if (chunk >= 0) continue;
        if (quit.load()) return;
        // Spin for the next drawing, not for room in the ring: the drawing
        // loop wakes sleepers when half the ring is free.
        const Clock::time_point until = Clock::now() + WORKER_SPIN;
        while (!has_work() && !ring_full() && !quit.load() && Clock::now() < until)
            cpu_relax();
        if (has_work()) continue;
        sleepers.fetch_add(1);
        const uint32_t seen = signal.load();
        if (!has_work() && !quit.load()) atomic_wait_change(signal, seen);
        sleepers.fetch_sub(1);
    }
}

void Pool::stop_workers() {
    quit.store(true);
    signal.fetch_add(1);
    atomic_wait_wake_all(signal);
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    quit.store(false);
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

void Pool::open(const Job& next) {
    for (int n = 0; n < ringSize; ++n)
        ring[n].state.store(-1, std::memory_order_relaxed);
    job = next;
    ++jobs;
    longest.store(0, std::memory_order_relaxed);
    active.store(true);
    // The drawing loop needs the first chunk at once, before any worker is
    // awake: it is the loop's own.
    end.store(tagged(jobs, job.chunks), std::memory_order_release);
    bound.store(tagged(jobs, std::min<int64_t>(job.chunks, ringSize)), std::memory_order_release);
    claim.store(tagged(jobs, 1), std::memory_order_release);
    if (has_work()) wake_one();
}

void Pool::close() {
    ++jobs;
    bound.store(tagged(jobs, 0));
    claim.store(tagged(jobs, 0));
    for (int now = busy.load(); now != 0; now = busy.load())
        atomic_wait_change(busy, now);
    active.store(false);
}

// The workers a thread count asks for, started now if the pool has another
// number: before a drawing, so that none pays for starting threads.
static void pool_ensure(int threads) {
    if (threads == 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    const int workers = HAVE_THREADS ? std::clamp(threads - 1, 0, MAX_WORKERS) : 0;
    if (pool.ring != nullptr && static_cast<int>(pool.threads.size()) == workers) return;
    pool.stop_workers();
    pool.start_workers(workers);
}

void render_set_threads(int threads) {
    threadsWanted = std::max(threads, 0);
    pool_ensure(threadsWanted);
}

int64_t render_chunks_computed() {
    return chunksComputed.load(std::memory_order_relaxed);
}

int64_t render_chunks_planned() {
    return pool.job.chunks;
}

bool render_job_active() {
    return pool.active.load();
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
        pool_ensure(threadsWanted);
        pool.open(job);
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
        pool.close();
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;
#if EGABROT_HOST_CHUNKS
    bool hostBegun = false;
#endif
    // The counts of chunks the loop computes itself.
    int16_t own[CHUNK_SAMPLES];

    const int16_t* compute_own(int64_t chunk) {
        compute_chunk(chunk, own);
        return own;
    }

    // The counts of the chunk the drawing loop needs next.
    const int16_t* take(int64_t chunk) {
        if (chunk == 0) return compute_own(chunk);
#if EGABROT_HOST_CHUNKS
        // No threads here: what the host does not give, the loop computes.
        if (hostChunks) {
            const HostChunk given = host_chunk_take(chunk, own);
            if (given == HostChunk::Given) return own;
            if (given == HostChunk::Lost) hostChunks = false;
        }
        return compute_own(chunk);
#endif
        Slot& slot = pool.ring[chunk % pool.ringSize];
        Clock::time_point waiting{};
        for (;;) {
            int64_t state = slot.state.load(std::memory_order_acquire);
            if (state == slot_state(chunk, SLOT_READY)) return slot.counts;
            if (state == slot_state(chunk, SLOT_WRITING)) {
                cpu_relax();
                continue;
            }
            // Not claimed yet: the loop's own.
            uint64_t next = tagged(pool.jobs, chunk);
            if (pool.claim.compare_exchange_strong(next, next + 1, std::memory_order_acq_rel))
                return compute_own(chunk);
            // A worker holds it: meanwhile compute a chunk further on, if
            // one is free and the ring has room, rather than wait idle (with
            // few helpers only; see LOOP_HELPS_BELOW).
            const int64_t ahead =
                static_cast<int>(pool.threads.size()) < LOOP_HELPS_BELOW ? pool.try_claim() : -1;
            if (ahead >= 0) {
                Clock::time_point since = Clock::now();
                pool.compute_claimed(ahead, since);
                continue;
            }
            // The bound is taken afresh at each look: chunks finished
            // meanwhile may show the one awaited is merely long.
            const Clock::time_point now = Clock::now();
            if (waiting == Clock::time_point{}) waiting = now;
            const Clock::duration longest(pool.longest.load(std::memory_order_relaxed));
            if (now - waiting < std::max<Clock::duration>(LATE_CHUNK, 2 * longest)) {
                cpu_relax();
                continue;
            }
            // The worker is late (the system has set it aside): the loop
            // computes the chunk itself, and the worker's counts go unused.
            if (slot.state.compare_exchange_strong(state, slot_state(chunk, SLOT_TAKEN),
                                                   std::memory_order_acq_rel))
                return compute_own(chunk);
        }
    }
    // The chunk is drawn: its slot may take a chunk further ahead.
    static void done(int64_t chunk) {
#if EGABROT_HOST_CHUNKS
        if (hostChunks) host_chunk_done(chunk);
#endif
        if (pool.ringSize == 1) return;
        const int64_t limit = std::min<int64_t>(pool.job.chunks, chunk + 1 + pool.ringSize);
        pool.bound.store(tagged(pool.jobs, limit), std::memory_order_release);
        // Workers asleep for room are woken once half the ring is free (or
        // the rest of the job fits), not at every chunk drawn.
        const int64_t free = limit - tag_chunk(pool.claim.load(std::memory_order_acquire));
        if ((free >= pool.ringSize / 2 || limit == pool.job.chunks) && pool.has_work())
            pool.wake_one();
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
        std::clamp(CHUNK_STEPS / std::max<int>(iterations, 1) / CHUNK_LANES * CHUNK_LANES,
                   CHUNK_LANES, CHUNK_SAMPLES);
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
