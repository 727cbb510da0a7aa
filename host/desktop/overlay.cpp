// SPDX-License-Identifier: MIT
#include "host/desktop/overlay.h"

#include <algorithm>
#include <vector>

#include "platform/font.h"

namespace {

// Keeps one message at a time, with its end time, and draws it over the window's output. Showing a
// message turns it into single-byte font codes; a tick takes it away when its time is up and tells
// once that something changed; a draw wraps it to the window, keeps the last lines that fit and
// copies them from a cached texture. All of this works on one static state, whose texture belongs
// to the renderer it was made with and is rebuilt when the lines or the renderer differ.
struct Overlay {
    bool enabled = false;
    std::string text;     // in the font's codes; empty: nothing shown
    uint64_t untilMs = 0; // SDL ticks at which it goes
    bool changed = false; // came or went since the last overlay_tick
    SDL_Texture* texture = nullptr;
    SDL_Renderer* textureOwner = nullptr;
    std::string textureText; // the lines the texture holds, joined
    int textureW = 0, textureH = 0;
};

Overlay ov;

} // namespace

static constexpr int GLYPH_W = 8;
// The room around the text, in glyph pixels.
static constexpr int MARGIN = 6;
// Of 255, so about a fifth of the picture still shows through the box.
static constexpr Uint8 BOX_ALPHA = 200;
static constexpr uint32_t TEXT_ARGB = 0xFFFFFFFF;

// Gives one byte for each character, so that the wrapping and drawing below can take a string's
// size as its width in columns.
std::string overlay_latin1(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead == '\n' || (lead >= 0x20 && lead < 0x7F)) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Two-byte sequences reach U+07FF; the font has U+00A0..U+00FF.
        if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size() &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            // The lead byte gives the upper five bits and the next byte the lower six: C3 A9 makes
            // 3 << 6 | 0x29 = 0xE9, the Latin-1 code of é.
            const unsigned code =
                (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
            i += 2;
            continue;
        }
        // Anything else is one '?' a character: its continuation bytes go too.
        out += '?';
        ++i;
        // A lead byte takes its continuation bytes with it, so the three bytes E2 82 AC give one
        // '?'; a stray continuation byte gives a '?' of its own.
        if (lead >= 0xC0)
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
                ++i;
    }
    return out;
}

std::vector<std::string> overlay_wrap(std::string_view text, size_t columns) {
    // With 0 columns the cut below would take nothing off the line, and the loop would not end.
    columns = std::max<size_t>(columns, 1);
    std::vector<std::string> lines;
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // The bound is <= so that an empty text still gives one empty line; at then becomes size + 1
    // and the loop ends. Empty lines within the text are kept.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        do {
            if (line.size() <= columns) {
                lines.emplace_back(line);
                break;
            }
            // The search includes the position just past the last column, so a word that fills the
            // line exactly stays whole: "hello world" at 5 columns is cut at 5 into "hello" and
            // "world".
            size_t cut = line.rfind(' ', columns);
            // A blank at 0 would make an empty piece, so the line is cut at the full width, as it
            // is with no blank.
            if (cut == std::string_view::npos || cut == 0) cut = columns;
            lines.emplace_back(line.substr(0, cut));
            line.remove_prefix(cut);
            // The blanks at a cut are dropped, so a continued line starts with its word, and
            // blanks left at the end make no line of their own.
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
        } while (!line.empty());
        at = end + 1;
    }
    return lines;
}

void overlay_start(bool enabled) {
    // Frees the texture first; the assignment below would lose the pointer to it.
    overlay_close();
    ov = Overlay{};
    ov.enabled = enabled;
}

void overlay_show(std::string_view text, uint64_t nowMs, uint64_t ms, bool always) {
    if (!ov.enabled && !always) return;
    ov.text = overlay_latin1(text);
    // A new message replaces the old one's end time too, whether that was earlier or later.
    ov.untilMs = nowMs + ms;
    ov.changed = true;
}

void overlay_hide() {
    if (ov.text.empty()) return;
    ov.text.clear();
    ov.changed = true;
}

bool overlay_shown() {
    return !ov.text.empty();
}

