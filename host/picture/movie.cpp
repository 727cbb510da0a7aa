// SPDX-License-Identifier: MIT
#include "host/picture/movie.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/render.h"
#include "host/files/atomic_file.h"
#include "host/pace/period_machines.h"
#include "host/picture/screen_4x3.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"

namespace {

constexpr int64_t SECOND_NS = 1'000'000'000;
constexpr int ROW_REPEAT = SCREEN_4X3_HEIGHT / EGA_HEIGHT;
constexpr size_t SCREEN_BYTES = size_t{EGA_WIDTH} * EGA_HEIGHT;

struct Frame {
    int64_t start;      // the boundary (in ticks) it is shown from
    int top, rows;      // the screen rows it holds
    std::string plain;  // its rows, a filter byte before each, deflated (raw in
                        // the page's build); empty when not made
    std::string square; // the same rows of the 4:3 copy, or empty
};

struct Movie {
    bool on = false;
    int machine = 0;
    int fps = 1;
    bool screen = false, square = false;
    RenderCounts base{};   // renderProgress.total at the start
    int64_t pauseNs = 0;   // the pauses for input outside drawings
    uint32_t keysSeen = 0; // con_keys_pushed() at the last look
    uint32_t pressesSeen = 0;
    int16_t xSeen = 0, ySeen = 0;
    uint32_t setPosSeen = 0; // mdrv.setPosCount: the program's own moves are no input
    int64_t tick = -1;       // boundaries crossed at the last look, -1 before the first
    uint32_t shownGeneration = 0;
    std::vector<uint8_t> shown; // the last frame's whole screen
    std::vector<uint8_t> now;
    std::vector<Frame> frames;
    size_t bytes = 0;
    size_t maxFrames = MOVIE_MAX_FRAMES;
    bool full = false;     // the cap was reached
    bool finished = false; // the final screen has been taken
    int timeLapse = 1;     // drawings shown this many times faster
    bool loop = false;     // played over and over, not once
};

Movie movie;

} // namespace

// The console's and the driver's counts as they are now, the next look's base.
static void see_inputs() {
    movie.keysSeen = con_keys_pushed();
    movie.pressesSeen = mdrv.pressTotal;
    movie.xSeen = mdrv.x;
    movie.ySeen = mdrv.y;
    movie.setPosSeen = mdrv.setPosCount;
}

void movie_start(int machine, int fps, bool screen, bool square, size_t maxFrames,
                 MoviePlayback playback) {
    movie = Movie{};
    movie.timeLapse = std::max(playback.timeLapse, 1);
    movie.loop = playback.loop;
    movie.maxFrames = std::max<size_t>(maxFrames, 2);
    movie.on = true;
    movie.machine = std::clamp(machine, 0, PERIOD_MAX - 1);
    movie.fps = std::max(fps, 1);
    movie.screen = screen;
    movie.square = square;
    movie.base = renderProgress.total;
    see_inputs();
    movie.shown.assign(SCREEN_BYTES, 0);
    movie.now.assign(SCREEN_BYTES, 0);
}

bool movie_on() {
    return movie.on;
}

void movie_stop() {
    movie = Movie{};
}

MovieStats movie_stats() {
    return {movie.frames.size(), movie.tick, movie.bytes};
}

// Outside a drawing, each input the machine took since the last look is a
// pause; inputs during a drawing only end or steer it.
static void count_inputs() {
    const uint32_t keys = con_keys_pushed();
    const uint32_t presses = mdrv.pressTotal;
    const bool moved =
        (mdrv.x != movie.xSeen || mdrv.y != movie.ySeen) && mdrv.setPosCount == movie.setPosSeen;
    if (!renderProgress.drawing) {
        movie.pauseNs += int64_t{keys - movie.keysSeen} * MOVIE_KEY_PAUSE_NS +
                         int64_t{presses - movie.pressesSeen} * MOVIE_PRESS_PAUSE_NS +
                         (moved ? MOVIE_MOVE_PAUSE_NS : 0);
    }
    see_inputs();
}

