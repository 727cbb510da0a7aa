#include "host/desktop/desktop.h"

#include <SDL2/SDL.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/explorer.h"
#include "egabrot_version.h"
#include "host/common/wait_settle.h"
#include "host/desktop/frame.h"
#include "host/desktop/input.h"
#include "host/desktop/keymap.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/view.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"

namespace {

struct Options {
    bool noMouse = false;
    bool squarePixels = false;
    bool fullscreen = false;
    int scale = 0; // 0: the largest that fits the desktop
    std::string record;
};

// What the cursor looked like in the last frame shown.
struct CursorLook {
    bool visible;
    int16_t x, y;
    bool operator==(const CursorLook&) const = default;
};

struct Desktop {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* screen; // 640x350, the frame as it is
    SDL_Texture* sharp;  // the frame enlarged by whole multiples
    int sharpKx, sharpKy;
    int maxTexW, maxTexH;
    bool squarePixels;
    bool mouse;

    uint64_t frameTicks; // performance-counter ticks from one frame to the next
    uint64_t nextFrame;
    int pollCountdown;

    uint32_t shownEga;
    CursorLook shownCursor;
    bool dirty; // the window needs drawing afresh (shown, resized)
    uint32_t setPosSeen;
    bool swallowText;
    bool systemCursorShown;
    WaitSettle waits;
    std::FILE* record;
};

Desktop dk;

} // namespace

// How many host_poll calls go by between two looks at the clock. The clock
// costs some tens of nanoseconds; one sample of the drawing makes two polls
// and may take up to a few hundred microseconds at a high iteration limit, so
// 64 polls keep a due frame, and STOP, well within one frame.
static constexpr int POLL_CLOCK_INTERVAL = 64;
// How long a wait sleeps when nothing needs showing: only input can change
// anything then, and input wakes the wait at once.
static constexpr int IDLE_SLEEP_MS = 100;
static constexpr int DEFAULT_REFRESH_HZ = 60;
static constexpr int MIN_REFRESH_HZ = 30;
static constexpr int MAX_REFRESH_HZ = 240;
static constexpr int MAX_SCALE = 16;
// Room the window manager's title bar and borders take from the desktop.
static constexpr int DECORATION_W = 16;
static constexpr int DECORATION_H = 64;

static constexpr const char* HEADLESS_FORM =
    "egabrot --headless --script FILE [--screenshot OUT.png] [--state OUT.json] [--no-mouse]";

static void print_usage() {
    std::printf(
        "usage: egabrot [--no-mouse] [--square-pixels] [--scale N] [--fullscreen] [--record "
        "FILE]\n"
        "       %s\n"
        "\n"
        "Opens the Mandelbrot-set explorer in a window.\n"
        "  --no-mouse       the mouse driver reports no mouse; ZOOM then takes the arrow keys\n"
        "  --square-pixels  show each screen pixel square (640x350) instead of at the 4:3\n"
        "                   shape of the monitors the screen was made for (640x480)\n"
        "  --scale N        open the window N times that size, N from 1 to %d\n"
        "  --fullscreen     start full screen\n"
        "  --record FILE    write the session's input to FILE as a script for --headless\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "\n"
        "Keys of the window: Alt+Enter full screen on and off; Ctrl+F5 writes a screenshot\n"
        "egabrot-NNNN.png into the current folder. Closing the window ends the program.\n",
        HEADLESS_FORM, MAX_SCALE);
}

enum class ParseResult { Run, Exit, Bad };

static bool parse_scale(std::string_view text, int& scale) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 1 || value > MAX_SCALE)
        return false;
    scale = value;
    return true;
}

static ParseResult parse_options(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // --name=value is taken as --name value.
        std::string_view name = arg, value;
        bool inlineValue = false;
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            auto eq = arg.find('=');
            if (eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
        }
        const bool takesValue = name == "--scale" || name == "--record";
        const bool isFlag = name == "--help" || name == "--version" || name == "--no-mouse" ||
                            name == "--square-pixels" || name == "--fullscreen";
        if (isFlag && inlineValue) {
            std::fprintf(stderr, "egabrot: %.*s takes no value\n", static_cast<int>(name.size()),
                         name.data());
            return ParseResult::Bad;
        }
        if (takesValue && !inlineValue) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "egabrot: %s needs a value (see egabrot --help)\n", argv[i]);
                return ParseResult::Bad;
            }
            value = argv[++i];
        }

        if (name == "--help" || name == "-h") {
            print_usage();
            return ParseResult::Exit;
        } else if (name == "--version") {
            std::puts(EGABROT_VERSION_LINE);
            return ParseResult::Exit;
        } else if (name == "--no-mouse") {
            opt.noMouse = true;
        } else if (name == "--square-pixels") {
            opt.squarePixels = true;
        } else if (name == "--fullscreen") {
            opt.fullscreen = true;
        } else if (name == "--scale") {
            if (!parse_scale(value, opt.scale)) {
                std::fprintf(stderr,
                             "egabrot: --scale takes a whole number from 1 to %d, not '%.*s'\n",
                             MAX_SCALE, static_cast<int>(value.size()), value.data());
                return ParseResult::Bad;
            }
        } else if (name == "--record") {
            if (value.empty()) {
                std::fprintf(stderr, "egabrot: --record needs a file name\n");
                return ParseResult::Bad;
            }
            opt.record = std::string(value);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "egabrot: unknown option '%s' (see egabrot --help)\n", argv[i]);
            return ParseResult::Bad;
        } else {
            std::fprintf(stderr, "egabrot: unexpected argument '%s' (see egabrot --help)\n",
                         argv[i]);
            return ParseResult::Bad;
        }
    }
    return ParseResult::Run;
}

