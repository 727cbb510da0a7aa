#include "panel/screen.h"

#include "platform/gfx.h"

// Fixed colours of the screen; the four variable ones come from the caller.
static constexpr int16_t BACKGROUND = 1;
static constexpr int16_t OUTER_FRAME = 14;
static constexpr int16_t HOT_KEY = 14;
static constexpr int16_t TITLE = 14;
static constexpr int16_t LABEL = 11;
static constexpr int16_t CAPTION = 12;

struct TextItem {
    int16_t color;
    int16_t row, column;
    const char* text;
};

// Later items replace the cells of earlier ones: each hot-key letter is
// written over its label or caption in the hot-key colour. STOP's letter is
// its "T", since "S" belongs to START.
static constexpr TextItem TEXT_ITEMS[] = {
    {TITLE, 5, 61, "MANDELBROT SET"}, {LABEL, 10, 59, "NUM. OF X:"}, {LABEL, 11, 59, "NUM. OF Y:"},
    {LABEL, 12, 59, "ITERATION:"},    {LABEL, 13, 59, "XMIN:"},      {LABEL, 14, 59, "XMAX:"},
    {LABEL, 15, 59, "YMIN:"},         {LABEL, 16, 59, "YMAX:"},      {CAPTION, 18, 59, "START"},
    {CAPTION, 20, 73, " RESET"},      {CAPTION, 22, 59, " STOP"},    {CAPTION, 18, 73, "CLR"},
    {CAPTION, 20, 66, " GRID"},       {CAPTION, 22, 66, " ZOOM"},    {CAPTION, 22, 73, " EXIT"},
    {HOT_KEY, 10, 67, "X"},           {HOT_KEY, 11, 67, "Y"},        {HOT_KEY, 12, 59, "I"},
    {HOT_KEY, 18, 59, "S"},           {HOT_KEY, 18, 73, "C"},        {HOT_KEY, 20, 67, "G"},
    {HOT_KEY, 20, 74, "R"},           {HOT_KEY, 22, 67, "Z"},        {HOT_KEY, 22, 74, "E"},
    {HOT_KEY, 22, 61, "T"},
};

static void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    gfx_moveto(x1, y1);
    gfx_lineto(x2, y2);
}

void draw_screen(int16_t plotColor, int16_t panelColor, int16_t frameColor, int16_t ruleColor) {
    // From (1,1), not (0,0): the top pixel row and the left pixel column keep
    // what the mode set left there.
    gfx_set_color(BACKGROUND);
    gfx_rectangle(GFX_FILL, 1, 1, 639, 349);
    gfx_set_color(plotColor);
    gfx_rectangle(GFX_FILL, 28, 22, 428, 322);
    gfx_set_color(OUTER_FRAME);
    gfx_rectangle(GFX_BORDER, 24, 19, 432, 325);
    gfx_set_color(panelColor);
    gfx_rectangle(GFX_FILL, 460, 35, 628, 315);

    // Six field separators as the top and bottom sides of three rectangles,
    // the seventh as a line; the rectangles' upright sides lie on the panel
    // border, which the last outline paints over.
    gfx_set_color(ruleColor);
    gfx_rectangle(GFX_BORDER, 460, 140, 628, 154);
    gfx_rectangle(GFX_BORDER, 460, 168, 628, 182);
    gfx_rectangle(GFX_BORDER, 460, 196, 628, 210);
    line(460, 224, 628, 224);
    // The button grid: three rows of three cells; the middle row is bounded
    // by the bottom side of the first outline and the top side of the second.
    gfx_rectangle(GFX_BORDER, 460, 231, 628, 259);
    gfx_rectangle(GFX_BORDER, 460, 287, 628, 315);
    line(516, 231, 516, 315);
    line(572, 231, 572, 315);

    gfx_set_color(frameColor);
    gfx_rectangle(GFX_BORDER, 28, 22, 428, 322);
    gfx_rectangle(GFX_BORDER, 460, 35, 628, 315);

    int16_t color = -1;
    for (const TextItem& item : TEXT_ITEMS) {
        if (item.color != color) {
            color = item.color;
            gfx_set_text_color(color);
        }
        gfx_set_text_pos(item.row, item.column);
        gfx_out_text(item.text);
    }
}

// Busy paints the whole caption in the hot-key colour; idle repaints it from
// the cell after the hot-key letter, which stays as draw_screen left it.
void caption_busy(Button button) {
    gfx_set_text_color(HOT_KEY);
    if (button == Button::Start) {
        gfx_set_text_pos(18, 59);
        gfx_out_text("START");
    } else {
        gfx_set_text_pos(22, 67);
        gfx_out_text("ZOOM");
    }
}

void caption_idle(Button button) {
    gfx_set_text_color(CAPTION);
    if (button == Button::Start) {
        gfx_set_text_pos(18, 60);
        gfx_out_text("TART");
    } else {
        gfx_set_text_pos(22, 68);
        gfx_out_text("OOM");
    }
}
