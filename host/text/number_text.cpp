// SPDX-License-Identifier: MIT
#include "host/text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string number_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[32];
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec; // 32 characters hold every double's shortest form
    return std::string(text, end);
#else
    // A library without floating-point to_chars (emscripten's): the fewest
    // significant digits that read back as the same double.
    for (int digits = 1;; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (digits >= 17 || std::strtod(text, nullptr) == value) return text;
    }
#endif
}
