// SPDX-License-Identifier: MIT
#include "host/desktop/desktop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/explorer.h"
#include "host/desktop/error_box.h"
#include "host/desktop/events.h"
#include "host/desktop/icon.h"
#include "host/desktop/overlay.h"
#include "host/desktop/present.h"
#include "host/desktop/resume.h"
#include "host/desktop/settings.h"
#include "host/desktop/speed.h"
#include "host/desktop/title.h"
#include "host/desktop/view.h"
#include "host/desktop/xdg_folder.h"
#include "host/os/stop_signals.h"
#include "host/pace/host_loop.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"
#include "platform/ega_adapter.h"
#include "state/machine_state.h"

namespace {

struct Desktop {
    SDL_Window* window;
    SDL_Renderer* renderer;
    uint64_t frameTicks; // performance-counter ticks from one frame to the next
    int64_t frameNs;     // the same in nanoseconds
    uint64_t nextFrame;
    HostLoop loop;
    std::string sessionFolder; // where sessions are kept (resume.h); empty: nowhere
    std::string sessionPath;   // this session's file; empty until it is made
    bool sessionKept;          // the session file is written, or was tried
    bool catchingUp;           // an opened session's record is still being replayed
    bool filesWaiting;         // the record files wait for the session to catch up
    bool exited;               // the explorer ended by EXIT
};

Desktop dk;

// SIGHUP (the terminal or session gone) ends the window as SIGINT and
// SIGTERM do; SDL turns those two into SDL_QUIT itself.
volatile std::sig_atomic_t hangUp = 0;

} // namespace

// How long a wait sleeps when nothing needs showing: only input can change
// anything then, and input wakes the wait at once.
static constexpr int IDLE_SLEEP_MS = 100;
static constexpr int DEFAULT_REFRESH_HZ = 60;
static constexpr int MIN_REFRESH_HZ = 30;
static constexpr int MAX_REFRESH_HZ = 240;
// Room the window manager's title bar and borders take from the desktop.
static constexpr int DECORATION_W = 16;
static constexpr int DECORATION_H = 64;
static constexpr int EXIT_USAGE = 2;

static void stop_if_hung_up() {
    if (hangUp) throw HostStop{0};
}

// The session is kept from its first input (a new one) or from its first
// wait with nothing of a record left to replay (an opened one): a session
// file of its own, or the resumed one's, takes the whole record in one
// rename, so a session being resumed from it stays there whole until then.
static void keep_session() {
    if (dk.sessionKept || dk.catchingUp || dk.sessionFolder.empty() || feeder_actions() == 0)
        return;
    dk.sessionKept = true;
    std::string error;
    if ((dk.sessionPath.empty() && !resume_new_file(dk.sessionFolder, dk.sessionPath, error)) ||
        !history_record_file(dk.sessionPath, error, true)) {
        std::fprintf(stderr, "egabrot: the session is not kept for --resume: %s\n", error.c_str());
        title_message("The session is not kept: " + error, SDL_GetTicks64());
        return;
    }
    resume_prune(dk.sessionFolder, dk.sessionPath);
}

// Takes the events and presents the screen if it changed, when a frame is due.
static void frame_if_due() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < dk.nextFrame) return;
    dk.nextFrame = now + dk.frameTicks;
    events_pump();
    history_apply();
    // A session being replayed is shown once caught up: its frames on the
    // way would only slow it down.
    if (present_changed() && !feeder_replaying()) present_frame();
}

// Presents when the frame changed and a frame is due.
static void present_if_due() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < dk.nextFrame || !present_changed()) return;
    present_frame();
    dk.nextFrame = now + dk.frameTicks;
}

// How long a wait may sleep: until the next frame when one is waiting to be
// shown, else until input comes.
static int sleep_ms() {
    if (!present_changed()) return IDLE_SLEEP_MS;
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now >= dk.nextFrame) return 1;
    const uint64_t frequency = SDL_GetPerformanceFrequency();
    const uint64_t ms = ((dk.nextFrame - now) * 1000 + frequency - 1) / frequency;
    return static_cast<int>(std::clamp<uint64_t>(ms, 1, IDLE_SLEEP_MS));
}

