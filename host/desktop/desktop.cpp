// SPDX-License-Identifier: MIT
#include "host/desktop/desktop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/explorer.h"
#include "host/common/atomic_file.h"
#include "host/common/feeder.h"
#include "host/desktop/events.h"
#include "host/desktop/pace.h"
#include "host/desktop/present.h"
#include "host/desktop/title.h"
#include "host/desktop/view.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/ega_adapter.h"
#include "platform/mouse_driver.h"
#include "platform/poll_credit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Desktop {
    SDL_Window* window;
    SDL_Renderer* renderer;
    uint64_t frameTicks; // performance-counter ticks from one frame to the next
    int64_t frameNs;     // the same in nanoseconds
    uint64_t nextFrame;
    int pollCountdown;
    int record;      // the --record file's descriptor, -1 without one
    int recordErrno; // why writing the record failed, 0 while it has not
    const char* recordPath;
    std::string session; // the record so far, header first, for screenshots
};

Desktop dk;

// Unwinds the explorer when a session opened from a file takes the
// window's place (desktop_open).
struct SessionSwitch {
    SessionFile file;
};

// SIGHUP (the terminal or session gone) ends the window as SIGINT and
// SIGTERM do; SDL turns those two into SDL_QUIT itself.
volatile std::sig_atomic_t hangUp = 0;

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
// Room the window manager's title bar and borders take from the desktop.
static constexpr int DECORATION_W = 16;
static constexpr int DECORATION_H = 64;
static constexpr int EXIT_USAGE = 2;

static void on_hang_up(int) {
    hangUp = 1;
}

static void stop_if_hung_up() {
    if (hangUp) throw HostStop{0};
}

// Takes the events and presents the screen if it changed, when a frame is due.
static void frame_if_due() {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (now < dk.nextFrame) return;
    dk.nextFrame = now + dk.frameTicks;
    events_pump();
    // A session being replayed is shown once caught up: its frames on the
    // way would only slow it down.
    if (present_changed() && !feeder_replaying()) present_frame();
}

// Between the pieces of a paced poll's sleep: the window stays live, and
// input waiting for the explorer ends the sleep, so STOP answers at once.
static bool frame_while_paced() {
    stop_if_hung_up();
    frame_if_due();
    return feeder_live_waiting();
}

// Every POLL_CLOCK_INTERVAL polls: the hang-up, the clock, a due frame and
// the pacing.
static void look_at_clock() {
    // A paced drawing looks at the clock at every poll: its polls come
    // slowly, and each may have to wait.
    const bool paced = pace_active();
    dk.pollCountdown = paced ? 1 : POLL_CLOCK_INTERVAL;
    stop_if_hung_up();
    frame_if_due();
    if (paced) pace_poll(dk.frameNs, frame_while_paced);
}

void desktop_poll() {
    feeder_poll();
    if (--dk.pollCountdown <= 0) look_at_clock();
    // The credit the feeder granted ends before the next look at the clock.
    poll_credit_cap(static_cast<uint32_t>(dk.pollCountdown - 1));
}

