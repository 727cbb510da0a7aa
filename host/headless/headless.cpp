#include "host/headless/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "core/explorer.h"
#include "host/common/atomic_file.h"
#include "host/common/png.h"
#include "host/common/state_json.h"
#include "host/common/wait_settle.h"
#include "host/common/script.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

static constexpr int EXIT_OK = 0;
static constexpr int EXIT_OUTPUT_FAILED = 1;
static constexpr int EXIT_USAGE = 2;
// A script larger than this is surely not one; refusing it keeps a wrong
// --script argument (a disk image, a device) from filling memory.
static constexpr size_t SCRIPT_MAX_BYTES = size_t{64} << 20;

static constexpr const char* usageText =
    "usage: egabrot --headless --script FILE [--screenshot OUT.png] [--state OUT.json] "
    "[--no-mouse]\n"
    "\n"
    "Runs the explorer on a script (FILE '-' reads standard input), then writes the\n"
    "screen as an indexed PNG and the explorer's state as JSON.\n"
    "\n"
    "Script commands, one per line ('#' starts a comment, except in type's text):\n"
    "  key K                 one key: s, S, +, enter, esc, f1, shift+f1, ctrl+right,\n"
    "                        ctrl+z, alt+x, code 0x1c0d, ...\n"
    "  type TEXT             the characters after 'type ' as key presses\n"
    "  move X Y              the mouse pointer to pixel (X, Y)\n"
    "  click [X Y]           a left-button press; rclick [X Y] the right button\n"
    "  screenshot PATH       the screen at this point; state PATH the state\n"
    "  repeat N COMMAND      COMMAND N times, each at its own wait\n"
    "  after N polls COMMAND COMMAND once the explorer has asked for input N times\n"
    "Every command but 'after' is carried out at the explorer's next wait for input.\n"
    "The run ends at EXIT or when the script has nothing left.\n"
    "\n"
    "Exit status: 0 done, 1 an output could not be written, 2 bad options or script.\n";

namespace {

struct Options {
    std::string script, screenshot, state;
    bool noMouse = false;
};

// Where the run is in its script.
struct Runner {
    std::vector<ScriptCommand> commands;
    size_t next = 0;    // the command to deliver next
    uint32_t done = 0;  // repetitions of it already delivered
    uint64_t polls = 0; // host_poll calls in the whole run
    // The poll count at which the next command is due when it is an `after`;
    // never reached otherwise, so the poll path is one increment and one compare.
    uint64_t pollDue = std::numeric_limits<uint64_t>::max();
    uint64_t pollsAtLastDelivery = 0;
    // Commands delivered and keys moved into the queue.
    uint64_t deliveries = 0;
    WaitSettle waits;
    // Typed keys that did not fit the console's queue yet, with the line
    // they came from.
    std::deque<BiosKey> pendingKeys;
    int pendingLine = 0;
    int status = EXIT_OK;
};

} // namespace

static Runner run;

static bool script_finished() {
    return run.next >= run.commands.size();
}

static void schedule_next() {
    while (!script_finished() && run.commands[run.next].count == 0)
        ++run.next;
    if (!script_finished() && run.commands[run.next].afterPolls)
        run.pollDue = run.pollsAtLastDelivery + run.commands[run.next].polls;
    else
        run.pollDue = std::numeric_limits<uint64_t>::max();
}

static void queue_keys(const std::vector<BiosKey>& keys, int line) {
    for (const BiosKey& key : keys) {
        if (!run.pendingKeys.empty() || !con_push_key(key.scan, key.ch))
            run.pendingKeys.push_back(key);
    }
    if (!run.pendingKeys.empty()) run.pendingLine = line;
}

// Moves waiting keys into the console's queue; the number moved.
static size_t flush_pending_keys() {
    size_t moved = 0;
    while (!run.pendingKeys.empty() &&
           con_push_key(run.pendingKeys.front().scan, run.pendingKeys.front().ch)) {
        run.pendingKeys.pop_front();
        ++moved;
    }
    return moved;
}

static void report_output_failure(const std::string& error) {
    std::fprintf(stderr, "egabrot: %s\n", error.c_str());
    run.status = EXIT_OUTPUT_FAILED;
}

static bool write_state(const std::string& path, bool exited) {
    std::string error;
    std::string text = state_json(explorerState, mousePresent != 0, exited);
    if (atomic_file_write(path, text, error)) return true;
    report_output_failure(error);
    return false;
}

static bool write_screenshot(const std::string& path) {
    std::string error;
    if (png_write_screen(path, {}, error)) return true;
    report_output_failure(error);
    return false;
}

static void carry_out(const ScriptCommand& cmd) {
    switch (cmd.action) {
    case ScriptAction::Key:
    case ScriptAction::Type:
        queue_keys(cmd.keys, cmd.line);
        break;
    case ScriptAction::Move:
        mdrv_move(cmd.x, cmd.y);
        break;
    case ScriptAction::Click:
    case ScriptAction::RightClick:
        if (cmd.moves) mdrv_move(cmd.x, cmd.y);
        mdrv_press(cmd.action == ScriptAction::Click ? 0 : 1);
        break;
    case ScriptAction::Screenshot:
        write_screenshot(cmd.path);
        break;
    case ScriptAction::State:
        write_state(cmd.path, false);
        break;
    }
}

