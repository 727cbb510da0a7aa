// SPDX-License-Identifier: MIT
#include "host/desktop/zoom_input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/session/bios_keys.h"

// The plot area, as the zoom maps it: x 28 to 428, y 22 to 322.
static constexpr int PLOT_LEFT = 28, PLOT_TOP = 22, PLOT_W = 400, PLOT_H = 300;
// A point inside each window field's row on the panel, clear of the rows'
// shared borders: XMIN y 168-182, XMAX 182-196, YMIN 196-212, YMAX 212-224.
static constexpr int FIELD_X = 540;
static constexpr int FIELD_Y[4] = {175, 189, 204, 218};

// The fewest decimals that read back as the very value; where none fits,
// as many as fit.
std::optional<std::string> zoom_input_text(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e17) return std::nullopt;
    std::string best;
    for (int decimals = 1; decimals <= static_cast<int>(ZOOM_INPUT_MAX_TEXT); ++decimals) {
        char text[64];
        const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
        if (n <= 0 || static_cast<size_t>(n) > ZOOM_INPUT_MAX_TEXT) break;
        best.assign(text, static_cast<size_t>(n));
        if (std::strtod(text, nullptr) == value) break;
    }
    if (best.empty()) return std::nullopt;
    // A sign the value lost in rounding is not typed.
    if (best.find_first_not_of("-0.") == std::string::npos) best = "0.0";
    return best;
}

ViewWindow zoom_input_out(const ViewWindow& w) {
    const double cx = w.xMin / 2 + w.xMax / 2, cy = w.yMin / 2 + w.yMax / 2;
    const double dx = w.xMax - w.xMin, dy = w.yMax - w.yMin;
    return ViewWindow{cx - dx, cx + dx, cy - dy, cy + dy};
}

ViewWindow zoom_input_in(const ViewWindow& w, int px, int py) {
    if (px < PLOT_LEFT || px > PLOT_LEFT + PLOT_W || py < PLOT_TOP || py > PLOT_TOP + PLOT_H) {
        px = PLOT_LEFT + PLOT_W / 2;
        py = PLOT_TOP + PLOT_H / 2;
    }
    // The plane's point under the pixel: x to the right, y upwards.
    const double re = w.xMin + (w.xMax - w.xMin) * (px - PLOT_LEFT) / PLOT_W;
    const double im = w.yMax - (w.yMax - w.yMin) * (py - PLOT_TOP) / PLOT_H;
    return ViewWindow{re - (re - w.xMin) / 2, re + (w.xMax - re) / 2, im - (im - w.yMin) / 2,
                      im + (w.yMax - im) / 2};
}

std::vector<ScriptCommand> zoom_input_commands(const ViewWindow& to, int pointerX, int pointerY) {
    const double values[4] = {to.xMin, to.xMax, to.yMin, to.yMax};
    std::vector<ScriptCommand> commands;
    for (int field = 0; field < 4; ++field) {
        const std::optional<std::string> text = zoom_input_text(values[field]);
        if (!text) return {};
        commands.push_back(script_move(FIELD_X, FIELD_Y[field]));
        commands.push_back(script_press(0));
        for (const char c : *text)
            commands.push_back(script_key(*bios_char_key(static_cast<uint8_t>(c))));
        commands.push_back(script_key(*bios_named_key(NamedKey::Enter, KEYMOD_NONE)));
    }
    commands.push_back(script_move(pointerX, pointerY));
    commands.push_back(script_key(*bios_char_key('s')));
    return commands;
}
