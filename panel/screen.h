// The fixed screen: plot area, control panel, captions and hot-key letters.
#pragma once

#include <cstdint>

enum class Button { Start, Zoom };

void draw_screen(int16_t plotColor, int16_t panelColor, int16_t frameColor, int16_t ruleColor);
void caption_busy(Button button);
void caption_idle(Button button);
