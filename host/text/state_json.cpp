// SPDX-License-Identifier: MIT
#include "host/text/state_json.h"

#include <cmath>

#include "host/text/number_text.h"

// JSON has no infinities or NaN; they are written as strings so that a
// reader sees what the explorer holds rather than a parse error.
static std::string json_number(double value) {
    std::string text = number_text(value);
    if (std::isfinite(value)) return text;
    // Appended rather than concatenated: GCC 12 at -O3 warns falsely (-Wrestrict)
    // about a char literal + string sum.
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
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