static ViewRect window_picture() {
    int w = 0, h = 0;
    SDL_GetWindowSize(dk.window, &w, &h);
    return view_fit(w, h, dk.squarePixels);
}

static CursorLook cursor_look() {
    if (!mdrv_cursor_visible()) return CursorLook{false, 0, 0};
    return CursorLook{true, mdrv.x, mdrv.y};
}

// The screen's colour numbers as last presented.
static uint8_t shownScreen[EGA_WIDTH * EGA_HEIGHT];

// Display memory may be written without a visible change: the rubber band
// takes its outline away and draws it again at every pass while it waits for
// the second press. Such a write is not worth a frame, or that wait would
// keep presenting at the display's rate.
static bool screen_changed() {
    if (ega.generation == dk.shownEga) return false;
    static uint8_t now[EGA_WIDTH * EGA_HEIGHT];
    ega_snapshot(now);
    dk.shownEga = ega.generation;
    return std::memcmp(now, shownScreen, sizeof now) != 0;
}

static bool frame_changed() {
    if (dk.dirty || !(cursor_look() == dk.shownCursor)) return true;
    if (!screen_changed()) return false;
    dk.dirty = true; // the snapshot is taken; the frame is due all the same
    return true;
}

// The enlarged texture for whole factors kx, ky; false when the renderer
// cannot draw into textures or the size is beyond it.
static bool ensure_sharp(int kx, int ky) {
    if (dk.sharp && dk.sharpKx == kx && dk.sharpKy == ky) return true;
    if (dk.sharp) SDL_DestroyTexture(dk.sharp);
    dk.sharp = nullptr;
    const int w = EGA_WIDTH * kx, h = EGA_HEIGHT * ky;
    if ((dk.maxTexW && w > dk.maxTexW) || (dk.maxTexH && h > dk.maxTexH)) return false;
    dk.sharp =
        SDL_CreateTexture(dk.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!dk.sharp) return false;
    SDL_SetTextureScaleMode(dk.sharp, SDL_ScaleModeLinear);
    dk.sharpKx = kx;
    dk.sharpKy = ky;
    return true;
}

static void present() {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(dk.screen, nullptr, &pixels, &pitch) == 0) {
        frame_build(static_cast<uint32_t*>(pixels), pitch);
        SDL_UnlockTexture(dk.screen);
    }
    dk.shownEga = ega.generation;
    ega_snapshot(shownScreen);
    dk.shownCursor = cursor_look();
    dk.dirty = false;

    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(dk.renderer, &ow, &oh);
    const ViewRect pic = view_fit(ow, oh, dk.squarePixels);
    const SDL_Rect dest{pic.x, pic.y, pic.w, pic.h};
    int kx = 1, ky = 1;
    view_prescale(pic, kx, ky);

    SDL_Texture* source = dk.screen;
    if ((kx > 1 || ky > 1) && ensure_sharp(kx, ky) &&
        SDL_SetRenderTarget(dk.renderer, dk.sharp) == 0) {
        SDL_SetTextureScaleMode(dk.screen, SDL_ScaleModeNearest);
        SDL_RenderCopy(dk.renderer, dk.screen, nullptr, nullptr);
        SDL_SetRenderTarget(dk.renderer, nullptr);
        source = dk.sharp;
    } else {
        // Shown at or below its own size: a smooth fit straight from the frame.
        SDL_SetTextureScaleMode(dk.screen, SDL_ScaleModeLinear);
    }
    SDL_SetRenderDrawColor(dk.renderer, 0, 0, 0, 255);
    SDL_RenderClear(dk.renderer);
    SDL_RenderCopy(dk.renderer, source, nullptr, &dest);
    SDL_RenderPresent(dk.renderer);
}

