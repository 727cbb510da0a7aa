// SPDX-License-Identifier: MIT
#include "host/headless/headless.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/explorer.h"
#include "host/common/atomic_file.h"
#include "host/common/feeder.h"
#include "host/common/file_read.h"
#include "host/common/history.h"
#include "host/common/movie.h"
#include "host/common/png.h"
#include "host/common/screenshot_chunks.h"
#include "host/common/script.h"
#include "host/common/session_file.h"
#include "host/common/state_json.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

#include <sys/time.h>

static constexpr int EXIT_OK = 0;
static constexpr int EXIT_OUTPUT_FAILED = 1;
static constexpr int EXIT_USAGE = 2;
// As timeout(1) reports a command it had to end.
static constexpr int EXIT_TIMEOUT = 124;
static constexpr int EXIT_SIGNAL_BASE = 128;
// A script larger than this is surely not one; refusing it keeps a wrong
// --script argument (a disk image, a device) from filling memory.
static constexpr size_t SCRIPT_MAX_BYTES = SESSION_FILE_MAX_BYTES;

// How the run is going beyond its input, which the feeder owns.
static int runStatus = EXIT_OK;
// A movie is being made: every poll and wait is a look at its clock.
static bool filming = false;

static void report_output_failure(const std::string& error) {
    std::fprintf(stderr, "egabrot: %s\n", error.c_str());
    runStatus = EXIT_OUTPUT_FAILED;
}

static bool write_state(const std::string& path, bool exited) {
    std::string error;
    std::string text = state_json(explorerState, mousePresent != 0, exited);
    if (atomic_file_write(path, text, error)) return true;
    report_output_failure(error);
    return false;
}

// The exact screen, or (Square) its 4:3 copy, with the chunks of its shape.
static bool write_screenshot(const std::string& path,
                             ScreenshotPixels pixels = ScreenshotPixels::Screen) {
    std::string error;
    auto chunks = screenshot_chunks(explorerState, pixels);
    chunks.push_back(session_file_chunk(history_record()));
    const bool written = pixels == ScreenshotPixels::Square
                             ? png_write_screen_4x3(path, chunks, error)
                             : png_write_screen(path, chunks, error);
    if (written) return true;
    report_output_failure(error);
    return false;
}

// A `back` or `forward` with no point to go to changes nothing and says so.
static void move_in_history(const ScriptCommand& cmd) {
    const bool back = cmd.action == ScriptAction::Back;
    if (back ? history_back() : history_forward()) return;
    const ScriptError nowhere{cmd.line, back ? "nothing to go back to; back ignored"
                                             : "nothing to go forward to; forward ignored"};
    std::fprintf(stderr, "egabrot: %s\n", script_error_text(nowhere).c_str());
}

// The run as a movie, its last frame the screen now, with a screenshot's chunks.
static void write_movie(const std::string& path, ScreenshotPixels pixels) {
    std::string error;
    const bool square = pixels == ScreenshotPixels::Square;
    if (!movie_write(path, square, screenshot_chunks(explorerState, pixels), error))
        report_output_failure(error);
}

static void write_output(const ScriptCommand& cmd) {
    const std::string path(cmd.text.view());
    if (cmd.action == ScriptAction::Screenshot) write_screenshot(path);
    if (cmd.action == ScriptAction::State) write_state(path, false);
    if (cmd.action == ScriptAction::Back || cmd.action == ScriptAction::Forward)
        move_in_history(cmd);
}

// A session opened from a screenshot or a link names files of another
// machine in its screenshot and state lines: they write nothing here, and
// take their wait, so that the replay keeps the session's timing.
static void ignore_output(const ScriptCommand&) {}

// The signal that asks the run to end (SIGALRM: --timeout ran out), 0 for
// none. The handlers only set it; the run ends at the next poll or wait,
// where the explorer's state is whole and the outputs can be written.
static volatile std::sig_atomic_t stopSignal = 0;

static void request_stop(int signal) {
    stopSignal = signal;
}

[[noreturn]] static void stop_run() {
    throw HostStop{stopSignal == SIGALRM ? EXIT_TIMEOUT : EXIT_SIGNAL_BASE + stopSignal};
}

void headless_poll() {
    feeder_poll();
    history_apply();
    if (filming) movie_look();
    if (stopSignal) stop_run();
}

void headless_wait(HostWait why) {
    if (filming) movie_look();
    if (stopSignal) stop_run();
    const FeederWait fed = feeder_wait(why);
    history_apply();
    if (fed == FeederWait::Empty) throw HostStop{EXIT_OK};
}

// What the signals did before the run, given back after it: a process that
// runs headless_main in-process (the fuzz target) keeps its own handlers.
static struct sigaction savedInt, savedTerm, savedAlarm;
static bool timerArmed = false;

