// SPDX-License-Identifier: MIT
#include "host/cli/options.h"

#include <charconv>
#include <string_view>

#include "host/pace/period_machines.h"
#include "host/text/quote.h"

// The usage text goes on along the same line after this form, so it ends with no blank and no
// newline. The extern declaration in the header is what lets other files link to this const
// pointer; without it a const at namespace scope would be private to this file.
const char* const OPTIONS_HEADLESS_FORM =
    "egabrot --headless --script FILE [--screenshot OUT.png] [--state OUT.json] [--no-mouse]";

// Where the window keeps its files, as each system names them.
#ifdef _WIN32
#define OPTIONS_PICTURES_EXAMPLE "Pictures\\egabrot"
#define OPTIONS_SESSION_PLACE "                        %LOCALAPPDATA%\\egabrot), then it is yours\n"
#else
// A macro rather than a constant, because the usage text joins it to the literals on both sides at
// compile time.
#define OPTIONS_PICTURES_EXAMPLE "~/Pictures/egabrot"
// Holds whole lines with their indent and line end, since one system needs one line here and the
// other two. The text before it must therefore end in a newline, and the text after it starts a
// new entry.
#define OPTIONS_SESSION_PLACE                                                                      \
    "                        $XDG_STATE_HOME/egabrot, by default\n"                                \
    "                        ~/.local/state/egabrot), then it is yours\n"
#endif

