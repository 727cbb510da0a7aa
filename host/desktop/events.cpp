// SPDX-License-Identifier: MIT
#include "host/desktop/events.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "core/explorer.h"
#include "host/desktop/fullscreen.h"
#include "host/desktop/keymap.h"
#include "host/desktop/movie_process.h"
#include "host/desktop/present.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/speed.h"
#include "host/desktop/title.h"
#include "host/desktop/view.h"
#include "host/os/path_separator.h"
#include "host/pace/period_machines.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"

namespace {

struct Events {
    SDL_Window* window;
    bool mouse;
    bool squarePixels;
    bool swallowText;
    bool systemCursorShown;
    uint32_t setPosSeen;
    std::string screenshotDir;
};

Events ev;

} // namespace

void events_start(SDL_Window* window, bool mouse, bool squarePixels,
                  const std::string& screenshotDir) {
    ev = Events{window, mouse, squarePixels, false, true, mdrv.setPosCount, screenshotDir};
    title_start(window);
    fullscreen_reset();
}

void events_session(bool mouse) {
    ev.mouse = mouse;
    ev.setPosSeen = mdrv.setPosCount;
}

std::string events_file_name(const std::string& opened) {
    if (session_file_is_link(opened)) return "the link";
    return opened.substr(path_name_start(opened));
}

static ViewRect window_picture() {
    int w = 0, h = 0;
    SDL_GetWindowSize(ev.window, &w, &h);
    return view_fit(w, h, ev.squarePixels);
}

static void show_system_cursor(bool shown) {
    if (shown == ev.systemCursorShown) return;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    ev.systemCursorShown = shown;
}

// The host pointer at window point (wx, wy): the driver's pointer follows it,
// and the system's own pointer gives way to the driver's over the picture.
static void pointer_at(int wx, int wy) {
    int sx = 0, sy = 0;
    const bool over = view_to_screen(window_picture(), wx, wy, sx, sy);
    show_system_cursor(!(over && ev.mouse));
    if (ev.mouse) feeder_push_now(script_move(sx, sy));
}

// The paths (or the reason there are none) go to the terminal, and the
// title says it too, for a launch from a menu, which has no terminal.
static void take_screenshot() {
    std::string error;
    const std::string folder = screenshot_folder(ev.screenshotDir, screenshot_env(), error);
    ScreenshotFiles files;
    if (folder.empty() || !screenshot_save(folder, explorerState, history_record(), files, error)) {
        std::fprintf(stderr, "egabrot: %s\n", error.c_str());
        title_message("No screenshot: " + error, SDL_GetTicks64());
        return;
    }
    std::printf("%s\n%s\n", files.screen.c_str(), files.copy.c_str());
    std::fflush(stdout);
    // The folder is the one the name was joined to, root included.
    const size_t name = path_name_start(files.screen);
    const std::string saved =
        "Saved " + files.screen.substr(name) + " in " +
        (name == 1 ? files.screen.substr(0, 1) : files.screen.substr(0, name - 1));
    title_message(saved, SDL_GetTicks64());
}

// Back and Forward are carried out at the host's next history_apply; with
// nowhere to go the title says so.
// While a session opened from a file is being replayed there is no view to
// go to yet.
static void move_in_history(bool back) {
    if (feeder_replaying()) return;
    if (back ? history_back() : history_forward()) return;
    title_message(back ? "No earlier view" : "No later view", SDL_GetTicks64());
}

// A file (or a link's text) dropped on the window: opened in place of the
// session, or refused with its reason, the session going on as it was.
static SessionFile read_dropped(const std::string& path) {
    // A FIFO or a device, which a file manager does not drop, could keep
    // the window waiting for ever.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        SessionFile file;
        file.error = quote_name(path) + ": not a regular file";
        return file;
    }
    return session_file_read(path);
}

static void open_dropped(const char* dropped, bool isText) {
    const std::string given = dropped ? dropped : "";
    SDL_free(const_cast<char*>(dropped));
    SessionFile file =
        isText ? session_file_decode(given, "the dropped text") : read_dropped(given);
    const std::string name = isText ? "the dropped text" : events_file_name(given);
    if (!file.ok) {
        std::fprintf(stderr, "egabrot: %s\n", file.error.c_str());
        title_message("Not opened: " + file.error, SDL_GetTicks64());
        return;
    }
    if (!file.warning.empty()) std::fprintf(stderr, "egabrot: %s\n", file.warning.c_str());
    title_message("Opened " + name, SDL_GetTicks64());
    throw SessionSwitch{std::move(file)};
}

