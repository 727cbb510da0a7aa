// SPDX-License-Identifier: MIT
#include "host/text/quote.h"

#include <cstdint>

// Cuts text to a byte limit and escapes what is not printable ASCII, through one helper that the
// public functions call with their own limit and quoting.
static constexpr size_t QUOTE_MAX = 40;
static constexpr size_t QUOTE_PATH_MAX = 160;

static std::string quoted(std::string_view text, size_t max, bool quotes = true) {
    static constexpr char hex[] = "0123456789abcdef";
    const bool cut = text.size() > max;
    // The cut comes before escaping, so the limit counts input bytes: 40 control bytes still print
    // as 160 characters.
    if (cut) text = text.substr(0, max);
    std::string out = quotes ? "'" : "";
    for (char c : text) {
        // Unsigned, so that a byte such as 0xE9 gives the hex indexes 14 and 9 and not a negative
        // one where char is signed.
        auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out + (cut ? "..." : "") + (quotes ? "'" : "");
}

std::string quote_text(std::string_view text) {
    return quoted(text, QUOTE_MAX);
}

std::string quote_path(std::string_view path) {
    return quoted(path, QUOTE_PATH_MAX);
}

std::string quote_name(std::string_view path) {
    return quoted(path, QUOTE_PATH_MAX, false);
}