static void deliver_next() {
    const ScriptCommand& cmd = run.commands[run.next];
    carry_out(cmd);
    if (++run.done >= cmd.count) {
        ++run.next;
        run.done = 0;
    }
    run.pollsAtLastDelivery = run.polls;
    ++run.deliveries;
    schedule_next();
}

// The explorer's idle loops (the command loop's wait, the rubber band's
// waits for a press) change nothing while no input comes: each pass asks for
// input the same number of times and leaves the screen as it found it. Once
// two passes in a row have made the same number of polls, the passes until
// an `after` falls due are counted instead of run, stopping one pass short,
// so the command still arrives at the very poll it names. Without this, a
// large `after` at such a wait would run for hours.
static void skip_quiet_passes(uint64_t span) {
    if (run.pollDue <= run.polls) return; // due at the next poll already
    const uint64_t skipped = (run.pollDue - run.polls - 1) / span * span;
    run.polls += skipped;
    run.waits.pollsAtLastWait += skipped;
}

void headless_poll() {
    if (++run.polls >= run.pollDue) deliver_next();
}

void headless_wait(HostWait why) {
    // Until the explorer has settled in its wait nothing is handed over and
    // the run does not end: it is still finishing what the last input began.
    const WaitView wait = wait_settle(run.waits, why, run.polls, run.deliveries);
    if (!wait.settled) return;

    // Keys that did not fit go first, before any later command, and this
    // wait is theirs if any of them fit now. A wait with the queue still
    // full means the explorer is not reading keys here; holding them back
    // for ever would hang the run, so they are dropped, as a full keyboard
    // buffer drops keys.
    if (!run.pendingKeys.empty()) {
        if (flush_pending_keys() > 0) {
            ++run.deliveries;
            return;
        }
        std::fprintf(stderr, "egabrot: script:%d: the key queue stayed full; %zu keys dropped\n",
                     run.pendingLine, run.pendingKeys.size());
        run.pendingKeys.clear();
    }

    if (script_finished()) throw HostStop{EXIT_OK};

    // An `after` waits for its polls while the explorer goes on polling.
    // At a blocked read no poll can come, and an idle wait with no poll
    // since the last one shows none is coming: it is delivered at once, so
    // no wait can loop for ever.
    if (run.commands[run.next].afterPolls && why == HostWait::Idle && wait.span > 0) {
        if (wait.steady) skip_quiet_passes(wait.span);
        return;
    }
    deliver_next();
}

static bool read_script(const std::string& path, std::string& text) {
    FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "egabrot: cannot read script %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    char buffer[65536];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        if (text.size() > SCRIPT_MAX_BYTES) {
            tooLarge = true;
            break;
        }
    }
    bool failed = std::ferror(f) != 0;
    int readErrno = errno;
    if (f != stdin) std::fclose(f);
    if (tooLarge) {
        std::fprintf(stderr, "egabrot: script %s is larger than %zu MiB\n", path.c_str(),
                     SCRIPT_MAX_BYTES >> 20);
        return false;
    }
    if (failed) {
        std::fprintf(stderr, "egabrot: cannot read script %s: %s\n", path.c_str(),
                     std::strerror(readErrno));
        return false;
    }
    return true;
}

static int usage_error(const std::string& message) {
    std::fprintf(stderr, "egabrot: %s (see egabrot --headless --help)\n", message.c_str());
    return EXIT_USAGE;
}

// Parses the command line into options; returns -1 to go on, else the exit
// status to end with at once (--help, or a bad option).
static int parse_options(int argc, char** argv, Options& options) {
    bool haveScript = false, haveScreenshot = false, haveState = false, haveNoMouse = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--headless") continue;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            return EXIT_OK;
        }
        if (arg == "--no-mouse") {
            if (haveNoMouse) return usage_error("--no-mouse given twice");
            haveNoMouse = options.noMouse = true;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        std::string* target = nullptr;
        bool* seen = nullptr;
        if (name == "--script") {
            target = &options.script;
            seen = &haveScript;
        } else if (name == "--screenshot") {
            target = &options.screenshot;
            seen = &haveScreenshot;
        } else if (name == "--state") {
            target = &options.state;
            seen = &haveState;
        } else {
            return usage_error("unknown option '" + arg + "'");
        }
        if (!inlineValue) {
            if (i + 1 >= argc) return usage_error(name + " needs a value");
            value = argv[++i];
        }
        if (value.empty()) return usage_error(name + " needs a value");
        if (*seen) return usage_error(name + " given twice");
        *seen = true;
        *target = value;
    }
    if (!haveScript) return usage_error("missing --script FILE");
    return -1;
}

int headless_main(int argc, char** argv) {
    Options options;
    if (int status = parse_options(argc, argv, options); status >= 0) return status;

    std::string text;
    if (!read_script(options.script, text)) return EXIT_USAGE;
    run = Runner{};
    ScriptError error;
    if (!script_parse(text, run.commands, error)) {
        std::fprintf(stderr, "%s\n", script_error_text(error).c_str());
        return EXIT_USAGE;
    }
    schedule_next();

    con_reset();
    mdrv_install(!options.noMouse);
    bool exited = false;
    int status = EXIT_OK;
    try {
        explorer_main();
        exited = true;
    } catch (const HostStop& stop) {
        status = stop.status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "egabrot: the explorer failed: %s\n", e.what());
        return EXIT_OUTPUT_FAILED;
    }

    if (!options.screenshot.empty()) write_screenshot(options.screenshot);
    if (!options.state.empty()) write_state(options.state, exited);
    return status != EXIT_OK ? status : run.status;
}
