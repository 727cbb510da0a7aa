// SPDX-License-Identifier: MIT
// End-to-end: a headless run is bounded and ends well however it is ended:
// by --timeout, by SIGTERM or SIGINT, with a reader gone from its output, or
// with a script that types faster than the explorer reads.
#include "tests/e2e/e2e.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Ending : public E2eTest {
  protected:
    // A drawing of hours: 2000x2000 samples at 30000 iterations.
    const std::string longDrawing = "key x\ntype 2000\nkey enter\nkey y\ntype 2000\nkey enter\n"
                                    "key i\ntype 30000\nkey enter\nkey s\n";

    // Starts egabrot --headless in the test's folder with stdout on `out`
    // and stderr in stderr.txt; its pid.
    pid_t start(const std::vector<std::string>& args, int out) {
        const std::string err = path("stderr.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(dir.c_str()) != 0 || errFd < 0) _exit(127);
            dup2(out, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            std::vector<std::string> all = {EGABROT_BINARY, "--headless"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    static int exit_status(pid_t pid) {
        int raw = 0;
        if (waitpid(pid, &raw, 0) != pid) return -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -100 - WTERMSIG(raw);
    }

    void expect_outputs() {
        EXPECT_EQ(screen("screen.png").width, 640);
        const std::string json = read(path("state.json"));
        EXPECT_NE(json.find("\"numX\": 2000"), std::string::npos) << json;
        EXPECT_NE(json.find("\"exited\": false"), std::string::npos) << json;
    }

    const std::vector<std::string> outputs = {"--screenshot", "screen.png", "--state",
                                              "state.json"};
};

} // namespace

// The timeout ends the drawing at its next poll; the screen and state of
// that moment are written and the status says the run was cut short.
TEST_F(Ending, TimeoutEndsALongDrawingWithItsOutputs) {
    std::vector<std::string> options = outputs;
    options.insert(options.end(), {"--timeout", "0.5"});
    RunResult r = run_script(longDrawing, options);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_NE(r.err.find("--timeout"), std::string::npos) << r.err;
    expect_outputs();

    // A run that ends in time is not touched by its timeout.
    r = run_script("key s\n", {"--timeout", "600", "--state", "state.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

// SIGTERM and SIGINT end the run as the timeout does, with 128 + the signal.
TEST_F(Ending, SignalsEndTheRunWithItsOutputs) {
    std::ofstream(path("script.txt")) << longDrawing;
    for (int signal : {SIGTERM, SIGINT}) {
        fs::remove(path("state.json"));
        fs::remove(path("screen.png"));
        std::vector<std::string> args = {"--script", "script.txt"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        const int devNull = open("/dev/null", O_WRONLY);
        const pid_t pid = start(args, devNull);
        close(devNull);
        // Long enough for the sanitizer build to be drawing.
        usleep(1500 * 1000);
        kill(pid, signal);
        EXPECT_EQ(exit_status(pid), 128 + signal) << read(path("stderr.txt"));
        expect_outputs();
    }
}

// Standard output whose reader has gone is a failed write (status 1 and the
// reason), not a death by SIGPIPE; the other outputs are still written.
TEST_F(Ending, ReaderGoneIsAWriteError) {
    std::ofstream(path("script.txt")) << "key s\n";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const pid_t pid =
        start({"--script", "script.txt", "--state", "-", "--screenshot", "s.png"}, fds[1]);
    close(fds[1]);
    EXPECT_EQ(exit_status(pid), 1);
    EXPECT_EQ(read(path("stderr.txt")), "egabrot: cannot write standard output: Broken pipe\n");
    EXPECT_EQ(screen("s.png").width, 640);
}

// A script that types at every poll of a drawing: the keys waiting for the
// explorer stay bounded, the rest dropped with one warning, and the run ends
// normally with its state.
TEST_F(Ending, KeysWaitingForTheExplorerAreBounded) {
    RunResult r =
        run_script("key s\nrepeat 1000000 after 0 polls type " + std::string(20000, 'a') + "\n",
                   {"--state", "state.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "egabrot: script:2: more than 65536 typed keys wait for the explorer; keys "
                     "beyond them are dropped\n");
    EXPECT_NE(read(path("state.json")).find("\"exited\": false"), std::string::npos);
}