static void show_system_cursor(bool shown) {
    if (shown == dk.systemCursorShown) return;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    dk.systemCursorShown = shown;
}

// The host pointer at window point (wx, wy): the driver's pointer follows it,
// and the system's own pointer gives way to the driver's over the picture.
static void pointer_at(int wx, int wy) {
    int sx = 0, sy = 0;
    const bool over = view_to_screen(window_picture(), wx, wy, sx, sy);
    show_system_cursor(!(over && dk.mouse));
    if (dk.mouse) input_push_move(sx, sy);
}

static void take_screenshot() {
    std::string path, error;
    if (screenshot_save("", explorerState, path, error)) {
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "egabrot: %s\n", error.c_str());
    }
}

static void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(dk.window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(dk.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    dk.dirty = true;
}

static void handle_key_down(const SDL_KeyboardEvent& key) {
    const HostKey hostKey = keymap_host_key(key.keysym.sym, key.keysym.mod);
    if (hostKey != HostKey::None) {
        dk.swallowText = false;
        if (key.repeat) return;
        if (hostKey == HostKey::ToggleFullscreen) toggle_fullscreen();
        if (hostKey == HostKey::Screenshot) take_screenshot();
        return;
    }
    const KeyDown down = keymap_key_down(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
    dk.swallowText = down.swallowText;
    if (down.key) input_push_key(*down.key);
}

static void handle_event(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_QUIT:
        throw HostStop{0};
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) throw HostStop{0};
        if (ev.window.event == SDL_WINDOWEVENT_LEAVE) show_system_cursor(true);
        dk.dirty = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        dk.dirty = true;
        break;
    case SDL_KEYDOWN:
        handle_key_down(ev.key);
        break;
    case SDL_TEXTINPUT:
        if (dk.swallowText) {
            dk.swallowText = false;
            break;
        }
        for (const BiosKey& key : keymap_text(ev.text.text))
            input_push_key(key);
        break;
    case SDL_MOUSEMOTION:
        pointer_at(ev.motion.x, ev.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        pointer_at(ev.button.x, ev.button.y);
        if (!dk.mouse) break;
        if (ev.button.button == SDL_BUTTON_LEFT) input_push_press(0);
        if (ev.button.button == SDL_BUTTON_RIGHT) input_push_press(1);
        break;
    default:
        break;
    }
}

// When the program has set the pointer (function 4), the host pointer goes
// there too, while the window has the keyboard: moving the pointer of a
// window the user is not working in would be rude.
static void follow_program_pointer() {
    if (mdrv.setPosCount == dk.setPosSeen) return;
    dk.setPosSeen = mdrv.setPosCount;
    if (!dk.mouse || !(SDL_GetWindowFlags(dk.window) & SDL_WINDOW_INPUT_FOCUS)) return;
    input_drop_moves();
    int wx = 0, wy = 0;
    view_to_window(window_picture(), mdrv.x, mdrv.y, wx, wy);
    SDL_WarpMouseInWindow(dk.window, wx, wy);
}

static void pump_events() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        handle_event(ev);
    follow_program_pointer();
}

void desktop_poll() {
    input_at_poll();
    if (--dk.pollCountdown > 0) return;
    dk.pollCountdown = POLL_CLOCK_INTERVAL;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < dk.nextFrame) return;
    dk.nextFrame = now + dk.frameTicks;
    pump_events();
    if (frame_changed()) present();
}

// Presents when the frame changed and a frame is due; otherwise tells how
// many milliseconds to sleep before looking again.
static int present_or_sleep_time() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (!frame_changed()) return IDLE_SLEEP_MS;
    if (now >= dk.nextFrame) {
        present();
        dk.nextFrame = now + dk.frameTicks;
        return IDLE_SLEEP_MS;
    }
    const uint64_t ms = ((dk.nextFrame - now) * 1000 + SDL_GetPerformanceFrequency() - 1) /
                        SDL_GetPerformanceFrequency();
    return ms < 1 ? 1 : static_cast<int>(ms);
}

// Input is handed over only at a wait where the explorer has settled, as
// the headless host does, so that the record replays at the same waits. A
// wait before that is let go at once: the explorer is finishing what the
// last input began, and settles within a pass or two.
void desktop_wait(HostWait why) {
    if (!wait_settle(dk.waits, why, input_polls(), input_deliveries()).settled) return;
    if (input_at_wait()) return;
    if (dk.record) std::fflush(dk.record);
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, present_or_sleep_time())) handle_event(ev);
    pump_events();
    present_or_sleep_time();
    input_at_wait();
}

static int refresh_rate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(dk.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return DEFAULT_REFRESH_HZ;
    return mode.refresh_rate < MIN_REFRESH_HZ   ? MIN_REFRESH_HZ
           : mode.refresh_rate > MAX_REFRESH_HZ ? MAX_REFRESH_HZ
                                                : mode.refresh_rate;
}

