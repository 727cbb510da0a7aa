// SPDX-License-Identifier: MIT
#include "host/desktop/fullscreen.h"

#include <SDL2/SDL_syswm.h>

#if EGABROT_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

struct Covered {
    bool on;
    SDL_Rect before; // the window's place and size before it covered the screen
};

// One state for the whole program, not one per window, so it has to be cleared when the window is
// replaced. `before` means something only while `on` is true.
Covered covered;

} // namespace

void fullscreen_reset() {
    covered = Covered{};
}

// Whether a window manager on this X11 display can grant full screen: an
// EWMH one lists _NET_WM_STATE_FULLSCREEN in the root window's
// _NET_SUPPORTED. True off X11, where the system grants it itself.
static bool manager_grants_fullscreen(SDL_Window* window) {
#if EGABROT_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // True looks up atoms that already exist and creates none. A name never interned on this
    // server cannot have been announced by a manager, so None means no.
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported == None || fullscreen == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        // Xlib returns format 32 data as an array of C longs, the size of an Atom, even where a
        // long has 64 bits.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = atoms[i] == fullscreen;
    }
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

void fullscreen_toggle(SDL_Window* window) {
    // Checked first, since SDL's flags do not show a window covered by hand: the code below could
    // cover it again and save the screen's size as `before`.
    if (covered.on) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, covered.before.w, covered.before.h);
        SDL_SetWindowPosition(window, covered.before.x, covered.before.y);
        covered.on = false;
        return;
    }
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    if (full || manager_grants_fullscreen(window)) {
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_Rect screen{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return;
    // Read before the window is changed: a 1280x960 window at 100,80 is kept as {100, 80, 1280,
    // 960}, which the next toggle restores.
    SDL_GetWindowPosition(window, &covered.before.x, &covered.before.y);
    SDL_GetWindowSize(window, &covered.before.w, &covered.before.h);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    covered.on = true;
}