// The session is the user's from its first wait with nothing of a record
// left to replay: from there the record files and the session file keep it.
// Each takes the whole record in one rename, so a session being replayed
// from one of them (`--record rec.txt rec.txt`, --resume) stays there whole
// until then.
static void caught_up() {
    if (dk.catchingUp) speed_hold(false);
    dk.catchingUp = false;
    if (dk.filesWaiting) {
        dk.filesWaiting = false;
        history_files_start();
    }
    keep_session();
}

static bool replaying_exit() {
    return dk.catchingUp;
}

// The window's part of the host loop (host/pace/host_loop.h).
struct WindowLoop {
    // One sample makes two polls and may take up to a few hundred
    // microseconds at a high iteration limit: 64 polls bring a due frame,
    // and STOP, well within one frame at the slowest samples.
    static constexpr int MIN_POLLS_PER_LOOK = 64;

    static int64_t now_ns() { return speed_now_ns(); }
    // The hang-up, the session kept from its first input, and a due frame.
    static void look() {
        stop_if_hung_up();
        keep_session();
        frame_if_due();
    }
    static Pacer& pacer() { return speed_pacer(); }
    static int64_t pace_piece_ns() { return dk.frameNs; }
    static void pace_sleep(int64_t ns) { speed_sleep_ns(ns); }
    // Between the pieces of a paced poll's sleep: the window stays live, and
    // input waiting for the explorer ends the sleep, so STOP answers at once.
    static bool pace_frame() {
        stop_if_hung_up();
        frame_if_due();
        return feeder_live_waiting();
    }
    // The explorer is finishing what the last input began, and settles
    // within a pass or two.
    static void wait_busy() {}
    // Sleeps until input comes or a frame is due.
    static void wait_settled() {
        caught_up();
        present_if_due();
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, sleep_ms())) events_handle(ev);
        events_pump();
        history_apply();
        present_if_due();
    }
};

void desktop_poll() {
    host_loop_poll<WindowLoop>(dk.loop);
}

void desktop_polls_skipped(uint32_t polls) {
    host_loop_polls_skipped(dk.loop, polls);
}

void desktop_wait(HostWait why) {
    stop_if_hung_up();
    host_loop_wait<WindowLoop>(why);
}

static int refresh_rate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(dk.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return DEFAULT_REFRESH_HZ;
    return std::clamp(mode.refresh_rate, MIN_REFRESH_HZ, MAX_REFRESH_HZ);
}

// The window's size: --scale's whole multiple, else the largest that fits
// the desktop.
static ViewSize window_size(const HostOptions& opt) {
    const int logicalH = view_logical_height(opt.squarePixels);
    if (opt.scale) return ViewSize{EGA_WIDTH * opt.scale, logicalH * opt.scale};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return ViewSize{EGA_WIDTH, logicalH};
    return view_default_size(usable.w - DECORATION_W, usable.h - DECORATION_H, opt.squarePixels);
}

static void no_display(const std::string& what) {
    error_box_tell(what + "; without a window run: " + OPTIONS_HEADLESS_FORM, false);
}

// SDL falls back on drivers that show nothing (offscreen, dummy) when no
// display answers; a window nobody can see would wait for ever. Unless the
// user chose drivers (SDL_VIDEODRIVER, a comma-separated list as SDL takes
// it), only those that reach a screen are tried.
static std::vector<std::string> video_drivers() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
#ifdef _WIN32
    // Windows has one, always there.
    if (!chosen || !*chosen) return {"windows"};