// Ctrl+F6: the session so far replayed into a movie at the window's
// machine (at max, the fastest period one), made beside the window.
static void take_movie() {
    std::string error, path;
    const std::string folder = screenshot_folder(ev.screenshotDir, screenshot_env(), error);
    const int machine = speed_machine() == PERIOD_MAX ? PERIOD_MOVIE_DEFAULT : speed_machine();
    if (folder.empty() ||
        !movie_process_start(folder, history_record(), periodMachines[machine].name, ev.mouse, path,
                             error)) {
        std::fprintf(stderr, "egabrot: %s\n", error.c_str());
        title_message("No movie: " + error, SDL_GetTicks64());
        return;
    }
    title_message("Making " + path.substr(path_name_start(path)) + " at " +
                      periodMachines[machine].machine,
                  SDL_GetTicks64());
}

// A movie done: its path to the terminal, what came of it in the title.
static void movie_done() {
    std::string saved, message;
    if (!movie_process_poll(saved, message)) return;
    if (!saved.empty()) {
        std::printf("%s\n", saved.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "egabrot: %s\n", message.c_str());
    }
    title_message(message, SDL_GetTicks64());
}

static void toggle_fullscreen() {
    fullscreen_toggle(ev.window);
    present_invalidate();
}

static void handle_key_down(const SDL_KeyboardEvent& key) {
    const HostKey hostKey = keymap_host_key(key.keysym.sym, key.keysym.mod);
    if (hostKey != HostKey::None) {
        ev.swallowText = false;
        if (key.repeat) return;
        if (hostKey == HostKey::ToggleFullscreen) toggle_fullscreen();
        if (hostKey == HostKey::Screenshot) take_screenshot();
        if (hostKey == HostKey::Movie) take_movie();
        if (hostKey == HostKey::Slower) speed_step(-1);
        if (hostKey == HostKey::Faster) speed_step(1);
        if (hostKey == HostKey::Turbo) speed_toggle_turbo();
        if (hostKey == HostKey::Back || hostKey == HostKey::Forward)
            move_in_history(hostKey == HostKey::Back);
        return;
    }
    const KeyDown down = keymap_key_down(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
    ev.swallowText = down.swallowText;
    if (down.key) feeder_push_now(script_key(*down.key));
}

void events_handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        throw HostStop{0};
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) throw HostStop{0};
        if (event.window.event == SDL_WINDOWEVENT_LEAVE) show_system_cursor(true);
        present_invalidate();
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        present_invalidate();
        break;
    case SDL_KEYDOWN:
        handle_key_down(event.key);
        break;
    case SDL_TEXTINPUT:
        if (ev.swallowText) {
            ev.swallowText = false;
            break;
        }
        for (const BiosKey& key : keymap_text(event.text.text))
            feeder_push_now(script_key(key));
        break;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        open_dropped(event.drop.file, event.type == SDL_DROPTEXT);
        break;
    case SDL_MOUSEMOTION:
        pointer_at(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        pointer_at(event.button.x, event.button.y);
        // The back and forward buttons are the window's, mouse or not.
        if (event.button.button == SDL_BUTTON_X1 || event.button.button == SDL_BUTTON_X2)
            move_in_history(event.button.button == SDL_BUTTON_X1);
        if (!ev.mouse) break;
        if (event.button.button == SDL_BUTTON_LEFT) feeder_push_now(script_press(0));
        if (event.button.button == SDL_BUTTON_RIGHT) feeder_push_now(script_press(1));
        break;
    default:
        break;
    }
}

// When the program has set the pointer (function 4), the host pointer goes
// there too, while the window has the keyboard: moving the pointer of a
// window the user is not working in would be rude.
static void follow_program_pointer() {
    if (mdrv.setPosCount == ev.setPosSeen) return;
    ev.setPosSeen = mdrv.setPosCount;
    // A session being replayed moves its own pointer; the user's is left be.
    if (!ev.mouse || feeder_replaying() ||
        !(SDL_GetWindowFlags(ev.window) & SDL_WINDOW_INPUT_FOCUS))
        return;
    feeder_drop_moves();
    int wx = 0, wy = 0;
    view_to_window(window_picture(), mdrv.x, mdrv.y, wx, wy);
    SDL_WarpMouseInWindow(ev.window, wx, wy);
}

void events_pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        events_handle(event);
    follow_program_pointer();
    movie_done();
    title_set(TitlePart::View, history_place_text());
    title_tick(SDL_GetTicks64());
}