// Built on the first call and kept until the program ends, so the reference stays good. The preset
// names and most limits are put in from the values the parser itself checks against, so those
// cannot drift apart. The range of --timeout is spelled out in the text and has to be changed by
// hand along with OPTIONS_MIN_TIMEOUT and OPTIONS_MAX_TIMEOUT.
const std::string& options_usage() {
    static const std::string text =
        std::string("usage: ") + OPTIONS_HEADLESS_FORM +
        " [--screenshot-4x3 OUT.png] [--timeout SECONDS] [--threads N]\n"
        "               [--movie OUT.png] [--movie-4x3 OUT.png] [--speed PRESET] [--fps N]\n"
        "               [--movie-speed N] [--movie-loop]\n"
        "       egabrot [--speed PRESET] [--no-mouse] [--square-pixels] [--scale N] "
        "[--fullscreen]\n"
        "               [--record FILE] [--screenshot-dir DIR] [--threads N] [--no-messages]\n"
        "               [--resume [N] | --sessions | FILE]\n"
        "\n"
        "Opens the Mandelbrot-set explorer in a window. With --headless, runs it on a\n"
        "script instead, then writes the screen as an indexed PNG and the explorer's\n"
        "state as JSON.\n"
        "\n"
        "  --no-mouse            the mouse driver reports no mouse; ZOOM then takes the\n"
        "                        arrow keys\n"
        "  --threads N           worker threads for the drawing (default: all cores)\n"
        "  --speed PRESET        draw at the pace of a period machine, one of\n"
        "                        " +
        period_names() +
        "\n"
        "                        (xt: PC/XT with 8087, 4.77 MHz; at6, at8: AT with 287;\n"
        "                        386-25, 386-33: 386DX with 387; 486-33, 486dx2-66;\n"
        "                        max, the default: as fast as this machine draws)\n"
        "  --help                show this text\n"
        "  --version             show the version\n"
        "With --headless:\n"
        "  --script FILE         the script to run; '-' reads standard input\n"
        "  --screenshot OUT.png  the screen at the end of the run\n"
        "  --screenshot-4x3 OUT.png\n"
        "                        that screen as a 1400x1050 copy in square pixels (4:3)\n"
        "  --state OUT.json      the explorer's state at the end of the run\n"
        "                        ('-' for OUT.png or OUT.json is standard output)\n"
        "  --timeout SECONDS     end the run after SECONDS (0.001 to 1000000), reading the\n"
        "                        script and mid-drawing too, writing the outputs of that\n"
        "                        moment; exit status 124\n"
        "  --movie OUT.png       the run as an animated PNG, painting at --speed's pace\n"
        "                        (which it needs); idle waits cut short, the last frame the\n"
        "                        final screen\n"
        "  --movie-4x3 OUT.png   that movie as 1400x1050 frames in square pixels (4:3)\n"
        "  --fps N               the movie's frames a second of period time, 1 to " +
        std::to_string(OPTIONS_MAX_FPS) + " (default " + std::to_string(OPTIONS_DEFAULT_FPS) +
        ")\n"
        "  --movie-speed N       a time-lapse: drawings N times faster than the machine drew\n"
        "                        them, 1 to " +
        std::to_string(OPTIONS_MAX_MOVIE_SPEED) +
        " (in the window: Ctrl+F6's movies)\n"
        "  --movie-loop          the movie plays over and over, not once\n"
        "In the window:\n"
        "  --square-pixels       show each screen pixel square (640x350) instead of at the\n"
        "                        4:3 shape of the monitors the screen was made for (640x480)\n"
        "  --scale N             open the window N times that size, N from 1 to " +
        std::to_string(OPTIONS_MAX_SCALE) +
        "\n"
        "  --fullscreen          start full screen\n"
        "  --record FILE         write the session's input to FILE as a script for --headless,\n"
        "                        each line as the explorer gets it\n"
        "  --screenshot-dir DIR  Ctrl+F5's folder (default: the pictures folder's egabrot\n"
        "                        folder, such as " OPTIONS_PICTURES_EXAMPLE ")\n"
        "  FILE                  open a session: a script or record, a screenshot of\n"
        "                        egabrot's (its record is in it), or a page link (the\n"
        "                        address or its #s= part); it is replayed, then yours.\n"
        "                        --headless --script takes the same files\n"
        "  --resume [N]          replay the window's last session, or the N-th last\n"
        "                        (the last ten are kept in\n" OPTIONS_SESSION_PLACE
        "  --sessions            list the kept sessions, the last first, and open no window\n"
        "  --no-messages         draw no messages over the window (the title has them)\n"
        "\n"
        "Keys of the window: Ctrl+F11 and Ctrl+F12 step one machine slower and faster;\n"
        "Ctrl+F10 turbo (as fast as this machine) on and off; Ctrl+F6 writes the session so\n"
        "far as a movie egabrot-movie-NNNN.png at the window's machine (486dx2-66 at max).\n"
        "Alt+Enter full screen on and off; Ctrl+F5 writes a screenshot\n"
        "egabrot-NNNN.png and its 4:3 copy egabrot-NNNN-4x3.png, and prints their paths.\n"
        "Alt+Left and Alt+Right (and the mouse's back and forward buttons) go back and\n"
        "forward through the views drawn.\n"
        "Closing the window ends the program.\n"
        "A FILE dropped on the window is opened as FILE is, in place of the session.\n"
        "\n"
        "Script commands, one per line; '#' at the start of a line or after a blank starts\n"
        "a comment, except in type's text:\n"
        "  key K                 one key: s, S, +, enter, esc, f1, shift+f1, ctrl+right,\n"
        "                        ctrl+z, alt+x, code 0x1c0d, ...\n"
        "  type TEXT             the characters after 'type ' as key presses\n"
        "  move X Y              the mouse pointer to pixel (X, Y)\n"
        "  click [X Y]           a left-button press; rclick [X Y] the right button\n"
        "  screenshot PATH       the screen at this point; state PATH the state\n"
        "  repeat N COMMAND      COMMAND N times, each at its own wait\n"
        "  after N polls COMMAND COMMAND once the explorer has asked for input N times\n"
        "  back, forward         the previous or next view drawn (not input: never recorded)\n"
        "Every command but 'after' is carried out at the explorer's next wait for input.\n"
        "The run ends at EXIT or when the script has nothing left. A last line without a\n"
        "line end that is no command (a record cut short) ends the script, with a warning.\n"
        "\n"
        "Exit status: 0 done; 1 a window could not be opened or an output could not be\n"
        "written; 2 bad options or script; 124 --timeout reached; 128+N ended by signal N\n"
        "(SIGINT 130, SIGTERM 143).\n";
    return text;
}

