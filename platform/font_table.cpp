// Placeholder until tools/make_font.py generates the glyphs.
#include "platform/font.h"

const uint8_t font_8x14[FONT_GLYPHS][FONT_HEIGHT] = {};
