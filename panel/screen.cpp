// SPDX-License-Identifier: MIT
#include "panel/screen.h"

#include "panel/layout.h"
#include "platform/gfx.h"

// Fixed colours of the screen; the four variable ones come from the caller.
static constexpr int16_t BACKGROUND = 1;
static constexpr int16_t OUTER_FRAME = 14;
static constexpr int16_t HOT_KEY = 14;
static constexpr int16_t TITLE = 14;
static constexpr int16_t LABEL = 11;
static constexpr int16_t CAPTION = 12;

struct TextItem {
    int16_t colour;
    TextPos pos;
    const char* text;
};

// The cell `offset` columns on from pos: where a hot-key letter stands in its
// label or caption.
static constexpr TextPos at(TextPos pos, int offset) {
    return {pos.row, static_cast<int16_t>(pos.column + offset)};
}

static constexpr TextPos label(int16_t row) {
    return {row, LABEL_COLUMN};
}

// The two captions that show a running command. A caption's hot-key letter is
// its first letter, after the leading space of " ZOOM".
struct Caption {
    TextPos pos;
    const char* text;
    int hotKey; // index of the hot-key letter in text
};
static constexpr Caption START_CAPTION = {START_BUTTON.caption, "START", 0};
static constexpr Caption ZOOM_CAPTION = {ZOOM_BUTTON.caption, " ZOOM", 1};

// Later items replace the cells of earlier ones: each hot-key letter is
// written over its label or caption in the hot-key colour. The hot keys of
// "NUM. OF X:" and "NUM. OF Y:" are their X and Y, 8 cells in; STOP's letter
// is its "T", since "S" belongs to START.
static constexpr TextItem TEXT_ITEMS[] = {
    {TITLE, TITLE_POS, "MANDELBROT SET"},
    {LABEL, label(ROW_NUM_X), "NUM. OF X:"},
    {LABEL, label(ROW_NUM_Y), "NUM. OF Y:"},
    {LABEL, label(ROW_ITERATIONS), "ITERATION:"},
    {LABEL, label(ROW_X_MIN), "XMIN:"},
    {LABEL, label(ROW_X_MAX), "XMAX:"},
    {LABEL, label(ROW_Y_MIN), "YMIN:"},
    {LABEL, label(ROW_Y_MAX), "YMAX:"},
    {CAPTION, START_CAPTION.pos, START_CAPTION.text},
    {CAPTION, RESET_BUTTON.caption, " RESET"},
    {CAPTION, STOP_BUTTON.caption, " STOP"},
    {CAPTION, CLR_BUTTON.caption, "CLR"},
    {CAPTION, GRID_BUTTON.caption, " GRID"},
    {CAPTION, ZOOM_CAPTION.pos, ZOOM_CAPTION.text},
    {CAPTION, EXIT_BUTTON.caption, " EXIT"},
    {HOT_KEY, at(label(ROW_NUM_X), 8), "X"},
    {HOT_KEY, at(label(ROW_NUM_Y), 8), "Y"},
    {HOT_KEY, label(ROW_ITERATIONS), "I"},
    {HOT_KEY, START_BUTTON.caption, "S"},
    {HOT_KEY, CLR_BUTTON.caption, "C"},
    {HOT_KEY, at(GRID_BUTTON.caption, 1), "G"},
    {HOT_KEY, at(RESET_BUTTON.caption, 1), "R"},
    {HOT_KEY, at(ZOOM_BUTTON.caption, 1), "Z"},
    {HOT_KEY, at(EXIT_BUTTON.caption, 1), "E"},
    {HOT_KEY, at(STOP_BUTTON.caption, 2), "T"},
};

static void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    gfx_moveto(x1, y1);
    gfx_lineto(x2, y2);
}

static void rectangle(int16_t kind, const ScreenRect& r) {
    gfx_rectangle(kind, r.x1, r.y1, r.x2, r.y2);
}

void draw_screen(int16_t plotColor, int16_t panelColor, int16_t frameColor, int16_t ruleColor) {
    // From (1,1), not (0,0): the top pixel row and the left pixel column keep
    // what the mode set left there.
    gfx_set_color(BACKGROUND);
    gfx_rectangle(GFX_FILL, 1, 1, EGA_WIDTH - 1, EGA_HEIGHT - 1);
    gfx_set_color(plotColor);
    gfx_rectangle(GFX_FILL, PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM);
    gfx_set_color(OUTER_FRAME);
    rectangle(GFX_BORDER, PLOT_FRAME);
    gfx_set_color(panelColor);
    rectangle(GFX_FILL, PANEL);

    // Six field separators as the top and bottom sides of three rectangles,
    // the seventh as a line; the rectangles' upright sides lie on the panel
    // border, which the last outline paints over.
    gfx_set_color(ruleColor);
    gfx_rectangle(GFX_BORDER, PANEL.x1, text_row_top(ROW_NUM_Y), PANEL.x2,
                  text_row_top(ROW_ITERATIONS));
    gfx_rectangle(GFX_BORDER, PANEL.x1, text_row_top(ROW_X_MIN), PANEL.x2, text_row_top(ROW_X_MAX));
    gfx_rectangle(GFX_BORDER, PANEL.x1, text_row_top(ROW_Y_MIN), PANEL.x2, text_row_top(ROW_Y_MAX));
    const int16_t lastSeparator = text_row_top(ROW_Y_MAX + 1);
    line(PANEL.x1, lastSeparator, PANEL.x2, lastSeparator);
    // The button grid: three rows of three cells; the middle row is bounded
    // by the bottom side of the first outline and the top side of the second.
    gfx_rectangle(GFX_BORDER, PANEL.x1, BUTTON_LINE_Y[0], PANEL.x2, BUTTON_LINE_Y[1]);
    gfx_rectangle(GFX_BORDER, PANEL.x1, BUTTON_LINE_Y[2], PANEL.x2, BUTTON_LINE_Y[3]);
    line(BUTTON_LINE_X[1], BUTTON_LINE_Y[0], BUTTON_LINE_X[1], BUTTON_LINE_Y[3]);
    line(BUTTON_LINE_X[2], BUTTON_LINE_Y[0], BUTTON_LINE_X[2], BUTTON_LINE_Y[3]);

    gfx_set_color(frameColor);
    gfx_rectangle(GFX_BORDER, PLOT_LEFT, PLOT_TOP, PLOT_RIGHT, PLOT_BOTTOM);
    rectangle(GFX_BORDER, PANEL);

    int16_t colour = -1;
    for (const TextItem& item : TEXT_ITEMS) {
        if (item.colour != colour) {
            colour = item.colour;
            gfx_set_text_color(colour);
        }
        gfx_set_text_pos(item.pos.row, item.pos.column);
        gfx_out_text(item.text);
    }
}

static const Caption& caption_of(Button button) {
    return button == Button::Start ? START_CAPTION : ZOOM_CAPTION;
}

// Busy paints the caption from its hot-key letter on in the hot-key colour;
// idle repaints it from the cell after the letter, which stays as
// draw_screen left it.
void caption_busy(Button button) {
    const Caption& caption = caption_of(button);
    gfx_set_text_color(HOT_KEY);
    const TextPos pos = at(caption.pos, caption.hotKey);
    gfx_set_text_pos(pos.row, pos.column);
    gfx_out_text(caption.text + caption.hotKey);
}

void caption_idle(Button button) {
    const Caption& caption = caption_of(button);
    gfx_set_text_color(CAPTION);
    const TextPos pos = at(caption.pos, caption.hotKey + 1);
    gfx_set_text_pos(pos.row, pos.column);
    gfx_out_text(caption.text + caption.hotKey + 1);
}