namespace {

// Number: an optional whole number, `--name=N` or the next argument when it
// is all digits.
enum class Takes { Nothing, Value, Number };
// Which host accepts the option. It can be checked only once all arguments are read, because
// --headless may come after the option it decides on.
enum class Host { Both, Headless, Window };

// The name includes its dashes and is compared whole. It is a view of a string literal, so it
// never dangles.
struct KnownOption {
    std::string_view name;
    Takes takes;
    Host host;
};

// A row's position is also its slot in the `seen` array of options_parse(), so rows may be
// reordered freely but a name must appear once. A new option needs a row here and a line in
// apply(); with the row alone it would be accepted and do nothing. --movie-speed is open to both
// hosts because the window's Ctrl+F6 movies use it too.
constexpr KnownOption knownOptions[] = {
    {"--headless", Takes::Nothing, Host::Both},
    {"--help", Takes::Nothing, Host::Both},
    {"--version", Takes::Nothing, Host::Both},
    {"--no-mouse", Takes::Nothing, Host::Both},
    {"--threads", Takes::Value, Host::Both},
    {"--speed", Takes::Value, Host::Both},
    {"--script", Takes::Value, Host::Headless},
    {"--screenshot", Takes::Value, Host::Headless},
    {"--state", Takes::Value, Host::Headless},
    {"--screenshot-4x3", Takes::Value, Host::Headless},
    {"--timeout", Takes::Value, Host::Headless},
    {"--movie", Takes::Value, Host::Headless},
    {"--movie-4x3", Takes::Value, Host::Headless},
    {"--fps", Takes::Value, Host::Headless},
    {"--movie-speed", Takes::Value, Host::Both},
    {"--movie-loop", Takes::Nothing, Host::Headless},
    {"--square-pixels", Takes::Nothing, Host::Window},
    {"--fullscreen", Takes::Nothing, Host::Window},
    {"--scale", Takes::Value, Host::Window},
    {"--record", Takes::Value, Host::Window},
    {"--screenshot-dir", Takes::Value, Host::Window},
    {"--resume", Takes::Number, Host::Window},
    {"--sessions", Takes::Nothing, Host::Window},
    {"--no-messages", Takes::Nothing, Host::Window},
};
constexpr size_t OPTION_COUNT = sizeof knownOptions / sizeof knownOptions[0];

} // namespace

// Exact match only: no abbreviations and no other case. The result points into knownOptions, and
// callers subtract the table's start from it to get the option's slot. An unknown name gives
// nullptr.
static const KnownOption* find_option(std::string_view name) {
    for (const KnownOption& known : knownOptions)
        if (known.name == name) return &known;
    return nullptr;
}

// Empty text is not a number here, and neither is one with a sign, so "-3" after --resume is left
// to be read as an argument of its own.
static bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The whole text has to be the number: "12x" stops at the x and fails the end check, and " 12" or
// "+12" fails at its first character. Empty text and numbers too large for an int come back as an
// error code. On failure `value` keeps what it had.
static bool parse_whole_number(std::string_view text, int min, int max, int& value) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < min || v > max) return false;
    value = v;
    return true;
}

// The lower bound is 1 for every count, so a user cannot give the 0 that HostOptions keeps for
// "not chosen" in scale and threads.
static bool parse_count(std::string_view name, std::string_view value, int max, int& target,
                        std::string& error) {
    if (parse_whole_number(value, 1, max, target)) return true;
    error = std::string(name) + " takes a whole number from 1 to " + std::to_string(max) +
            ", not " + quote_text(value);
    return false;
}

// The fixed format leaves exponents out: "1e3" is read as 1 with "e3" left over, and is refused
// for it. "inf" does parse, but then fails the upper limit.
static bool parse_seconds(std::string_view name, std::string_view value, double& target,
                          std::string& error) {
    double v = 0;
    auto [end, ec] =
        std::from_chars(value.data(), value.data() + value.size(), v, std::chars_format::fixed);
    // Written so that NaN fails too.
    if (ec == std::errc{} && end == value.data() + value.size() && v >= OPTIONS_MIN_TIMEOUT &&
        v <= OPTIONS_MAX_TIMEOUT) {
        target = v;
        return true;
    }
    // The lower limit is written out because std::to_string would print it as 0.001000; the upper
    // one is cast to int to lose its decimals in the same way.
    error = std::string(name) + " takes seconds from 0.001 to " +
            std::to_string(static_cast<int>(OPTIONS_MAX_TIMEOUT)) + ", not " + quote_text(value);
    return false;
}

