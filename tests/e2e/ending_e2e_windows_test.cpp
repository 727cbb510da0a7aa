// SPDX-License-Identifier: MIT
// End-to-end on Windows: a headless run is bounded and ends well by
// --timeout (reading the script included) and by Ctrl+Break, with its
// outputs; a script typing faster than the explorer reads stays bounded.
#include "tests/e2e/e2e.h"

#include <chrono>
#include <thread>
#include <windows.h>

#include "host/os/wide_text.h"

namespace fs = std::filesystem;

namespace {

class Ending : public E2eTest {
  protected:
    // A drawing of minutes on one thread whatever the kernel: 2000x2000
    // samples inside the set at the highest ITERATION, each one all its steps.
    const std::string longDrawing = "key z\nclick 230 170\nclick 250 190\nkey c\n"
                                    "key x\ntype 2000\nkey enter\nkey y\ntype 2000\nkey enter\n"
                                    "key i\ntype 32767\nkey enter\nkey s\n";
    const std::vector<std::string> outputs = {"--screenshot", "screen.png", "--state",
                                              "state.json"};

    void expect_outputs() {
        EXPECT_EQ(screen("screen.png").width, 640);
        const std::string json = read(path("state.json"));
        EXPECT_NE(json.find("\"numX\": 2000"), std::string::npos) << json;
        EXPECT_NE(json.find("\"exited\": false"), std::string::npos) << json;
    }
};

} // namespace

TEST_F(Ending, TimeoutEndsALongDrawingWithItsOutputs) {
    std::vector<std::string> options = outputs;
    options.insert(options.end(), {"--timeout", "0.5"});
    RunResult r = run_script(longDrawing, options);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_NE(r.err.find("--timeout"), std::string::npos) << r.err;
    expect_outputs();

    r = run_script("key s\n", {"--timeout", "600", "--state", "state.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// Ctrl+Break (the console's signal a process group can be sent; Ctrl+C
// takes the same path) ends the run with its outputs and 128 + SIGBREAK.
TEST_F(Ending, CtrlBreakEndsTheRunWithItsOutputs) {
    std::ofstream(path("script.txt")) << longDrawing;
    // A console's signal needs a console: the test program's, else one of its own.
    if (!GetConsoleWindow() && !AttachConsole(ATTACH_PARENT_PROCESS)) AllocConsole();
    std::wstring line = L"\"" + wide_from_utf8(EGABROT_BINARY) +
                        L"\" --headless --script script.txt --screenshot screen.png --state "
                        L"state.json";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                               CREATE_NEW_PROCESS_GROUP, nullptr,
                               wide_from_utf8(dir.string()).c_str(), &start, &child));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const bool sent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId);
    if (!sent) TerminateProcess(child.hProcess, 1);
    const bool ended = WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    if (!sent) GTEST_SKIP() << "no console to send Ctrl+Break in (" << GetLastError() << ")";
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, 128u + SIGBREAK);
    expect_outputs();
}

// The timer runs from the start: standard input from a pipe whose writer
// never writes nor closes it ends at the timeout with 124.
TEST_F(Ending, TimeoutCoversReadingTheScript) {
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 0));
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring line = L"\"" + wide_from_utf8(EGABROT_BINARY) +
                        L"\" --headless --script - --timeout 0.5 --state state.json";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = readEnd;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               wide_from_utf8(dir.string()).c_str(), &start, &child));
    CloseHandle(readEnd);
    const bool ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.hProcess, 1);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(writeEnd);
    EXPECT_TRUE(ended) << "a silent pipe held the run past its timeout";
    EXPECT_EQ(status, 124u);
}

TEST_F(Ending, KeysWaitingForTheExplorerAreBounded) {
    RunResult r =
        run_script("key s\nrepeat 1000000 after 0 polls type " + std::string(20000, 'a') + "\n",
                   {"--state", "state.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "egabrot: script.txt:2: more than 65536 typed keys wait for the explorer; keys "
              "beyond them are dropped\n");
    EXPECT_NE(read(path("state.json")).find("\"exited\": false"), std::string::npos);
}
