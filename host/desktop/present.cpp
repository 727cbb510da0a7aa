// SPDX-License-Identifier: MIT
#include "host/desktop/present.h"

#include "host/desktop/overlay.h"
#include "host/desktop/view.h"
#include "host/picture/frame.h"
#include "platform/ega_adapter.h"

namespace {

// State shared by all the functions here, filled by present_open and emptied of its handles by
// present_close. `screen` is made once and refilled for each frame, while `sharp` is made on
// demand by ensure_sharp and is null until an enlargement is needed.
struct Presenter {
    SDL_Renderer* renderer;
    SDL_Texture* screen; // 640x350, the frame as it is
    SDL_Texture* sharp;  // the frame enlarged by whole multiples
    // The factors `sharp` was made with; they mean something only while it is not null.
    int sharpKx, sharpKy;
    // Zero stands for no known limit, and ensure_sharp then skips that check.
    int maxTexW, maxTexH;
    bool squarePixels;
    bool dirty; // the window needs drawing afresh
};

Presenter pr;

} // namespace

bool present_open(SDL_Renderer* renderer, bool squarePixels) {
    // This overwrites the texture handles without destroying them, so an earlier presenter must go
    // through present_close first.
    pr = Presenter{};
    pr.renderer = renderer;
    pr.squarePixels = squarePixels;
    pr.dirty = true;
    frame_watch_reset();
    pr.screen = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  EGA_WIDTH, EGA_HEIGHT);
    if (!pr.screen) return false;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        pr.maxTexW = info.max_texture_width;
        pr.maxTexH = info.max_texture_height;
    }
    return true;
}

// Call this while the renderer still lives: SDL_DestroyRenderer frees its textures too, and the
// handles here would then dangle.
void present_close() {
    overlay_close();
    if (pr.sharp) SDL_DestroyTexture(pr.sharp);
    if (pr.screen) SDL_DestroyTexture(pr.screen);
    pr.sharp = pr.screen = nullptr;
    pr.renderer = nullptr;
}

void present_invalidate() {
    pr.dirty = true;
}

bool present_changed() {
    return pr.dirty || frame_due();
}

// The enlarged texture for whole factors kx, ky; false when the renderer
// cannot draw into textures or the size is beyond it.
static bool ensure_sharp(int kx, int ky) {
    if (pr.sharp && pr.sharpKx == kx && pr.sharpKy == ky) return true;
    // The old texture goes before the size check, so a refusal leaves `sharp` null and the next
    // call cannot take it for a match.
    if (pr.sharp) SDL_DestroyTexture(pr.sharp);
    pr.sharp = nullptr;
    const int w = EGA_WIDTH * kx, h = EGA_HEIGHT * ky;
    // Factors 4 and 5, for example, need 2560x1750, which a limit of 2048 refuses; present_frame
    // then scales straight from `screen`.
    if ((pr.maxTexW && w > pr.maxTexW) || (pr.maxTexH && h > pr.maxTexH)) return false;
    pr.sharp =
        SDL_CreateTexture(pr.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!pr.sharp) return false;
    SDL_SetTextureScaleMode(pr.sharp, SDL_ScaleModeLinear);
    pr.sharpKx = kx;
    pr.sharpKy = ky;
    return true;
}

void present_frame() {
    const uint8_t* screen = frame_latest();
    void* pixels = nullptr;
    int pitch = 0;
    // SDL gives the pitch in bytes and may pad the rows, so it can be more than 640 * 4 = 2560.
    if (SDL_LockTexture(pr.screen, nullptr, &pixels, &pitch) == 0) {
        frame_build(screen, static_cast<uint32_t*>(pixels), pitch);
        SDL_UnlockTexture(pr.screen);
    }
    frame_shown();
    pr.dirty = false;

    int ow = 0, oh = 0;
    // The size is in output pixels, which on a high-DPI display can differ from the window's own
    // size.
    SDL_GetRendererOutputSize(pr.renderer, &ow, &oh);
    const ViewRect pic = view_fit(ow, oh, pr.squarePixels);
    const SDL_Rect dest{pic.x, pic.y, pic.w, pic.h};
    int kx = 1, ky = 1;
    view_prescale(pic, kx, ky);

    SDL_Texture* source = pr.screen;
    if ((kx > 1 || ky > 1) && ensure_sharp(kx, ky) &&
        SDL_SetRenderTarget(pr.renderer, pr.sharp) == 0) {
        // Set at every frame, because the other branch leaves this same texture on linear scaling.
        SDL_SetTextureScaleMode(pr.screen, SDL_ScaleModeNearest);
        SDL_RenderCopy(pr.renderer, pr.screen, nullptr, nullptr);
        // Back to the window; otherwise the clear and the copy below would go into `sharp` itself.
        SDL_SetRenderTarget(pr.renderer, nullptr);
        source = pr.sharp;
    } else {
        // Shown at or below its own size: a smooth fit straight from the frame.
        SDL_SetTextureScaleMode(pr.screen, SDL_ScaleModeLinear);
    }
    SDL_SetRenderDrawColor(pr.renderer, 0, 0, 0, 255);
    // Clears the whole output, so what `dest` leaves uncovered becomes the black bars.
    SDL_RenderClear(pr.renderer);
    SDL_RenderCopy(pr.renderer, source, nullptr, &dest);
    overlay_draw(pr.renderer, ow, oh);
    SDL_RenderPresent(pr.renderer);
}