void movie_machine_put_back() {
    if (movie.on) see_inputs();
}

// Frame boundaries the period clock has crossed: whole seconds and the rest
// apart, so that no product overflows.
static int64_t ticks_now() {
    const int64_t ns =
        period_nanoseconds(movie.machine, renderProgress.total - movie.base) / movie.timeLapse +
        movie.pauseNs;
    return ns / SECOND_NS * movie.fps + ns % SECOND_NS * movie.fps / SECOND_NS;
}

static std::string deflate_rows(const uint8_t* pixels, int width, int rows) {
    std::string raw;
    const auto w = static_cast<size_t>(width);
    raw.reserve((w + 1) * static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        raw.push_back('\0'); // filter None, as the screenshots
        raw.append(reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * w, w);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // compress2 fails only for want of memory here
    packed.resize(size);
    return packed;
}

// Rows top..top+rows-1 of the screen in the 4:3 copy: each three times,
// columns by nearest neighbour.
static std::vector<uint8_t> square_rows(const uint8_t* screen, int top, int rows) {
    const auto width = static_cast<size_t>(SCREEN_4X3_WIDTH);
    std::vector<uint8_t> copy(width * static_cast<size_t>(rows) * ROW_REPEAT);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* source = screen + static_cast<size_t>(top + y) * EGA_WIDTH;
        uint8_t* first = copy.data() + static_cast<size_t>(y) * ROW_REPEAT * width;
        for (int c = 0; c < SCREEN_4X3_WIDTH; ++c)
            first[c] = source[screen_4x3_source_column(c)];
        for (int k = 1; k < ROW_REPEAT; ++k)
            std::copy(first, first + width, first + k * width);
    }
    return copy;
}

// Takes the screen as the frame shown from boundary `start`, unless it is
// the frame before; `last` is the final screen, taken past the cap.
static void take_frame(int64_t start, bool last) {
    if (!movie.frames.empty() && ega.generation == movie.shownGeneration) return;
    if (movie.full && !last) return;
    ega_snapshot(movie.now.data());
    int top = 0, bottom = EGA_HEIGHT - 1;
    if (!movie.frames.empty()) {
        const auto row_same = [](int y) {
            const size_t at = static_cast<size_t>(y) * EGA_WIDTH;
            return std::equal(movie.now.begin() + static_cast<std::ptrdiff_t>(at),
                              movie.now.begin() + static_cast<std::ptrdiff_t>(at + EGA_WIDTH),
                              movie.shown.begin() + static_cast<std::ptrdiff_t>(at));
        };
        while (top < EGA_HEIGHT && row_same(top))
            ++top;
        if (top == EGA_HEIGHT) {
            movie.shownGeneration = ega.generation;
            return;
        }
        while (row_same(bottom))
            --bottom;
    }
    if (!last && (movie.frames.size() + 1 >= movie.maxFrames || movie.bytes >= MOVIE_MAX_BYTES)) {
        if (!movie.full) {
            const std::string cap = movie.bytes >= MOVIE_MAX_BYTES
                                        ? std::to_string(MOVIE_MAX_BYTES >> 20) + " MB"
                                        : std::to_string(movie.maxFrames) + " frames";
            std::fprintf(stderr,
                         "egabrot: the movie reached %s; later frames are left out, the last is "
                         "the final screen (a lower --fps makes fewer)\n",
                         cap.c_str());
        }
        movie.full = true;
        return;
    }
    Frame frame{start, top, bottom - top + 1, {}, {}};
    const uint8_t* rows = movie.now.data() + static_cast<size_t>(top) * EGA_WIDTH;
    if (movie.screen) frame.plain = deflate_rows(rows, EGA_WIDTH, frame.rows);
    if (movie.square) {
        const std::vector<uint8_t> copy = square_rows(movie.now.data(), top, frame.rows);
        frame.square = deflate_rows(copy.data(), SCREEN_4X3_WIDTH, frame.rows * ROW_REPEAT);
    }
    movie.bytes += frame.plain.size() + frame.square.size();
    movie.frames.push_back(std::move(frame));
    movie.shown.swap(movie.now);
    movie.shownGeneration = ega.generation;
}