// Stores one option's value; false with the reason when it is not one.
static bool apply(std::string_view name, std::string_view value, HostOptions& options,
                  std::string& error) {
    // Each name matches one test below; flags and paths then run on to the final `return true`,
    // while options that check their value return from their own line. Flags arrive with an empty
    // value, and paths are copied from the view into strings.
    if (name == "--headless") options.headless = true;
    if (name == "--no-mouse") options.noMouse = true;
    if (name == "--square-pixels") options.squarePixels = true;
    if (name == "--fullscreen") options.fullscreen = true;
    if (name == "--sessions") options.sessions = true;
    if (name == "--no-messages") options.noMessages = true;
    // A bare --resume leaves resumeNumber at its default of 1, the latest session. The empty value
    // means just that here, because options_parse() has already refused `--resume=`.
    if (name == "--resume") {
        options.resume = true;
        if (!value.empty())
            return parse_count(name, value, OPTIONS_MAX_RESUME, options.resumeNumber, error);
    }
    if (name == "--script") options.script = value;
    if (name == "--screenshot") options.screenshot = value;
    if (name == "--state") options.state = value;
    if (name == "--record") options.record = value;
    if (name == "--screenshot-4x3") options.screenshot4x3 = value;
    if (name == "--screenshot-dir") options.screenshotDir = value;
    if (name == "--scale") return parse_count(name, value, OPTIONS_MAX_SCALE, options.scale, error);
    if (name == "--timeout") return parse_seconds(name, value, options.timeout, error);
    if (name == "--movie") options.movie = value;
    if (name == "--movie-4x3") options.movie4x3 = value;
    if (name == "--threads")
        return parse_count(name, value, OPTIONS_MAX_THREADS, options.threads, error);
    if (name == "--fps") return parse_count(name, value, OPTIONS_MAX_FPS, options.fps, error);
    if (name == "--movie-loop") options.movieLoop = true;
    if (name == "--movie-speed")
        return parse_count(name, value, OPTIONS_MAX_MOVIE_SPEED, options.movieSpeed, error);
    // A negative result from period_find means that no preset has this name. It is stored before
    // the test, so `speed` is -1 for "not given" only as long as the parse succeeds.
    if (name == "--speed") {
        options.speed = period_find(value);
        if (options.speed >= 0) return true;
        error = "--speed takes one of " + period_names() + ", not " + quote_text(value);
        return false;
    }
    return true;
}

// The name must be one in the table: the pointer find_option() returns is used without a null
// check.
static bool given(const bool* seen, std::string_view name) {
    return seen[find_option(name) - knownOptions];
}

// A headless run paces nothing: --speed there is the movie's, and a movie
// needs a period machine to take its time from.
static bool movie_options_fit(const bool* seen, const HostOptions& options, std::string& error) {
    // In the window --speed sets the drawing pace itself and needs no movie, so nothing here
    // applies.
    if (!options.headless) return true;
    const bool movie = !options.movie.empty() || !options.movie4x3.empty();
    // Asks whether the option was given, not what it holds: `--fps 10` leaves the same value as no
    // --fps at all. When several are given without a movie, the first in this list is the one
    // named.
    for (const char* name : {"--speed", "--fps", "--movie-speed", "--movie-loop"})
        if (!movie && given(seen, name)) {
            error = std::string(name) + " with --headless needs --movie OUT.png";
            return false;
        }
    // Neither a missing --speed (-1) nor max will do, as max stands for this machine's own speed
    // and has no period time to count frames in.
    if (movie && (options.speed < 0 || options.speed == PERIOD_MAX)) {
        error = "--movie needs --speed PRESET, a period machine: " + period_names(false);
        return false;
    }
    return true;
}

