// SPDX-License-Identifier: MIT
#include "host/headless/headless.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/explorer.h"
#include "host/files/atomic_file.h"
#include "host/files/file_read.h"
#include "host/os/stop_signals.h"
#include "host/picture/movie.h"
#include "host/picture/png.h"
#include "host/picture/screenshot_chunks.h"
#include "host/session/feeder.h"
#include "host/session/history.h"
#include "host/session/script.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"
#include "host/text/state_json.h"
#include "mouse/mouse.h"
#include "platform/poll_credit.h"
#include "state/machine_state.h"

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

// The name messages give the script: its file, or what stood for one.
static std::string scriptName;

// A Back or Forward was asked for: the movie takes the counts put back at
// the next look, before anything else is handed over.
static bool jumped = false;

// A `back` or `forward` with no point to go to changes nothing and says so.
static void move_in_history(const ScriptCommand& cmd) {
    const bool back = cmd.action == ScriptAction::Back;
    if (back ? history_back() : history_forward()) {
        // The jump is made right after this delivery; the next poll or wait
        // is the first after it.
        jumped = true;
        return;
    }
    const ScriptError nowhere{cmd.line, back ? "nothing to go back to; back ignored"
                                             : "nothing to go forward to; forward ignored"};
    std::fprintf(stderr, "egabrot: %s\n", script_error_text(nowhere, scriptName).c_str());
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
// take their wait, so that the replay keeps the session's timing. Its back
// and forward lines go through the history as a script's do.
static void replay_output(const ScriptCommand& cmd) {
    if (cmd.action == ScriptAction::Back || cmd.action == ScriptAction::Forward)
        move_in_history(cmd);
}

// The signal that asks the run to end (STOP_TIMEOUT: --timeout ran out), 0 for
// none; the first one counts. The handlers only set it; the run ends at the
// next poll or wait, where the explorer's state is whole and the outputs can
// be written. Reading the script and writing an output to a FIFO or a pipe
// give up at it too (file_read_stop_flag, atomic_file_stop_flag).
static volatile std::sig_atomic_t stopSignal = 0;

static int stop_status() {
    return stopSignal == STOP_TIMEOUT ? EXIT_TIMEOUT : EXIT_SIGNAL_BASE + stopSignal;
}

[[noreturn]] static void stop_run() {
    throw HostStop{stop_status()};
}

// The movie's counts after a jump, before the feeder hands anything over.
static void after_jump() {
    jumped = false;
    movie_machine_put_back();
}

void headless_poll() {
    if (jumped) after_jump();
    feeder_poll();
    history_apply();
    // A movie looks at the screen at every poll: none may be skipped.
    if (filming) {
        poll_credit_revoke();
        movie_look();
    }
    if (stopSignal) stop_run();
}

void headless_polls_skipped(uint32_t polls) {
    feeder_count_polls(polls);
}

void headless_wait(HostWait why) {
    if (jumped) after_jump();
    if (filming) movie_look();
    if (stopSignal) stop_run();
    const FeederWait fed = feeder_wait(why);
    history_apply();
    if (fed == FeederWait::Empty) throw HostStop{EXIT_OK};
}

// How long the outputs of a run that was stopped may take: a regular file is
// written in milliseconds; a FIFO's reader or a pipe gets this long.
static constexpr long OUTPUT_GRACE_MICROS = 1000000;

// SIGINT, SIGTERM and --timeout (host/os/stop_signals.h) from the start:
// reading the script counts. The handlers go back to what they were when the
// guard goes: a process that runs headless_main in-process (the fuzz target)
// keeps its own.
class StopSignals {
  public:
    explicit StopSignals(double timeout) {
        stopSignal = 0;
        stop_signals_begin(&stopSignal, timeout);
        file_read_stop_flag(&stopSignal);
        atomic_file_stop_flag(&stopSignal);
    }
    ~StopSignals() {
        stop_signals_end();
        file_read_stop_flag(nullptr);
        atomic_file_stop_flag(nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    // After a stop: the outputs get their grace, then the timer rings.
    static void grace_for_outputs() { stop_signals_rearm(OUTPUT_GRACE_MICROS); }
};

static bool read_script(const std::string& path, std::string& text) {
    std::string error;
    const std::string label = "script " + (path == "-" ? std::string("-") : quote_path(path));
    const bool ok = path == "-" ? file_read_capped(stdin, label, SCRIPT_MAX_BYTES, text, error)
                                : file_read_capped(path, label, SCRIPT_MAX_BYTES, text, error);
    if (ok) return true;
    if (stopSignal == STOP_TIMEOUT)
        std::fprintf(stderr, "egabrot: the script was not read to its end within --timeout\n");
    else if (!stopSignal)
        std::fprintf(stderr, "egabrot: %s\n", error.c_str());
    return false;
}

// The name script errors start with: the file, or what stood for one.
static std::string script_source(const HostOptions& options) {
    if (options.script == "-") return "standard input";
    if (session_file_is_link(options.script)) return "the link";
    return quote_name(options.script);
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
    const SessionFile file = session_file_decode(text, script_source(options));
    if (!file.ok) {
        std::fprintf(stderr, "egabrot: %s\n", file.error.c_str());
        return false;
    }
    text = file.record;
    fromFile = true;
    mouse = mouse && file.mouse;
    return true;
}

// Every output the run would write, checked before it starts: a missing
// folder is told now, not after a drawing of hours. A path named on lines
// in a row is looked at once.
static bool outputs_have_folders(const HostOptions& options,
                                 const std::vector<std::string>& scriptOutputs) {
    std::vector<std::string> paths = {options.screenshot, options.screenshot4x3, options.state,
                                      options.movie, options.movie4x3};
    paths.insert(paths.end(), scriptOutputs.begin(), scriptOutputs.end());
    for (const std::string& path : paths) {
        std::string error;
        if (path.empty() || atomic_file_folder_exists(path, error)) continue;
        std::fprintf(stderr, "egabrot: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The run, from reading the script to the last output; the stop signals and
// the timer are held by the caller for all of it.
static int run_headless(const HostOptions& options) {
    std::string text;
    bool fromFile = false, mouse = true;
    if (!open_session(options, text, fromFile, mouse))
        return stopSignal ? stop_status() : EXIT_USAGE;
    // The commands go straight into the feeder, so a long script is held
    // once; nothing runs before the whole of it has been read.
    feeder_reset();
    scriptName = script_source(options);
    feeder_name_script(scriptName);
    ScriptError error;
    std::optional<ScriptError> cut;
    bool shots = !options.screenshot.empty() || !options.screenshot4x3.empty();
    std::vector<std::string> scriptOutputs;
    if (!script_parse_each(
            text,
            [&](ScriptCommand&& cmd) {
                const bool output = !fromFile && (cmd.action == ScriptAction::Screenshot ||
                                                  cmd.action == ScriptAction::State);
                shots = shots || (output && cmd.action == ScriptAction::Screenshot);
                if (output && (scriptOutputs.empty() || scriptOutputs.back() != cmd.text.view()))
                    scriptOutputs.emplace_back(cmd.text.view());
                feeder_push(std::move(cmd));
            },
            error, &cut)) {
        feeder_reset();
        std::fprintf(stderr, "egabrot: %s\n", script_error_text(error, scriptName).c_str());
        return EXIT_USAGE;
    }
    if (cut) std::fprintf(stderr, "egabrot: %s\n", script_error_text(*cut, scriptName).c_str());
    // A run with nowhere to write, typed at a terminal, is most likely a
    // forgotten option: it still runs (its exit status says how the script
    // ended), and says so. A script run for its status alone (stderr taken
    // by a program) is left in peace.
    if (scriptOutputs.empty() && !shots && options.state.empty() && options.movie.empty() &&
        options.movie4x3.empty() && isatty(STDERR_FILENO))
        std::fprintf(stderr, "egabrot: this run writes nothing (give --screenshot OUT.png, --state "
                             "OUT.json or --movie OUT.png, or screenshot or state lines)\n");
    text = {};
    if (!outputs_have_folders(options, scriptOutputs)) {
        feeder_reset();
        return EXIT_OUTPUT_FAILED;
    }
    scriptOutputs = {};
    feeder_set_output(fromFile ? replay_output : write_output);
    history_start(shots, shots ? script_record_header(mouse) : std::string());
    runStatus = EXIT_OK;
    jumped = false;

    machine_state_reset(mouse);
    filming = !options.movie.empty() || !options.movie4x3.empty();
    if (filming)
        movie_start(options.speed, options.fps, !options.movie.empty(), !options.movie4x3.empty(),
                    MOVIE_MAX_FRAMES, MoviePlayback{options.movieSpeed, options.movieLoop});
    bool exited = false;
    int status = EXIT_OK;
    try {
        history_explorer_loop();
        exited = true;
    } catch (const HostStop& stop) {
        status = stop.status;
    } catch (const std::exception& e) {
        movie_stop();
        filming = false;
        std::fprintf(stderr, "egabrot: the explorer failed: %s\n", e.what());
        return EXIT_OUTPUT_FAILED;
    }
    feeder_finish();
    if (status == EXIT_TIMEOUT)
        std::fprintf(stderr, "egabrot: the run took longer than --timeout; it ends here\n");

    // The handlers go on only setting the flag while the outputs are
    // written; after a stop, an output that blocks gets a short grace.
    if (stopSignal) StopSignals::grace_for_outputs();
    if (!options.screenshot.empty()) write_screenshot(options.screenshot);
    if (!options.screenshot4x3.empty())
        write_screenshot(options.screenshot4x3, ScreenshotPixels::Square);
    if (!options.state.empty()) write_state(options.state, exited);
    if (!options.movie.empty()) write_movie(options.movie, ScreenshotPixels::Screen);
    if (!options.movie4x3.empty()) write_movie(options.movie4x3, ScreenshotPixels::Square);
    movie_stop();
    filming = false;
    history_start(false, {});
    // A stop that came while the outputs were written (a FIFO nobody read
    // until the timeout) ends the run as one during it does.
    if (status == EXIT_OK && stopSignal) status = stop_status();
    return status != EXIT_OK ? status : runStatus;
}

int headless_main(const HostOptions& options) {
    const StopSignals stopSignals(options.timeout);
    return run_headless(options);
}
