// SPDX-License-Identifier: MIT
#include "host/common/quote.h"

#include <cstdint>

// Counted in input bytes, before escaping: 40 control bytes still print as 160 characters.
static constexpr size_t QUOTE_MAX = 40;

std::string quote_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    const bool cut = text.size() > QUOTE_MAX;
    if (cut) text = text.substr(0, QUOTE_MAX);
    std::string out = "'";
    for (char c : text) {
        // Plain char may be signed; unsigned, byte 0xE9 indexes hex at 14 and 9, giving \xe9.
        auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out + (cut ? "...'" : "'");
}
