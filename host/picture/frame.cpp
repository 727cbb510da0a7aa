// SPDX-License-Identifier: MIT
#include "host/picture/frame.h"

#include <cstring>

#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"

namespace {

// What the cursor looked like in a frame.
struct CursorLook {
    bool visible;
    int16_t x, y;
    bool operator==(const CursorLook&) const = default;
};

struct FrameWatch {
    bool shownAny;
    // The screen's colour numbers as last shown, and the latest snapshot of
    // display memory with the generation it was taken at.
    uint8_t shown[EGA_WIDTH * EGA_HEIGHT];
    // The latest generation known to hold the colours in shown; it also moves on when writes
    // change no colour.
    uint32_t shownGeneration;
    CursorLook shownCursor;
    uint8_t latest[EGA_WIDTH * EGA_HEIGHT];
    uint32_t latestGeneration;
    // False until the first snapshot, so that a generation of 0 is not mistaken for one already
    // taken.
    bool haveLatest;
    bool cursorKeptOut;
    // frame_cursor_at's position, and the driver's count of set positions then.
    bool cursorAt;
    int16_t atX, atY;
    uint32_t atSetPosCount;
};

FrameWatch watch;

} // namespace

// The arrow: '#' black outline, 'o' white body, ' ' transparent.
static constexpr const char* cursorImage[FRAME_CURSOR_HEIGHT] = {
    "#          ", "##         ", "#o#        ", "#oo#       ", "#ooo#      ", "#oooo#     ",
    "#ooooo#    ", "#oooooo#   ", "#ooooooo#  ", "#oooooooo# ", "#ooooo#####", "#oo#oo#    ",
    "#o# #oo#   ", "##  #oo#   ", "     #oo#  ", "     ####  ",
};

static constexpr uint32_t ARGB_OPAQUE = 0xFF000000u;
static constexpr uint32_t ARGB_BLACK = ARGB_OPAQUE;
static constexpr uint32_t ARGB_WHITE = 0xFFFFFFFFu;

uint32_t frame_argb(uint8_t colour) {
    const EgaRgb& c = ega_default_palette[colour & 0x0F];
    // Alpha goes in the top byte, then red, green and blue downwards.
    return ARGB_OPAQUE | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

static uint32_t* row_at(uint32_t* pixels, int pitch, int y) {
    // The pitch is in bytes and may exceed the visible row, so the step is made on a byte pointer.
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                       static_cast<long>(y) * pitch);
}

static CursorLook cursor_look() {
    // A hidden cursor is given a fixed position, so its moves compare equal and make no frame due.
    if (watch.cursorKeptOut || !mdrv_cursor_visible()) return CursorLook{false, 0, 0};
    // The host's position holds only while the count is unchanged; once the program sets a
    // position, the driver's applies again.
    if (watch.cursorAt && watch.atSetPosCount == mdrv.setPosCount)
        return CursorLook{true, watch.atX, watch.atY};
    return CursorLook{true, mdrv.x, mdrv.y};
}

void frame_build(const uint8_t* screen, uint32_t* pixels, int pitch) {
    // The palette is worked out once per frame, leaving a plain lookup for each of the 640 x 350
    // pixels.
    uint32_t palette[16];
    for (int c = 0; c < 16; ++c)
        palette[c] = frame_argb(static_cast<uint8_t>(c));
    const uint8_t* in = screen;
    for (int y = 0; y < EGA_HEIGHT; ++y) {
        uint32_t* out = row_at(pixels, pitch, y);
        for (int x = 0; x < EGA_WIDTH; ++x)
            out[x] = palette[in[x] & 0x0F];
        in += EGA_WIDTH;
    }
    const CursorLook cursor = cursor_look();
    if (cursor.visible) frame_draw_cursor(pixels, pitch, cursor.x, cursor.y);
}

void frame_draw_cursor(uint32_t* pixels, int pitch, int x, int y) {
    for (int cy = 0; cy < FRAME_CURSOR_HEIGHT; ++cy) {
        const int py = y + cy;
        // Rows off the screen are skipped one by one: with the tip at y = 345, only the arrow's
        // first five rows, 345 to 349, are drawn.
        if (py < 0 || py >= EGA_HEIGHT) continue;
        uint32_t* out = row_at(pixels, pitch, py);
        for (int cx = 0; cx < FRAME_CURSOR_WIDTH; ++cx) {
            const int px = x + cx;
            if (px < 0 || px >= EGA_WIDTH) continue;
            const char c = cursorImage[cy][cx];
            if (c == '#')
                out[px] = ARGB_BLACK;
            else if (c == 'o')
                out[px] = ARGB_WHITE;
        }
    }
}

void frame_watch_reset() {
    watch = FrameWatch{};
}

void frame_keep_cursor_out(bool out) {
    watch.cursorKeptOut = out;
}

void frame_cursor_at(int x, int y) {
    watch.cursorAt = true;
    // Clamped before the cast, so a pointer outside the screen rests on its edge, at 0 or 639, and
    // cannot wrap in 16 bits.
    watch.atX = static_cast<int16_t>(x < 0 ? 0 : x >= EGA_WIDTH ? EGA_WIDTH - 1 : x);
    watch.atY = static_cast<int16_t>(y < 0 ? 0 : y >= EGA_HEIGHT ? EGA_HEIGHT - 1 : y);
    watch.atSetPosCount = mdrv.setPosCount;
}

const uint8_t* frame_latest() {
    // Callers share one snapshot per generation; the returned buffer is overwritten when a later
    // call finds a new one.
    if (!watch.haveLatest || watch.latestGeneration != ega.generation) {
        ega_snapshot(watch.latest);
        watch.latestGeneration = ega.generation;
        watch.haveLatest = true;
    }
    return watch.latest;
}

static bool screen_changed() {
    // The cheap test comes first: without writes since the last match there is neither a snapshot
    // nor a comparison.
    if (ega.generation == watch.shownGeneration) return false;
    if (std::memcmp(frame_latest(), watch.shown, sizeof watch.shown) != 0) return true;
    watch.shownGeneration = ega.generation; // written, but to the same colours
    return false;
}

bool frame_due() {
    // The cursor is compared before the screen, since screen_changed may have to take a snapshot.
    return !watch.shownAny || !(cursor_look() == watch.shownCursor) || screen_changed();
}

void frame_shown() {
    // frame_latest may take a new snapshot and update latestGeneration, so it must run before the
    // next line. Call this before display memory is written again, or colours that were not in the
    // frame are recorded as shown.
    std::memcpy(watch.shown, frame_latest(), sizeof watch.shown);
    watch.shownGeneration = watch.latestGeneration;
    watch.shownCursor = cursor_look();
    watch.shownAny = true;
}
