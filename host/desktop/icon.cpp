// SPDX-License-Identifier: MIT
#include "host/desktop/icon.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "egabrot_icon.h"
#include "host/picture/png.h"

// Tells SDL the program's names through hints, which must be set before SDL starts its video, then
// gives the finished window an icon decoded from the PNG bytes built in.
void icon_name_window() {
    SDL_SetHint(SDL_HINT_APP_NAME, "egabrot");
    // WM_CLASS, as the desktop entry's StartupWMClass names it.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", "egabrot");
    // A Wayland compositor matches the app id to the desktop entry's name.
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.egabrot");
}

void icon_set(SDL_Window* window) {
    IndexedImage image;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(EGABROT_ICON_PNG),
                                 sizeof EGABROT_ICON_PNG);
    if (!png_decode_indexed(bytes, "the icon", image, error) || image.palette.empty()) return;
    // The surface borrows image.pixels without copying, so image must outlive it; at one byte a
    // pixel the pitch equals the width.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        image.pixels.data(), image.width, image.height, 8, image.width, SDL_PIXELFORMAT_INDEX8);
    if (!surface) return;
    SDL_Color colours[256];
    // Capped to fit colours; a 16-entry palette sets 16 and leaves the rest unread.
    const int count = static_cast<int>(std::min<size_t>(image.palette.size(), 256));
    for (int i = 0; i < count; ++i)
        colours[i] = SDL_Color{image.palette[i].r, image.palette[i].g, image.palette[i].b, 255};
    SDL_SetPaletteColors(surface->format->palette, colours, 0, count);
    SDL_SetWindowIcon(window, surface);
    // SDL keeps its own copy of the icon, so the surface can go.
    SDL_FreeSurface(surface);
}
