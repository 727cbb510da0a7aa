// SPDX-License-Identifier: MIT
// The fixed screen: plot area, control panel, captions and hot-key letters.
//
// draw_screen paints the whole picture in a fixed order, graphics first and
// text after, each step over what earlier ones left; it writes no parameter
// values (the value display rule in panel/fields.h does). caption_busy and
// caption_idle repaint the START or ZOOM caption to show that the command is
// running or has ended; idle leaves the cells exactly as draw_screen did.
#pragma once

#include <cstdint>

enum class Button { Start, Zoom };

// The colours the main routine paints with: black plot area, cyan panel,
// yellow frames, red rules.
constexpr int16_t PLOT_COLOUR = 0;
constexpr int16_t PANEL_COLOUR = 3;
constexpr int16_t FRAME_COLOUR = 14;
constexpr int16_t RULE_COLOUR = 4;

void draw_screen(int16_t plotColor, int16_t panelColor, int16_t frameColor, int16_t ruleColor);
void caption_busy(Button button);
void caption_idle(Button button);