// SIGINT and SIGTERM end the run; a second one ends the program at once
// (SA_RESETHAND), for a user who will not wait for the outputs. --timeout
// arms a one-shot real-time timer.
static void catch_stop_signals(double timeout) {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &savedInt);
    sigaction(SIGTERM, &action, &savedTerm);
    timerArmed = timeout > 0;
    if (!timerArmed) return;
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, &savedAlarm);
    itimerval timer{};
    const auto micros = static_cast<long long>(timeout * 1e6);
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

static void release_stop_signals() {
    if (timerArmed) {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &savedAlarm, nullptr);
        timerArmed = false;
    }
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
}

static bool read_script(const std::string& path, std::string& text) {
    std::string error;
    const std::string label = "script " + path;
    const bool ok = path == "-" ? file_read_capped(stdin, label, SCRIPT_MAX_BYTES, text, error)
                                : file_read_capped(path, label, SCRIPT_MAX_BYTES, text, error);
    if (!ok) std::fprintf(stderr, "egabrot: %s\n", error.c_str());
    return ok;
}

// A screenshot or a page link given as --script is decoded into its record
// (session_file.h); a script is taken as it is, parsed straight into the
// feeder. False, with the reason told, for one that is refused.
static bool open_session(const HostOptions& options, std::string& text, bool& fromFile,
                         bool& mouse) {
    fromFile = false;
    mouse = !options.noMouse;
    const bool link = session_file_is_link(options.script);
    if (link)
        text = options.script;
    else if (!read_script(options.script, text))
        return false;
    if (session_file_kind(text) == SessionKind::Script) return true;
    const std::string label = link                    ? "the link"
                              : options.script == "-" ? "standard input"
                                                      : options.script;
    const SessionFile file = session_file_decode(text, label);
    if (!file.ok) {
        std::fprintf(stderr, "egabrot: %s\n", file.error.c_str());
        return false;
    }
    text = file.record;
    fromFile = true;
    mouse = mouse && file.mouse;
    return true;
}

int headless_main(const HostOptions& options) {
    std::string text;
    bool fromFile = false, mouse = true;
    if (!open_session(options, text, fromFile, mouse)) return EXIT_USAGE;
    // The commands go straight into the feeder, so a long script is held
    // once; nothing runs before the whole of it has been read.
    feeder_reset();
    ScriptError error;
    std::optional<ScriptError> cut;
    bool shots = !options.screenshot.empty() || !options.screenshot4x3.empty();
    if (!script_parse_each(
            text,
            [&shots, fromFile](ScriptCommand&& cmd) {
                shots = shots || (!fromFile && cmd.action == ScriptAction::Screenshot);
                feeder_push(std::move(cmd));
            },
            error, &cut)) {
        feeder_reset();
        std::fprintf(stderr, "%s\n", script_error_text(error).c_str());
        return EXIT_USAGE;
    }
    if (cut) std::fprintf(stderr, "egabrot: %s\n", script_error_text(*cut).c_str());
    text = {};
    feeder_set_output(fromFile ? ignore_output : write_output);
    history_start(shots, shots ? script_record_header(mouse) : std::string());
    runStatus = EXIT_OK;

    con_reset();
    mdrv_install(mouse);
    filming = !options.movie.empty() || !options.movie4x3.empty();
    if (filming)
        movie_start(options.speed, options.fps, !options.movie.empty(), !options.movie4x3.empty());
    catch_stop_signals(options.timeout);
    bool exited = false;
    int status = EXIT_OK;
    try {
        history_run();
        exited = true;
    } catch (const HostStop& stop) {
        status = stop.status;
    } catch (const std::exception& e) {
        release_stop_signals();
        movie_stop();
        filming = false;
        std::fprintf(stderr, "egabrot: the explorer failed: %s\n", e.what());
        return EXIT_OUTPUT_FAILED;
    }
    if (status == EXIT_TIMEOUT)
        std::fprintf(stderr, "egabrot: the run took longer than --timeout; it ends here\n");

    // A signal meanwhile is held until the outputs are written.
    if (!options.screenshot.empty()) write_screenshot(options.screenshot);
    if (!options.screenshot4x3.empty())
        write_screenshot(options.screenshot4x3, ScreenshotPixels::Square);
    if (!options.state.empty()) write_state(options.state, exited);
    if (!options.movie.empty()) write_movie(options.movie, ScreenshotPixels::Screen);
    if (!options.movie4x3.empty()) write_movie(options.movie4x3, ScreenshotPixels::Square);
    movie_stop();
    filming = false;
    release_stop_signals();
    history_start(false, {});
    return status != EXIT_OK ? status : runStatus;
}