// Works in two passes: the loop takes each argument by itself and stores it, then the checks after
// it judge the combination, so the order of options does not matter. `options` is filled along the
// way and may be half set when Bad, Help or Version is returned; it is meant to be used after Run.
// It should come in with its defaults, since options not given are left as they are.
OptionsAction options_parse(int argc, char** argv, HostOptions& options, std::string& error) {
    bool seen[OPTION_COUNT] = {};
    std::string_view positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The only short option, and so not in the table. Any other argument with a single dash
        // goes on to find_option() and is refused as unknown, a lone "-" included.
        if (arg == "-h") return OptionsAction::Help;
        // The window's FILE: one argument that is no option.
        if (!arg.empty() && arg[0] != '-') {
            // An empty argument does not get here; it ends up as an unknown option.
            if (!positional.empty()) {
                error = "one FILE at a time: " + quote_text(positional) + " and " +
                        quote_text(arg) + " were given";
                return OptionsAction::Bad;
            }
            positional = arg;
            continue;
        }
        std::string_view name = arg, value;
        // Tells `--script=` from `--script`: both have an empty value so far, but only the second
        // may take the next argument.
        bool inlineValue = false;
        // Splits at the first '=', so the value may hold more of them: `--record=a=b` gives the
        // name --record and the value "a=b".
        if (size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const KnownOption* known = find_option(name);
        if (!known) {
            error = "unknown option " + quote_text(arg);
            return OptionsAction::Bad;
        }
        if (known->takes == Takes::Nothing && inlineValue) {
            error = std::string(name) + " takes no value";
            return OptionsAction::Bad;
        }
        // Takes the next argument whatever it looks like, which is how `--script -` reaches
        // standard input. With no argument left the value stays empty and is refused below.
        if (known->takes == Takes::Value && !inlineValue && i + 1 < argc) value = argv[++i];
        // Only looks ahead: in `--resume 3` the 3 is consumed, while in `--resume --no-mouse` the
        // next argument is left for the next turn of the loop.
        if (known->takes == Takes::Number && !inlineValue && i + 1 < argc &&
            all_digits(argv[i + 1]))
            value = argv[++i];
        if (known->takes == Takes::Number && inlineValue && value.empty()) {
            error = std::string(name) + " needs a value after '='";
            return OptionsAction::Bad;
        }
        // Covers `--script=`, `--script ""` and a --script at the end of the line alike. Later
        // code can thus take an empty path to mean that the option was not given.
        if (known->takes == Takes::Value && value.empty()) {
            error = std::string(name) + " needs a value";
            return OptionsAction::Bad;
        }
        // Arguments count in order: `--help --bogus` shows the help, `--bogus --help` is an error.
        // Coming after the value checks, `--help=x` is an error too.
        if (name == "--help") return OptionsAction::Help;
        if (name == "--version") return OptionsAction::Version;
        // A reference into `seen`, so that setting it below marks the option's slot. Inside the
        // loop the name hides the function given().
        bool& given = seen[known - knownOptions];
        if (given) {
            error = std::string(name) + " given twice";
            return OptionsAction::Bad;
        }
        given = true;
        if (!apply(name, value, options, error)) return OptionsAction::Bad;
    }
    // Goes by the table, so if several options do not fit the host, the one named in the error is
    // the first in the table, not the first on the command line.
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        if (!seen[i]) continue;
        const KnownOption& known = knownOptions[i];
        if (known.host == Host::Window && options.headless) {
            error = std::string(known.name) + " does not go with --headless";
            return OptionsAction::Bad;
        }
        if (known.host == Host::Headless && !options.headless) {
            error = std::string(known.name) + " needs --headless";
            return OptionsAction::Bad;
        }
    }
    if (!positional.empty() && options.headless) {
        error = "--headless takes its script by --script FILE, not " + quote_text(positional);
        return OptionsAction::Bad;
    }
    options.open = positional;
    if (options.resume && !options.open.empty()) {
        error = "--resume opens a kept session; it does not go with FILE";
        return OptionsAction::Bad;
    }
    // --resume together with FILE was refused just above, so only one of the two can be the cause
    // here and the message names the right one.
    if (options.sessions && (options.resume || !options.open.empty())) {
        error = std::string("--sessions lists the kept sessions; it does not go with ") +
                (options.resume ? "--resume" : "FILE");
        return OptionsAction::Bad;
    }
    if (options.headless && options.script.empty()) {
        error = "missing --script FILE";
        return OptionsAction::Bad;
    }
    // Comes last, when the host is known to fit each option and a headless run is known to have
    // its script.
    return movie_options_fit(seen, options, error) ? OptionsAction::Run : OptionsAction::Bad;
}
