#include "host/headless/headless.h"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/explorer.h"
#include "host/common/atomic_file.h"
#include "host/common/feeder.h"
#include "host/common/file_read.h"
#include "host/common/png.h"
#include "host/common/screenshot_chunks.h"
#include "host/common/script.h"
#include "host/common/state_json.h"
#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/mouse_driver.h"

static constexpr int EXIT_OK = 0;
static constexpr int EXIT_OUTPUT_FAILED = 1;
static constexpr int EXIT_USAGE = 2;
// A script larger than this is surely not one; refusing it keeps a wrong
// --script argument (a disk image, a device) from filling memory.
static constexpr size_t SCRIPT_MAX_BYTES = size_t{64} << 20;

// How the run is going beyond its input, which the feeder owns.
static int runStatus = EXIT_OK;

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

static bool write_screenshot(const std::string& path) {
    std::string error;
    if (png_write_screen(path, screenshot_chunks(explorerState), error)) return true;
    report_output_failure(error);
    return false;
}

static bool write_screenshot_4x3(const std::string& path) {
    std::string error;
    const auto chunks = screenshot_chunks(explorerState, ScreenshotPixels::Square);
    if (png_write_screen_4x3(path, chunks, error)) return true;
    report_output_failure(error);
    return false;
}

static void write_output(const ScriptCommand& cmd) {
    if (cmd.action == ScriptAction::Screenshot) write_screenshot(cmd.path);
    if (cmd.action == ScriptAction::State) write_state(cmd.path, false);
}

void headless_poll() {
    feeder_poll();
}

void headless_wait(HostWait why) {
    if (feeder_wait(why) == FeederWait::Empty) throw HostStop{EXIT_OK};
}

static bool read_script(const std::string& path, std::string& text) {
    std::string error;
    const std::string label = "script " + path;
    const bool ok = path == "-" ? file_read_capped(stdin, label, SCRIPT_MAX_BYTES, text, error)
                                : file_read_capped(path, label, SCRIPT_MAX_BYTES, text, error);
    if (!ok) std::fprintf(stderr, "egabrot: %s\n", error.c_str());
    return ok;
}

int headless_main(const HostOptions& options) {
    std::string text;
    if (!read_script(options.script, text)) return EXIT_USAGE;
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!script_parse(text, commands, error)) {
        std::fprintf(stderr, "%s\n", script_error_text(error).c_str());
        return EXIT_USAGE;
    }
    feeder_reset();
    for (ScriptCommand& cmd : commands)
        feeder_push(std::move(cmd));
    commands = {};
    feeder_set_output(write_output);
    runStatus = EXIT_OK;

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
    if (!options.screenshot4x3.empty()) write_screenshot_4x3(options.screenshot4x3);
    if (!options.state.empty()) write_state(options.state, exited);
    return status != EXIT_OK ? status : runStatus;
}
