// SPDX-License-Identifier: MIT
// Fuzz target: whole headless sessions, run in-process.
//
// The bytes are decoded into a valid script (fuzz/session_script.h), which
// headless_main runs from a memory file, its state and the script's outputs
// going into a private folder. Every run must end with status 0 and its
// state written; and since the process is not restarted, each input runs
// twice and both runs must give the same state and screen, which shows that
// nothing of one run leaks into the next.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "core/render.h"
#include "fuzz/session_script.h"
#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "platform/ega_adapter.h"
#include "state/machine_state.h"

void host_poll() {
    headless_poll();
}

void host_polls_skipped(uint32_t polls) {
    headless_polls_skipped(polls);
}

void host_wait(HostWait why) {
    headless_wait(why);
}

static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A memory file system's folder: the outputs are fsynced. Removed at exit.
static std::string outputFolder;

static void remove_output_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(outputFolder, ignored);
}

static const std::string& output_folder() {
    char inMemory[] = "/dev/shm/egabrot-fuzz-XXXXXX", onDisk[] = "/tmp/egabrot-fuzz-XXXXXX";
    const char* folder = mkdtemp(inMemory);
    if (!folder) folder = mkdtemp(onDisk);
    if (!folder) std::abort();
    outputFolder = folder;
    std::atexit(remove_output_folder);
    return outputFolder;
}

// One run as a fresh process would see it: its state file and the screen.
// The final screen is compared as planes, not as a PNG: compressing it would
// take most of each run (the script's own screenshots still write PNGs).
static std::string run_once(const std::string& scriptPath, const std::string& folder, bool mouse) {
    // What a process starts with (headless_main resets the machine too).
    machine_state_reset(mouse);
    std::string state = folder + "/final.json";
    HostOptions options;
    options.headless = true;
    options.script = scriptPath;
    options.state = state;
    options.noMouse = !mouse;
    // One thread: workers would only make each short run slower.
    render_set_threads(1);
    const int status = headless_main(options);
    if (status != 0) std::abort();
    const std::string json = read_file(state);
    if (json.empty()) std::abort();
    unlink(state.c_str());
    return json + std::string(reinterpret_cast<const char*>(ega.plane), sizeof ega.plane);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = output_folder();
    static const int scriptFd = memfd_create("egabrot-session", MFD_CLOEXEC);
    if (scriptFd < 0) std::abort();
    const bool mouse = size == 0 || (data[0] & 1) == 0;
    const std::string script =
        session_script::decode(data, size, folder, session_script::MAX_COMMANDS_LONG);
    if (ftruncate(scriptFd, 0) != 0 ||
        pwrite(scriptFd, script.data(), script.size(), 0) != static_cast<ssize_t>(script.size()))
        std::abort();
    const std::string scriptPath = "/proc/self/fd/" + std::to_string(scriptFd);
    if (run_once(scriptPath, folder, mouse) != run_once(scriptPath, folder, mouse)) std::abort();
    return 0;
}
