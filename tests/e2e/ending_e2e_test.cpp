// SPDX-License-Identifier: MIT
// End-to-end: a headless run is bounded and ends well however it is ended:
// by --timeout, by SIGTERM or SIGINT, with a reader gone from its output, or
// with a script that types faster than the explorer reads.
#include "tests/e2e/e2e.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Ending : public E2eTest {
  protected:
    // A drawing of minutes on one thread whatever the kernel: 2000x2000
    // samples inside the set at the highest ITERATION, each one all its
    // steps. The screenshot before it tells the test that the fields are set
    // and the drawing is about to begin.
    const std::string longDrawing = "key z\nclick 230 170\nclick 250 190\nkey c\n"
                                    "key x\ntype 2000\nkey enter\nkey y\ntype 2000\nkey enter\n"
                                    "key i\ntype 32767\nkey enter\nscreenshot ready.png\nkey s\n";

    // Starts egabrot --headless in the test's folder with stdout on `out`,
    // stdin on `in` when given, and stderr in stderr.txt; its pid.
    pid_t start(const std::vector<std::string>& args, int out, int in = -1) {
        const std::string err = path("stderr.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(dir.c_str()) != 0 || errFd < 0) _exit(127);
            dup2(out, STDOUT_FILENO);
            if (in >= 0) dup2(in, STDIN_FILENO);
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

    // The status of a run that must end within `seconds`; one that does not
    // is killed, and its status is -1.
    static int exit_status_within(pid_t pid, double seconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int raw = 0;
        while (waitpid(pid, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &raw, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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
    options.insert(options.end(), {"--timeout", "0.5", "--threads", "1"});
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
        fs::remove(path("ready.png"));
        std::vector<std::string> args = {"--script", "script.txt", "--threads", "1"};
        args.insert(args.end(), outputs.begin(), outputs.end());
        const int devNull = open("/dev/null", O_WRONLY);
        const pid_t pid = start(args, devNull);
        close(devNull);
        // The signal comes once the fields are set, at the drawing's start or
        // in it: the drawing lasts far longer than this wait's 10 ms.
        while (!fs::exists(path("ready.png")) && waitpid(pid, nullptr, WNOHANG) == 0)
            usleep(10 * 1000);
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
    EXPECT_EQ(r.err,
              "egabrot: script.txt:2: more than 65536 typed keys wait for the explorer; keys "
              "beyond them are dropped\n");
    EXPECT_NE(read(path("state.json")).find("\"exited\": false"), std::string::npos);
}

// --timeout bounds the whole run, reading the script included: a FIFO that
// no writer opens, and standard input from a pipe whose writer never closes
// it, end at the timeout with 124 and no outputs (there is no screen yet).
TEST_F(Ending, TimeoutCoversReadingTheScript) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int devNull = open("/dev/null", O_WRONLY);
    struct Case {
        const char* what;
        std::vector<std::string> script;
        int in;
    };
    const Case cases[] = {
        {"a FIFO with no writer", {"--script", "fifo"}, -1},
        {"a pipe that never ends", {"--script", "-"}, fds[0]},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.script;
        args.insert(args.end(), {"--timeout", "0.2", "--state", "state.json"});
        const pid_t pid = start(args, devNull, c.in);
        EXPECT_EQ(exit_status_within(pid, 20), 124) << c.what;
        EXPECT_EQ(read(path("stderr.txt")),
                  "egabrot: the script was not read to its end within --timeout\n")
            << c.what;
        EXPECT_FALSE(fs::exists(path("state.json"))) << c.what;
    }
    close(fds[0]);
    close(fds[1]);
    close(devNull);
}

// An output that is a FIFO nobody reads blocks its write; at the timeout or
// a signal the run ends with the status of that, and the other outputs are
// written: whether the stop came during the drawing (then the FIFO gets a
// grace of a second) or while the outputs were being written.
TEST_F(Ending, FifoOutputWithNoReaderEndsAtTheTimeoutOrASignal) {
    ASSERT_EQ(mkfifo(path("fifo.png").c_str(), 0600), 0);
    std::ofstream(path("long.txt")) << longDrawing;
    std::ofstream(path("short.txt")) << "key e\n";
    const std::string refused =
        "egabrot: cannot write 'fifo.png': the run was ended before it was written\n";
    struct Case {
        const char* what;
        const char* script;
        const char* timeout; // null: ended by SIGTERM
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"timeout while drawing", "long.txt", "0.3", 124,
         "egabrot: the run took longer than --timeout; it ends here\n" + refused},
        {"timeout while writing", "short.txt", "1", 124, refused},
        {"SIGTERM while writing", "short.txt", nullptr, 128 + SIGTERM, refused},
    };
    const int devNull = open("/dev/null", O_WRONLY);
    for (const Case& c : cases) {
        fs::remove(path("state.json"));
        std::vector<std::string> args = {"--script", c.script,  "--screenshot",
                                         "fifo.png", "--state", "state.json"};
        if (c.timeout) args.insert(args.end(), {"--timeout", c.timeout});
        const pid_t pid = start(args, devNull);
        if (!c.timeout) {
            usleep(500 * 1000);
            kill(pid, SIGTERM);
        }
        EXPECT_EQ(exit_status_within(pid, 30), c.status) << c.what;
        EXPECT_EQ(read(path("stderr.txt")), c.err) << c.what;
        EXPECT_TRUE(fs::exists(path("state.json"))) << c.what;
    }
    close(devNull);
}