static int window_scale(const Options& opt) {
    if (opt.scale) return opt.scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return view_default_scale(usable.w - DECORATION_W, usable.h - DECORATION_H, opt.squarePixels);
}

static void no_display(const char* what) {
    const bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "egabrot: %s (%s); without a window run: %s\n", what,
                 named ? SDL_GetError() : "neither DISPLAY nor WAYLAND_DISPLAY is set",
                 HEADLESS_FORM);
}

// SDL falls back on drivers that show nothing (offscreen, dummy) when no
// display answers; a window nobody can see would wait for ever. Unless the
// user chose a driver, only those that reach a screen are tried.
static void choose_video_drivers() {
    if (std::getenv("SDL_VIDEODRIVER")) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                std::getenv("WAYLAND_DISPLAY") ? "wayland,x11,kmsdrm" : "x11,kmsdrm");
}

static bool open_window(const Options& opt) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    choose_video_drivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        no_display("no display available");
        return false;
    }
    const int k = window_scale(opt);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    dk.window = SDL_CreateWindow("egabrot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 EGA_WIDTH * k, view_logical_height(opt.squarePixels) * k, flags);
    if (!dk.window) {
        no_display("cannot open a window");
        return false;
    }
    // No vsync: presenting happens inside the explorer's polls, which must
    // never block for a display refresh.
    dk.renderer = SDL_CreateRenderer(dk.window, -1, SDL_RENDERER_ACCELERATED);
    if (!dk.renderer) dk.renderer = SDL_CreateRenderer(dk.window, -1, SDL_RENDERER_SOFTWARE);
    if (dk.renderer) {
        dk.screen = SDL_CreateTexture(dk.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, EGA_WIDTH, EGA_HEIGHT);
    }
    if (!dk.renderer || !dk.screen) {
        no_display("cannot draw into the window");
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(dk.renderer, &info) == 0) {
        dk.maxTexW = info.max_texture_width;
        dk.maxTexH = info.max_texture_height;
    }
    SDL_SetWindowMinimumSize(dk.window, EGA_WIDTH / 4, view_logical_height(opt.squarePixels) / 4);
    SDL_StartTextInput();
    return true;
}

static void close_window() {
    if (dk.sharp) SDL_DestroyTexture(dk.sharp);
    if (dk.screen) SDL_DestroyTexture(dk.screen);
    if (dk.renderer) SDL_DestroyRenderer(dk.renderer);
    if (dk.window) SDL_DestroyWindow(dk.window);
    SDL_Quit();
    dk.sharp = dk.screen = nullptr;
    dk.renderer = nullptr;
    dk.window = nullptr;
}

// Runs the explorer until EXIT, the window's closing or sys_exit.
static int run_explorer() {
    try {
        explorer_main();
        return 0;
    } catch (const HostStop& stop) {
        return stop.status;
    }
}

int desktop_main(int argc, char** argv) {
    Options opt;
    switch (parse_options(argc, argv, opt)) {
    case ParseResult::Exit:
        return 0;
    case ParseResult::Bad:
        return 2;
    case ParseResult::Run:
        break;
    }

    dk = Desktop{};
    dk.squarePixels = opt.squarePixels;
    dk.mouse = !opt.noMouse;
    dk.systemCursorShown = true;
    dk.pollCountdown = POLL_CLOCK_INTERVAL;
    if (!open_window(opt)) {
        close_window();
        return 1;
    }
    if (!opt.record.empty()) {
        dk.record = std::fopen(opt.record.c_str(), "w");
        if (!dk.record) {
            std::fprintf(stderr, "egabrot: cannot write %s: %s\n", opt.record.c_str(),
                         std::strerror(errno));
            close_window();
            return 1;
        }
        std::fprintf(dk.record, "# egabrot session; replay: egabrot --headless%s --script FILE\n",
                     opt.noMouse ? " --no-mouse" : "");
    }
    dk.frameTicks = SDL_GetPerformanceFrequency() / static_cast<uint64_t>(refresh_rate());
    dk.dirty = true;

    con_reset();
    mdrv_install(dk.mouse);
    dk.setPosSeen = mdrv.setPosCount;
    input_reset();
    dk.waits = WaitSettle{};
    input_set_record(dk.record);

    int status = run_explorer();

    input_set_record(nullptr);
    close_window();
    if (dk.record) {
        const bool failed = std::ferror(dk.record) != 0;
        if (std::fclose(dk.record) != 0 || failed) {
            std::fprintf(stderr, "egabrot: cannot write %s: the record is incomplete\n",
                         opt.record.c_str());
            if (status == 0) status = 1;
        }
        dk.record = nullptr;
    }
    return status;
}
