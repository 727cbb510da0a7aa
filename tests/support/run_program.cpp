// SPDX-License-Identifier: MIT
#include "tests/support/run_program.h"

#include <cstdlib>
#include <sys/wait.h>

// Runs a program by handing std::system one sh command line: cd into the folder, then env with the
// variable changes, the arguments and the redirections. Strings from the caller pass through
// quote, which turns it's into 'it'\''s'.
static std::string quote(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

int run_program(const std::string& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const std::string& in, const std::string& out,
                const std::string& err) {
    std::string cmd = "cd " + quote(dir) + " && env";
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        // With -u the name is removed, where a plain NAME= would leave it set but empty.
        cmd += eq + 1 == e.size() ? " -u " : " ";
        cmd += quote(eq + 1 == e.size() ? e.substr(0, eq) : e);
    }
    for (const std::string& a : args) {
        cmd += ' ';
        cmd += quote(a);
    }
    // The redirections belong to the env command after the cd, so relative paths resolve inside
    // dir.
    cmd += " <";
    cmd += quote(in);
    cmd += " >";
    cmd += quote(out);
    cmd += " 2>";
    cmd += quote(err);
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void set_test_env(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}