void desktop_polls_skipped(uint32_t polls) {
    feeder_count_polls(polls);
    dk.pollCountdown -= static_cast<int>(polls);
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

// Writes one piece of the record with one write(2), so a kill loses no line
// already handed over and cuts none in half (short of a full disk, when the
// loop writes the rest). The first failure is told at once; the record
// stops there.
static void write_record(const std::string& text) {
    if (dk.record < 0 || dk.recordErrno) return;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(dk.record, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            dk.recordErrno = n < 0 ? errno : EIO;
            std::fprintf(stderr, "egabrot: cannot write %s: %s; the record stops here\n",
                         dk.recordPath, std::strerror(dk.recordErrno));
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Each line of the record as the feeder hands its input over: kept for
// screenshots, and written to --record's file.
static void record_line(const std::string& line) {
    dk.session += line;
    write_record(line);
}

const std::string& desktop_record() {
    return dk.session;
}

// Opened before the window, so that a record that cannot be written stops
// the program before a window appears.
static bool open_record(const HostOptions& opt, bool mouse) {
    dk.record = -1;
    if (opt.record.empty()) return true;
    dk.recordPath = opt.record.c_str();
    dk.record = open(dk.recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (dk.record < 0) {
        std::fprintf(stderr, "egabrot: cannot write %s: %s\n", dk.recordPath, std::strerror(errno));
        return false;
    }
    write_record(script_record_header(mouse));
    return dk.recordErrno == 0;
}

// A new session in the window: the record file starts again with its
// header. A regular file is replaced whole (a kill leaves the old record or
// the new header), then written on at its end; a pipe or a device, which
// cannot start again, gets the new header and goes on.
static void restart_record(bool mouse) {
    if (dk.record < 0 || dk.recordErrno) return;
    const std::string header = script_record_header(mouse);
    struct stat info {};
    if (fstat(dk.record, &info) != 0 || !S_ISREG(info.st_mode)) {
        write_record(header);
        return;
    }
    std::string error;
    if (!atomic_file_write(dk.recordPath, header, error)) {
        std::fprintf(stderr, "egabrot: %s; the record stops here\n", error.c_str());
        dk.recordErrno = EIO;
        return;
    }
    close(dk.record);
    dk.record = open(dk.recordPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (dk.record < 0) {
        dk.recordErrno = errno;
        std::fprintf(stderr, "egabrot: cannot write %s: %s; the record stops here\n", dk.recordPath,
                     std::strerror(errno));
    }
}

// False when the record is incomplete.
static bool close_record() {
    if (dk.record < 0) return true;
    const bool closed = close(dk.record) == 0;
    if (!closed && !dk.recordErrno)
        std::fprintf(stderr, "egabrot: cannot write %s: %s\n", dk.recordPath, std::strerror(errno));
    dk.record = -1;
    return closed && !dk.recordErrno;
}

// Input is handed over only at a wait where the explorer has settled, as
// the headless host does, so that the record replays at the same waits. A
// wait before that is let go at once: the explorer is finishing what the
// last input began, and settles within a pass or two. With nothing to hand
// over, the wait sleeps until input comes or a frame is due.
void desktop_wait(HostWait why) {
    stop_if_hung_up();
    if (feeder_wait(why) != FeederWait::Empty) return;
    present_if_due();
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, sleep_ms())) events_handle(ev);
    events_pump();
    present_if_due();
    feeder_wait_more(why);
}

static int refresh_rate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(dk.window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return DEFAULT_REFRESH_HZ;
    return std::clamp(mode.refresh_rate, MIN_REFRESH_HZ, MAX_REFRESH_HZ);
}

static int window_scale(const HostOptions& opt) {
    if (opt.scale) return opt.scale;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return view_default_scale(usable.w - DECORATION_W, usable.h - DECORATION_H, opt.squarePixels);
}

static void no_display(const char* what) {
    const bool named = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "egabrot: %s (%s); without a window run: %s\n", what,
                 named ? SDL_GetError() : "neither DISPLAY nor WAYLAND_DISPLAY is set",
                 OPTIONS_HEADLESS_FORM);
}

// SDL falls back on drivers that show nothing (offscreen, dummy) when no
// display answers; a window nobody can see would wait for ever. Unless the
// user chose a driver, only those that reach a screen are tried.
static void choose_video_drivers() {
    if (std::getenv("SDL_VIDEODRIVER")) return;
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                std::getenv("WAYLAND_DISPLAY") ? "wayland,x11,kmsdrm" : "x11,kmsdrm");
}

static bool open_window(const HostOptions& opt) {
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
    if (!dk.renderer || !present_open(dk.renderer, opt.squarePixels)) {
        no_display("cannot draw into the window");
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

// The machine as the program finds it when it starts, and the session's
// input: the opened record first (when there is one), then the user's.
static void start_session(bool mouse, const SessionFile& opened) {
    con_reset();
    mdrv_install(mouse);
    mousePresent = 0;
    cursorShown = 0;
    feeder_reset();
    feeder_record(true);
    feeder_record_to(record_line);
    dk.session = script_record_header(mouse);
    events_session(mouse);
    present_invalidate();
    if (!opened.ok) return;
    ScriptError error; // the record was checked whole when it was opened
    script_parse_each(
        opened.record, [](ScriptCommand&& cmd) { feeder_push(std::move(cmd)); }, error);
}

void desktop_open(SessionFile file) {
    throw SessionSwitch{std::move(file)};
}

static bool session_mouse(const HostOptions& opt, const SessionFile& opened) {
    return !opt.noMouse && (!opened.ok || opened.mouse);
}

// Runs sessions until EXIT, the window's closing or sys_exit; a session
// opened from a dropped file takes the place of the one running.
static int run_explorer(const HostOptions& opt, SessionFile opened) {
    for (bool first = true;; first = false) {
        const bool mouse = session_mouse(opt, opened);
        if (!first) restart_record(mouse);
        start_session(mouse, opened);
        try {
            explorer_main();
            return 0;
        } catch (const HostStop& stop) {
            return stop.status;
        } catch (SessionSwitch& next) {
            opened = std::move(next.file);
        }
    }
}

int desktop_main(const HostOptions& opt) {
    dk = Desktop{};
    dk.pollCountdown = POLL_CLOCK_INTERVAL;
    // A session to open is read and checked first: a bad one opens no window.
    SessionFile opened;
    if (!opt.open.empty()) {
        opened = session_file_open(opt.open);
        if (!opened.ok) {
            std::fprintf(stderr, "egabrot: %s\n", opened.error.c_str());
            return EXIT_USAGE;
        }
        if (!opened.warning.empty())
            std::fprintf(stderr, "egabrot: %s: %s\n", opt.open.c_str(), opened.warning.c_str());
    }
    if (!open_record(opt, session_mouse(opt, opened))) {
        close_record();
        return 1;
    }
    hangUp = 0;
    std::signal(SIGHUP, on_hang_up);
    if (!open_window(opt)) {
        close_window();
        close_record();
        return 1;
    }
    dk.frameTicks = SDL_GetPerformanceFrequency() / static_cast<uint64_t>(refresh_rate());
    dk.frameNs = 1'000'000'000 / refresh_rate();

    events_start(dk.window, session_mouse(opt, opened), opt.squarePixels, opt.screenshotDir);
    pace_start(opt.speed);
    if (opened.ok) title_message("Opened " + events_file_name(opt.open), SDL_GetTicks64());
    int status = run_explorer(opt, std::move(opened));
    feeder_finish();

    feeder_reset();
    close_window();
    std::signal(SIGHUP, SIG_DFL);
    if (!close_record() && status == 0) status = 1;
    return status;
}