#endif
    if (!chosen || !*chosen)
        return std::getenv("WAYLAND_DISPLAY") ? std::vector<std::string>{"wayland", "x11", "kmsdrm"}
                                              : std::vector<std::string>{"x11", "kmsdrm"};
    std::vector<std::string> drivers;
    std::string_view list = chosen;
    while (!list.empty()) {
        const size_t comma = std::min(list.find(','), list.size());
        if (comma > 0) drivers.emplace_back(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return drivers;
}

// Why a driver did not start. SDL says only "x11 not available" when its
// check for a display fails; for the drivers we know that check is one
// thing, told here with what it used.
static std::string driver_failure(const std::string& driver) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (driver == "x11" && !display) return "DISPLAY is not set";
    if (driver == "wayland" && !wayland) return "WAYLAND_DISPLAY is not set";
    const std::string why = SDL_GetError();
    if (why != driver + " not available") return why.empty() ? "it did not start" : why;
    if (driver == "x11") return "cannot connect to the X server at DISPLAY=" + quote_path(display);
    if (driver == "wayland")
        return "cannot connect to the Wayland compositor at WAYLAND_DISPLAY=" + quote_path(wayland);
    if (driver == "kmsdrm")
        return "no graphics device under /dev/dri that it can open with a screen on it";
    return why;
}

// Starts SDL's video on the first driver that starts, one at a time, so
// that a failure can name each driver tried and SDL's reason for it.
static bool start_video() {
    std::string tried;
    for (const std::string& driver : video_drivers()) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        tried += (tried.empty() ? "" : "; ") + quote_name(driver) + ": " + driver_failure(driver);
    }
    no_display("no display available (tried " + (tried.empty() ? "no driver" : tried) + ")");
    return false;
}

static bool open_window(const HostOptions& opt) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    icon_name_window();
    if (!start_video()) return false;
    const ViewSize size = window_size(opt);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    dk.window = SDL_CreateWindow("egabrot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                 size.h, flags);
    if (!dk.window) {
        no_display(std::string("cannot open a window (") + SDL_GetError() + ")");
        return false;
    }
    icon_set(dk.window);
    // No vsync: presenting happens inside the explorer's polls, which must
    // never block for a display refresh.
    dk.renderer = SDL_CreateRenderer(dk.window, -1, SDL_RENDERER_ACCELERATED);
    if (!dk.renderer) dk.renderer = SDL_CreateRenderer(dk.window, -1, SDL_RENDERER_SOFTWARE);
    if (!dk.renderer || !present_open(dk.renderer, opt.squarePixels)) {
        no_display(std::string("cannot draw into the window (") + SDL_GetError() + ")");
        return false;
    }
    SDL_SetWindowMinimumSize(dk.window, EGA_WIDTH / 4, view_logical_height(opt.squarePixels) / 4);
    SDL_StartTextInput();
    return true;
}

static void close_window() {
    present_close();
    if (dk.renderer) SDL_DestroyRenderer(dk.renderer);
    if (dk.window) SDL_DestroyWindow(dk.window);
    SDL_Quit();
    dk.renderer = nullptr;
    dk.window = nullptr;
}

// An opened session's back and forward lines go through the history as in a
// headless run (with nowhere to go, the title says so); its screenshot and
// state lines name files of the run that made it and write nothing.
static void replay_output(const ScriptCommand& cmd) {
    const bool back = cmd.action == ScriptAction::Back;
    if (!back && cmd.action != ScriptAction::Forward) return;
    if (!(back ? history_back() : history_forward()))
        title_message(back ? "No earlier view" : "No later view", SDL_GetTicks64());
}

// The machine as the program finds it when it starts, and the session's
// input: the opened record first (when there is one), then the user's.
static void start_session(bool mouse, const SessionFile& opened) {
    machine_state_reset(mouse);
    feeder_reset();
    feeder_set_output(replay_output);
    history_start(true, script_record_header(mouse));
    events_session(mouse);
    present_invalidate();
    dk.catchingUp = opened.ok;
    speed_hold(opened.ok);
    dk.filesWaiting = true;
    if (!opened.ok) return;
    // The record was checked whole when it was opened; a last line cut
    // short (a killed session's record) was told then and is left out.
    ScriptError error;
    std::optional<ScriptError> cut;
    script_parse_each(
        opened.record, [](ScriptCommand&& cmd) { feeder_push(std::move(cmd)); }, error, &cut);
}

