// SPDX-License-Identifier: MIT
#include "host/desktop/title.h"

#include "host/desktop/overlay.h"

#include <string_view>
#include <utility>

namespace {

// Builds the window title from separately set parts and passes it to SDL only when the text
// changed. Setters store their part and call title_show; a message also gets an end time, which
// title_tick checks against the same clock. title_start comes first, as it clears the parts set
// before it.
struct Title {
    SDL_Window* window;
    std::array<std::string, TITLE_PARTS> parts;
    std::string shown;
    uint64_t messageUntil; // SDL ticks at which the message goes; 0: none
};

Title tt;

} // namespace

static constexpr const char* TITLE_NAME = "egabrot";

std::string title_text(const std::array<std::string, TITLE_PARTS>& parts) {
    std::string text = TITLE_NAME;
    const char* separator = ": ";
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        text += separator;
        text += part;
        separator = " - ";
    }
    return text;
}

std::string title_clean(std::string_view message) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        // Tested before a byte is added, so text of exactly the maximum gets no dots. If the 160th
        // byte is the first of a two-byte character, the second arrives here and the first is
        // taken back.
        if (out.size() >= TITLE_MESSAGE_MAX) {
            // Cut before the character this byte continues, not inside it.
            if ((byte & 0xC0) == 0x80) {
                while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
                    out.pop_back();
                if (!out.empty()) out.pop_back();
            }
            return out + "...";
        }
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

static void title_show() {
    std::string text = title_text(tt.parts);
    if (text == tt.shown || !tt.window) return;
    tt.shown = std::move(text);
    SDL_SetWindowTitle(tt.window, tt.shown.c_str());
}

void title_start(SDL_Window* window) {
    tt = Title{};
    tt.window = window;
    title_show();
}

void title_set(TitlePart part, std::string text) {
    tt.parts[static_cast<size_t>(part)] = std::move(text);
    title_show();
}

void title_message(std::string_view text, uint64_t nowMs) {
    tt.messageUntil = nowMs + TITLE_MESSAGE_MS;
    title_set(TitlePart::Message, title_clean(text));
    // The overlay gets the text as it came, neither escaped nor cut.
    overlay_show(text, nowMs);
}

void title_tick(uint64_t nowMs) {
    if (tt.messageUntil == 0 || nowMs < tt.messageUntil) return;
    // Cleared so that later ticks return early until the next message.
    tt.messageUntil = 0;
    title_set(TitlePart::Message, {});
}