void movie_look() {
    if (!movie.on || movie.finished) return;
    count_inputs();
    const int64_t tick = ticks_now();
    if (movie.tick < 0) {
        movie.tick = tick;
        take_frame(0, false);
        return;
    }
    if (tick == movie.tick) return;
    const int64_t start = movie.tick + 1;
    movie.tick = tick;
    take_frame(start, false);
}

// The final screen as the last frame, once.
static void finish() {
    if (movie.finished) return;
    if (movie.tick < 0) movie_look();
    count_inputs();
    movie.tick = std::max(ticks_now(), movie.tick + 1);
    take_frame(movie.tick, true);
    movie.finished = true;
}

static void put_u16(std::string& out, int64_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// fcTL: the frame's place and how long it shows, ticks of 1/fps s; past
// what 16 bits hold, in whole seconds.
static std::string frame_control(uint32_t sequence, int width, int height, int y, int64_t ticks,
                                 int fps) {
    std::string fc;
    png_put_u32(fc, sequence);
    png_put_u32(fc, static_cast<uint32_t>(width));
    png_put_u32(fc, static_cast<uint32_t>(height));
    png_put_u32(fc, 0);
    png_put_u32(fc, static_cast<uint32_t>(y));
    constexpr int64_t U16_MAX = 0xFFFF;
    if (ticks <= U16_MAX) {
        put_u16(fc, ticks);
        put_u16(fc, fps);
    } else {
        put_u16(fc, std::min<int64_t>((ticks + fps - 1) / fps, U16_MAX));
        put_u16(fc, 1);
    }
    fc.push_back(0); // dispose: none, the next frame is drawn over this one
    fc.push_back(0); // blend: source, its rows replace what was there
    return fc;
}

std::string movie_bytes(bool square, const std::vector<PngChunk>& extra) {
    if (!movie.on || (square ? !movie.square : !movie.screen)) return {};
    finish();
    const int width = square ? SCREEN_4X3_WIDTH : EGA_WIDTH;
    const int repeat = square ? ROW_REPEAT : 1;
    const int64_t hold =
        std::max<int64_t>(1, (MOVIE_HOLD_NS * movie.fps + SECOND_NS - 1) / SECOND_NS);

    std::string file =
        png_start_indexed(width, static_cast<int>(EGA_HEIGHT) * repeat, ega_default_palette, 16);
    std::string actl;
    png_put_u32(actl, static_cast<uint32_t>(movie.frames.size()));
    // Played once, it ends on the final screen; 0 plays for ever.
    png_put_u32(actl, movie.loop ? 0 : 1);
    // acTL must come before the image data; the extra chunks too.
    png_put_chunk(file, "acTL", actl);
    for (const PngChunk& chunk : extra)
        png_put_chunk(file, chunk.type, chunk.data);
    uint32_t sequence = 0;
    for (size_t i = 0; i < movie.frames.size(); ++i) {
        const Frame& f = movie.frames[i];
        const int64_t ticks =
            i + 1 < movie.frames.size() ? movie.frames[i + 1].start - f.start : hold;
        png_put_chunk(
            file, "fcTL",
            frame_control(sequence++, width, f.rows * repeat, f.top * repeat, ticks, movie.fps));
        const std::string& data = square ? f.square : f.plain;
        if (i == 0) {
            png_put_chunk(file, "IDAT", data);
        } else {
            std::string fdat;
            png_put_u32(fdat, sequence++);
            fdat += data;
            png_put_chunk(file, "fdAT", fdat);
        }
    }
    png_put_chunk(file, "IEND", "");
    return file;
}

bool movie_write(const std::string& path, bool square, const std::vector<PngChunk>& extra,
                 std::string& error) {
    const std::string file = movie_bytes(square, extra);
    if (file.empty()) {
        error = "cannot write " + path + ": no movie was made";
        return false;
    }
    return atomic_file_write(path, file, error);
}
