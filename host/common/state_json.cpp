#include "host/common/state_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// JSON has no infinities or NaN; they are written as strings so that a
// reader sees what the explorer holds rather than a parse error.
static std::string json_number(double value) {
    if (std::isnan(value)) return "\"nan\"";
    if (std::isinf(value)) return value > 0 ? "\"inf\"" : "\"-inf\"";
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

static std::string json_window(const ViewWindow& w) {
    return "{\"xMin\": " + json_number(w.xMin) + ", \"xMax\": " + json_number(w.xMax) +
           ", \"yMin\": " + json_number(w.yMin) + ", \"yMax\": " + json_number(w.yMax) + "}";
}

std::string state_json(const ExplorerState& state, bool mouse, bool exited) {
    std::string out = "{\n";
    out += "  \"current\": " + json_window(state.current) + ",\n";
    out += "  \"pending\": " + json_window(state.pending) + ",\n";
    out += "  \"numX\": " + std::to_string(state.params.numX) + ",\n";
    out += "  \"numY\": " + std::to_string(state.params.numY) + ",\n";
    out += "  \"iterations\": " + std::to_string(state.params.iterations) + ",\n";
    out += "  \"lastKey\": " + std::to_string(state.lastKey) + ",\n";
    out += std::string("  \"mouse\": ") + (mouse ? "true" : "false") + ",\n";
    out += std::string("  \"exited\": ") + (exited ? "true" : "false") + "\n";
    out += "}\n";
    return out;
}
