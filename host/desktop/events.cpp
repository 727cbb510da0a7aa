// SPDX-License-Identifier: MIT
#include "host/desktop/events.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "core/explorer.h"
#include "core/render.h"
#include "host/desktop/fullscreen.h"
#include "host/desktop/keymap.h"
#include "host/desktop/movie_process.h"
#include "host/desktop/overlay.h"
#include "host/desktop/present.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/speed.h"
#include "host/desktop/title.h"
#include "host/desktop/view.h"
#include "host/desktop/zoom_input.h"
#include "host/os/path_separator.h"
#include "host/pace/period_machines.h"
#include "host/session/bios_keys.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"

namespace {

enum class AfterStop { None, Back, Zoom };

struct Events {
    SDL_Window* window;
    bool mouse;
    bool squarePixels;
    bool swallowText;
    bool systemCursorShown;
    uint32_t setPosSeen;
    std::string screenshotDir;
    // Back or a zoom during a drawing: its STOP is handed over, and the Back
    // or the zoom's input goes once the stopped drawing is a point
    // (history_points_taken moved on).
    AfterStop afterStop;
    uint64_t pointsAtStop;
    ViewWindow zoomTo;
    std::string placeShown; // the place in the session the title shows
    uint64_t pointsShown;   // history_points_taken() then
    int movieSpeed;         // Ctrl+F6's time-lapse
    bool helpShown;         // F1's keys are over the window
    int arrowRepeats;       // auto-repeats of the arrow held
};

Events ev;

} // namespace

void events_start(SDL_Window* window, bool mouse, bool squarePixels,
                  const std::string& screenshotDir, int movieSpeed) {
    ev = Events{};
    ev.movieSpeed = movieSpeed;
    ev.window = window;
    ev.mouse = mouse;
    ev.squarePixels = squarePixels;
    ev.systemCursorShown = true;
    ev.setPosSeen = mdrv.setPosCount;
    ev.screenshotDir = screenshotDir;
    title_start(window);
    fullscreen_reset();
}