bool overlay_tick(uint64_t nowMs) {
    // Expiry comes before the flag is read, so the tick that takes the text away is also the one
    // that returns true.
    if (!ov.text.empty() && nowMs >= ov.untilMs) overlay_hide();
    const bool changed = ov.changed;
    ov.changed = false;
    return changed;
}

// The text's lines drawn into a texture of their own, white on clear.
static bool build_texture(SDL_Renderer* renderer, const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines)
        joined += line + '\n';
    // The joined lines serve as the cache's key. They hold the line breaks, so the same message
    // wrapped to another width is drawn anew.
    if (ov.texture && ov.textureOwner == renderer && ov.textureText == joined) return true;
    if (ov.texture) SDL_DestroyTexture(ov.texture);
    // Cleared so that a failed creation below leaves no dangling pointer, and the next draw tries
    // again.
    ov.texture = nullptr;
    // At least one column, because a text of nothing but newlines wraps to one empty line and
    // would give a texture of width 0.
    size_t widest = 1;
    for (const std::string& line : lines)
        widest = std::max(widest, line.size());
    ov.textureW = static_cast<int>(widest) * GLYPH_W;
    ov.textureH = static_cast<int>(lines.size()) * FONT_HEIGHT;
    std::vector<uint32_t> pixels(static_cast<size_t>(ov.textureW) * ov.textureH, 0);
    for (size_t row = 0; row < lines.size(); ++row)
        for (size_t col = 0; col < lines[row].size(); ++col) {
            // Unsigned, since the Latin-1 codes from 0xA0 up would be negative indexes where char
            // is signed.
            const auto code = static_cast<unsigned char>(lines[row][col]);
            // The highest bit of a font row is its leftmost pixel. Pixels not set stay 0, fully
            // transparent, so that the box shows between the strokes.
            for (int y = 0; y < FONT_HEIGHT; ++y)
                for (int x = 0; x < GLYPH_W; ++x)
                    if (font_8x14[code][y] & (0x80 >> x))
                        pixels[(row * FONT_HEIGHT + y) * ov.textureW + col * GLYPH_W + x] =
                            TEXT_ARGB;
        }
    ov.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   ov.textureW, ov.textureH);
    if (!ov.texture) return false;
    SDL_UpdateTexture(ov.texture, nullptr, pixels.data(), ov.textureW * 4);
    SDL_SetTextureBlendMode(ov.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(ov.texture, SDL_ScaleModeNearest);
    ov.textureOwner = renderer;
    ov.textureText = std::move(joined);
    return true;
}

void overlay_draw(SDL_Renderer* renderer, int outW, int outH) {
    if (ov.text.empty() || outW <= 0 || outH <= 0) return;
    // Whole multiples, as the picture: a glyph pixel per pixel up to 1280 x 960.
    const int k = std::max(1, std::min(outW / 1280, outH / 960) + 1);
    // Sizes are counted in glyph pixels. At 1920 x 1080 k is 2, so the room is 960 - 12 = 948 and
    // holds 118 columns, and the height holds (540 - 12) / 14 = 37 rows.
    const int room = outW / k - 2 * MARGIN;
    const size_t columns = static_cast<size_t>(std::max(room / GLYPH_W, 1));
    std::vector<std::string> lines = overlay_wrap(ov.text, columns);
    // What does not fit goes from the top: the last lines are the newest.
    const size_t rows = static_cast<size_t>(std::max((outH / k - 2 * MARGIN) / FONT_HEIGHT, 1));
    if (lines.size() > rows)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(rows));
    if (!build_texture(renderer, lines)) return;
    // Placed from the bottom up: two lines at k = 2 in a height of 1080 put the text at 1080 - (28
    // + 6) * 2 = 1012 and the box from 1000 down to the bottom edge.
    const SDL_Rect text{MARGIN * k, outH - (ov.textureH + MARGIN) * k, ov.textureW * k,
                        ov.textureH * k};
    const SDL_Rect box{0, text.y - MARGIN * k, std::min(outW, text.w + 2 * MARGIN * k),
                       text.h + 2 * MARGIN * k};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, BOX_ALPHA);
    SDL_RenderFillRect(renderer, &box);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer, ov.texture, nullptr, &text);
}

void overlay_close() {
    if (ov.texture) SDL_DestroyTexture(ov.texture);
    ov.texture = nullptr;
    ov.textureOwner = nullptr;
    ov.textureText.clear();
}