static bool session_mouse(const HostOptions& opt, const SessionFile& opened) {
    return !opt.noMouse && (!opened.ok || opened.mouse);
}

// Runs sessions until EXIT, the window's closing or sys_exit; a session
// opened from a dropped file takes the place of the one running.
static int run_explorer(const HostOptions& opt, SessionFile opened) {
    for (bool first = true;; first = false) {
        const bool mouse = session_mouse(opt, opened);
        // The record files keep the session before until this one has
        // caught up.
        if (!first) history_files_hold();
        start_session(mouse, opened);
        try {
            // A replayed session that ended by EXIT opens on its last view.
            history_explorer_loop(replaying_exit);
            dk.exited = true;
            return 0;
        } catch (const HostStop& stop) {
            return stop.status;
        } catch (SessionSwitch& next) {
            opened = std::move(next.file);
            // The opened session is a new one, with a file of its own: the
            // one it takes the place of stays as it was.
            if (!dk.sessionPath.empty()) history_record_file_close(dk.sessionPath);
            dk.sessionPath.clear();
            dk.sessionKept = false;
        }
    }
}

// --sessions: the list, and no window.
static int list_sessions() {
    std::string error;
    const std::string folder = resume_folder(resume_env(), error);
    if (folder.empty()) {
        std::fprintf(stderr, "egabrot: %s\n", error.c_str());
        return 1;
    }
    std::fputs(resume_list_text(resume_list(folder), folder).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// What a plain start says of the sessions kept before it.
static std::string kept_before() {
    const std::vector<KeptSession> kept = resume_list(dk.sessionFolder);
    std::string error;
    if (resume_pick(kept, 1, dk.sessionFolder, error).empty()) return {};
    return "Your last session is kept: egabrot --resume opens it (egabrot --sessions lists " +
           std::to_string(kept.size()) + ")";
}

// The settings file under the command line: what the command line leaves
// unsaid comes from the file.
static HostOptions with_settings(const HostOptions& given, Settings& settings, bool& writable,
                                 std::string& warning) {
    HostOptions opt = given;
    const std::string path = settings_path(xdg_config_home(), xdg_home());
    writable = !path.empty() && settings_load(path, settings, warning);
    if (opt.speed < 0) opt.speed = settings.speed;
    if (opt.scale == 0) opt.scale = settings.scale;
    opt.squarePixels = opt.squarePixels || settings.squarePixels;
    opt.noMessages = opt.noMessages || !settings.messages;
    if (opt.movieSpeed == 1) opt.movieSpeed = settings.movieSpeed;
    return opt;
}

// The machine chosen in the window, kept for the next start.
static void remember_machine(Settings settings, int startedAt) {
    const int machine = speed_machine();
    if (machine == startedAt || machine == settings.speed) return;
    settings.speed = machine;
    std::string error;
    const std::string path = settings_path(xdg_config_home(), xdg_home());
    if (!settings_save(path, settings, error))
        std::fprintf(stderr, "egabrot: the machine is not remembered: %s\n", error.c_str());
}

int desktop_main(const HostOptions& given) {
    if (given.sessions) return list_sessions();
    Settings settings;
    bool settingsWritable = false;
    std::string settingsWarning;
    const HostOptions opt = with_settings(given, settings, settingsWritable, settingsWarning);
    if (!settingsWarning.empty()) std::fprintf(stderr, "egabrot: %s\n", settingsWarning.c_str());
    error_box_enable(!opt.noMessages);
    dk = Desktop{};
    dk.loop = host_loop_start<WindowLoop>();
    std::string keepError;
    dk.sessionFolder = resume_folder(resume_env(), keepError);
    if (dk.sessionFolder.empty())
        std::fprintf(stderr, "egabrot: the session is not kept for --resume: %s\n",
                     keepError.c_str());
    // A session to open is read and checked first: a bad one opens no window.
    SessionFile opened;
    std::string welcome;
    if (opt.resume) {
        std::string error;
        dk.sessionPath = dk.sessionFolder.empty()
                             ? std::string()
                             : resume_pick(resume_list(dk.sessionFolder), opt.resumeNumber,
                                           dk.sessionFolder, error);
        if (dk.sessionPath.empty()) {
            error_box_tell("cannot resume: " + (dk.sessionFolder.empty() ? keepError : error));
            return EXIT_USAGE;
        }
        opened = resume_open(dk.sessionPath);
        if (!opened.ok) {
            error_box_tell("cannot resume: " + opened.error);
            return EXIT_USAGE;
        }
        // The warning names the session file and the line already.
        if (!opened.warning.empty()) std::fprintf(stderr, "egabrot: %s\n", opened.warning.c_str());
    } else if (!opt.open.empty()) {
        // A FIFO or a device would keep the window from showing.
        opened = session_file_open(opt.open, true);
        if (!opened.ok) {
            error_box_tell(opened.error);
            return EXIT_USAGE;
        }
        if (!opened.warning.empty()) std::fprintf(stderr, "egabrot: %s\n", opened.warning.c_str());
    } else if (!dk.sessionFolder.empty()) {
        welcome = kept_before();
    }
    // The record file is checked before the window, so that one that cannot
    // be written stops the program before a window appears; it is written
    // once the session has caught up (a FIFO or a device is opened now,
    // without waiting for a reader).
    history_start(true, script_record_header(session_mouse(opt, opened)));
    std::string error;
    if (!opt.record.empty() &&
        !history_record_file_later(opt.record == "-" ? "./-" : opt.record, error)) {
        error_box_tell(error);
        history_close_files();
        return 1;
    }
    hangUp = 0;
    stop_hang_up_begin(&hangUp);
    if (!open_window(opt)) {
        close_window();
        history_close_files();
        return 1;
    }
    dk.frameTicks = SDL_GetPerformanceFrequency() / static_cast<uint64_t>(refresh_rate());
    dk.frameNs = 1'000'000'000 / refresh_rate();

    overlay_start(!opt.noMessages);
    events_start(dk.window, session_mouse(opt, opened), opt.squarePixels, opt.screenshotDir,
                 opt.movieSpeed);
    speed_start(opt.speed);
    const int startedAt = speed_machine();
    if (!settingsWarning.empty())
        title_message(settingsWarning, SDL_GetTicks64());
    else if (opt.resume)
        title_message("Resumed " + events_file_name(dk.sessionPath), SDL_GetTicks64());
    else if (opened.ok)
        title_message("Opened " + events_file_name(opt.open), SDL_GetTicks64());
    else if (!welcome.empty())
        title_message(welcome, SDL_GetTicks64());
    int status = run_explorer(opt, std::move(opened));
    feeder_finish();
    if (settingsWritable) remember_machine(settings, startedAt);
    // EXIT (e, or Ctrl+F8, whose second byte is e) ends the window at once:
    // nothing of the session is lost, and this says how to get it back.
    if (dk.exited && dk.sessionKept && !dk.sessionPath.empty())
        std::fprintf(stderr,
                     "egabrot: EXIT; the session is kept: egabrot --resume opens it again\n");
    if (dk.filesWaiting && !opt.record.empty())
        std::fprintf(stderr,
                     "egabrot: the session ended before its replay caught up; %s is as it was "
                     "before the replay\n",
                     quote_path(opt.record).c_str());

    feeder_reset();
    close_window();
    stop_hang_up_end();
    if (!history_close_files() && status == 0) status = 1;
    return status;
}