void events_session(bool mouse) {
    ev.mouse = mouse;
    ev.setPosSeen = mdrv.setPosCount;
    ev.afterStop = AfterStop::None;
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
// Back during a drawing stops it first, with the key t the explorer reads as
// STOP (so the record has it), and goes back once the stopped drawing is a
// point: Forward then comes back to it.
// True when the drawing under way is being stopped for `then`.
static bool stop_drawing_for(AfterStop then) {
    if (ev.afterStop != AfterStop::None || !feeder_push_now(script_key(*bios_char_key('t'))))
        return false;
    ev.afterStop = then;
    ev.pointsAtStop = history_points_taken();
    return true;
}

static void move_in_history(bool back) {
    if (feeder_replaying()) return;
    if (back && renderProgress.drawing) {
        stop_drawing_for(AfterStop::Back);
        return;
    }
    ev.afterStop = AfterStop::None;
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
        !movie_process_start(folder, history_record(), periodMachines[machine].name, ev.movieSpeed,
                             ev.mouse, path, error)) {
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

// The zoom's input, live: the fields typed, then START.
static void give_zoom(const ViewWindow& to) {
    const std::vector<ScriptCommand> input = zoom_input_commands(to, mdrv.x, mdrv.y);
    if (input.empty()) {
        title_message("No zoom: the window fields cannot take that window", SDL_GetTicks64());
        return;
    }
    for (const ScriptCommand& cmd : input)
        feeder_push_now(cmd);
}

// Zoom out (a key, the wheel) and the wheel's zoom in, as typed input. The
// window fields are edited with the mouse alone, so there is none without
// one; between drawings only, where the explorer waits in its command loop,
// and a drawing under way is stopped first. A key says why it did nothing;
// the wheel, whose notches come many at once, does not.
static void zoom_to(const ViewWindow& to, bool tell) {
    if (feeder_replaying()) return;
    const char* why = nullptr;
    if (!ev.mouse)
        why = "No zoom without the mouse: the window fields are edited with it";
    else if (renderProgress.drawing) {
        if (stop_drawing_for(AfterStop::Zoom)) ev.zoomTo = to;
        return;
    } else if (!history_at_point())
        why = "No zoom now: it goes from a view drawn (finish or give up what is under way)";
    if (!why) {
        give_zoom(to);
        return;
    }
    if (tell) title_message(why, SDL_GetTicks64());
}

// The pointer's screen pixel, or the plot area's centre when it is off the
// picture.
static void pointer_pixel(int& sx, int& sy) {
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    if (!view_to_screen(window_picture(), wx, wy, sx, sy)) sx = sy = -1;
}

static void wheel(const SDL_MouseWheelEvent& wheel) {
    int notches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    if (notches < 0) {
        zoom_to(zoom_input_out(explorerState.current), false);
        return;
    }
    int sx = 0, sy = 0;
    pointer_pixel(sx, sy);
    zoom_to(zoom_input_in(explorerState.current, sx, sy), false);
}

static const char* const HELP_TEXT =
    "The explorer: s START, t STOP, z ZOOM, c CLR, g GRID, r RESET, e EXIT (Ctrl+F8 too);\n"
    "x, y, i edit NUM. OF X, NUM. OF Y, ITERATION; the window fields with the mouse.\n"
    "The window: Alt+Enter full screen; Alt+Left, Alt+Right back and forward;\n"
    "Ctrl+- and the wheel zoom out, Ctrl++ in, the wheel in about the pointer;\n"
    "Ctrl+F5 screenshot, Ctrl+F6 movie; Ctrl+F11, Ctrl+F12 a slower, faster machine,\n"
    "Ctrl+F10 turbo; F1 these keys (any key takes them away).";

static bool is_arrow(SDL_Keycode sym) {
    return sym == SDLK_UP || sym == SDLK_DOWN || sym == SDLK_LEFT || sym == SDLK_RIGHT;
}

// An arrow held: each of the system's repeats gives one more arrow than the
// last, up to ARROW_MOST, so the keyboard's cross-hair speeds up (the
// explorer sees arrows only). Any other key starts over.
static constexpr int ARROW_MOST = 8;
static constexpr int REPEATS_A_STEP = 4;

static int arrows_for(const SDL_KeyboardEvent& key) {
    if (!key.repeat || !is_arrow(key.keysym.sym) ||
        (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) {
        ev.arrowRepeats = 0;
        return 1;
    }
    ++ev.arrowRepeats;
    return std::min(1 + ev.arrowRepeats / REPEATS_A_STEP, ARROW_MOST);
}

static void show_help() {
    ev.helpShown = true;
    overlay_show(HELP_TEXT, SDL_GetTicks64(), OVERLAY_HELP_MS, true);
    present_invalidate();
}

static void handle_key_down(const SDL_KeyboardEvent& key) {
    const HostKey hostKey = keymap_host_key(key.keysym.sym, key.keysym.mod);
    if (ev.helpShown && hostKey != HostKey::Help) {
        ev.helpShown = false;
        overlay_hide();
    }
    if (hostKey != HostKey::None) {
        ev.swallowText = false;
        if (key.repeat) return;
        if (hostKey == HostKey::Help) show_help();
        if (hostKey == HostKey::ZoomOut) zoom_to(zoom_input_out(explorerState.current), true);
        if (hostKey == HostKey::ZoomIn) zoom_to(zoom_input_in(explorerState.current, -1, -1), true);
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
    if (!down.key) return;
    for (int n = arrows_for(key); n > 0; --n)
        feeder_push_now(script_key(*down.key));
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
    case SDL_MOUSEWHEEL:
        wheel(event.wheel);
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

// The place in the session in the title; a place gone back or forward to
// (no new point) shown over the window too, where a full screen has no title.
static void show_place() {
    std::string place = history_place_text();
    if (place == ev.placeShown) return;
    const uint64_t points = history_points_taken();
    if (points == ev.pointsShown && !place.empty()) overlay_show(place, SDL_GetTicks64());
    ev.pointsShown = points;
    ev.placeShown = place;
    title_set(TitlePart::View, std::move(place));
}

// What was asked for during a drawing, once the drawing it stopped is a point.
static void after_stop() {
    if (ev.afterStop == AfterStop::None || history_points_taken() == ev.pointsAtStop) return;
    const AfterStop then = ev.afterStop;
    ev.afterStop = AfterStop::None;
    if (then == AfterStop::Back) history_back();
    if (then == AfterStop::Zoom) give_zoom(ev.zoomTo);
}

void events_pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        events_handle(event);
    after_stop();
    follow_program_pointer();
    movie_done();
    show_place();
    title_tick(SDL_GetTicks64());
    if (overlay_tick(SDL_GetTicks64())) present_invalidate();
}
