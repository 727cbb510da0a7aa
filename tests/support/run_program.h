// SPDX-License-Identifier: MIT
// The end-to-end tests' way to run a program: in a folder, its standard
// streams from and to files, some of its environment changed, waited for.
// POSIX through sh; Windows through CreateProcessW, no shell in between.
#pragma once

#include <string>
#include <vector>

// Runs `args` (the program first) in `dir` with standard input from `in`
// and output and error into `out` and `err` (paths relative to `dir`).
// `env` holds NAME=VALUE to set and NAME= to unset. The exit status, or -1
// when the program did not exit by itself (a signal).
int run_program(const std::string& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const std::string& in, const std::string& out,
                const std::string& err);
// Sets (or with null, unsets) a variable of this process's environment.
void set_test_env(const char* name, const char* value);
