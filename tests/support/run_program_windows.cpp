// SPDX-License-Identifier: MIT
#include "tests/support/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <windows.h>

#include "host/os/wide_text.h"

// Starts a program directly through CreateProcessW: run_program builds a changed copy of this
// process's environment, joins the arguments into one command line, opens the three stream files
// as inheritable handles and waits for the child's exit status. Its environment edits touch only
// that copy, while set_test_env changes this process itself.
static HANDLE open_for(const std::wstring& path, bool write) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int run_program(const std::string& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const std::string& in, const std::string& out,
                const std::string& err) {
    const std::wstring folder = wide_from_utf8(dir) + L"\\";
    // The environment block: this process's, changed as asked, sorted as
    // Windows keeps it (names without regard to case).
    std::map<std::wstring, std::wstring> vars;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* at = block; *at; at += wcslen(at) + 1) {
        const std::wstring entry = at;
        // The search starts at 1 because Windows keeps entries whose names begin with '=', such as
        // =C:=C:\dir, where the name is =C: and not empty.
        const size_t eq = entry.find(L'=', 1);
        if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
    for (const std::string& e : env) {
        const std::wstring entry = wide_from_utf8(e);
        const size_t eq = entry.find(L'=');
        // Names match without regard to case, so setting PATH first drops an inherited Path
        // instead of leaving both. For NAME= this removal is the whole change.
        for (auto it = vars.begin(); it != vars.end();)
            it = _wcsicmp(it->first.c_str(), entry.substr(0, eq).c_str()) == 0 ? vars.erase(it)
                                                                               : std::next(it);
        if (eq + 1 < entry.size()) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::wstring environment;
    for (const auto& [name, value] : vars)
        environment += name + L"=" + value + L'\0';
    // Each entry ends in its own null, and one more closes the block.
    environment += L'\0';

    std::vector<std::wstring> wide;
    for (const std::string& a : args)
        wide.push_back(wide_from_utf8(a));
    std::wstring line = wide_command_line(wide);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = open_for(folder + wide_from_utf8(in), false);
    start.hStdOutput = open_for(folder + wide_from_utf8(out), true);
    start.hStdError = open_for(folder + wide_from_utf8(err), true);
    PROCESS_INFORMATION child{};
    // The TRUE lets the child inherit the stream handles. The command line goes in as line.data()
    // because CreateProcessW may write to that buffer.
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), folder.c_str(), &start, &child);
    // Read before the CloseHandle calls below, which may overwrite the last error.
    const DWORD code = GetLastError();
    for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!started) {
        std::fprintf(stderr, "run_program: cannot start %s: %s\n", args.front().c_str(),
                     wide_error_text(code).c_str());
        return -1;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(status);
}

void set_test_env(const char* name, const char* value) {
    // An empty value makes _putenv_s remove the variable, so null and "" both unset it here.
    _putenv_s(name, value ? value : "");
}
