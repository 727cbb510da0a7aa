// SPDX-License-Identifier: MIT
// Windows: the replay is this program started by CreateProcessW; the record
// goes to its standard input from a temporary file that the system deletes
// once the last handle to it is closed (FILE_FLAG_DELETE_ON_CLOSE), so no
// pipe can hold the window and no file is left behind.
#include "host/desktop/movie_process.h"

#include <cstdio>
#include <vector>
#include <windows.h>

#include "host/desktop/screenshot.h"
#include "host/os/wide_text.h"
#include "host/picture/png.h"
#include "host/session/session_file.h"
#include "host/text/quote.h"

namespace {

// Runs this program a second time to replay a record into a movie, and keeps the process handle
// and the movie's path in one static state, where a null handle means that nothing is being made.
// A start claims the movie's name, writes the record to an inheritable temporary file and creates
// the process with that file as standard input. A poll tests the handle without blocking and, once
// the process has ended, closes it, reports the movie or deletes the claimed file, and clears the
// state for the next start.
struct Making {
    HANDLE process = nullptr;
    std::string path;
};

Making making;

} // namespace

bool movie_process_busy() {
    return making.process != nullptr;
}

// The first egabrot-movie-NNNN.png free in the folder, claimed by creating
// it (the replay replaces it whole); empty with the reason when none is.
static std::string claim_name(const std::string& folder, std::string& error) {
    if (!screenshot_make_folder(folder, error)) return {};
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "egabrot-movie-%04d.png", n);
        const std::string path = folder + "\\" + name;
        // CREATE_NEW fails if the file exists, so finding a free name and claiming it are one
        // step. The handle is closed at once, because with a share mode of 0 it would keep the
        // replay from opening the file.
        const HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        // Moves on to the next number only when this one is taken; another error is reported at
        // once.
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        error = "cannot write " + quote_path(path) + ": " + wide_error_text(GetLastError());
        return {};
    }
    error = "no free movie name in " + quote_path(folder) +
            " (egabrot-movie-0001.png to egabrot-movie-9999.png all taken)";
    return {};
}

// The record, as a screenshot carries it (movie_process.cpp says why), in a
// temporary file read from its start, inherited by the replay; null with
// the reason on failure.
static HANDLE record_file(const std::string& record, std::string& error) {
    wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
    // With 0 as its number GetTempFileNameW picks a unique name and also creates an empty file
    // there. That is why the open below uses CREATE_ALWAYS, and why a failed open has a file to
    // delete.
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"egb", 0, name)) {
        error = wide_error_text(GetLastError());
        return nullptr;
    }
    // TRUE makes the handle inheritable; without it the replay could not use it as its standard
    // input.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = wide_error_text(GetLastError());
        DeleteFileW(name);
        return nullptr;
    }
    const EgaRgb black{};
    std::string png = png_start_indexed(1, 1, &black, 1);
    png_put_chunk(png, "zTXt", session_file_chunk(record).data);
    png_put_chunk(png, "IEND", "");
    DWORD n = 0;
    // The replay inherits this handle together with its file position, so the position goes back
    // to 0 after the write; otherwise reading would begin at the end.
    if (!WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &n, nullptr) ||
        n != png.size() || SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) {
        error = wide_error_text(GetLastError());
        // Unlike after the failed open above, no DeleteFileW is needed: closing this handle
        // removes the file.
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

bool movie_process_start(const std::string& folder, const std::string& record, const char* speed,
                         int timeLapse, bool mouse, std::string& path, std::string& error) {
    // A second start would overwrite the one handle in making, and the first replay could then be
    // neither polled nor its handle closed.
    if (movie_process_busy()) {
        error = "a movie is still being made (" + making.path + ")";
        return false;
    }
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A path too long for the buffer is cut and the buffer's size returned, so that value is a
    // failure just as 0 is.
    if (length == 0 || length == self.size()) {
        error =
            "cannot find this program to replay the session: " + wide_error_text(GetLastError());
        return false;
    }
    // Cuts off the unused NULs, which would otherwise become part of the first argument.
    self.resize(length);
    path = claim_name(folder, error);
    if (path.empty()) return false;
    std::string why;
    const HANDLE input = record_file(record, why);
    if (!input) {
        error = "cannot hold the record for the replay: " + why;
        DeleteFileW(wide_from_utf8(path).c_str());
        return false;
    }
    std::vector<std::wstring> args = {self,
                                      L"--headless",
                                      L"--script",
                                      L"-",
                                      L"--movie-4x3",
                                      wide_from_utf8(path),
                                      L"--speed",
                                      wide_from_utf8(speed),
                                      L"--movie-loop",
                                      L"--movie-speed",
                                      std::to_wstring(timeLapse)};
    if (!mouse) args.emplace_back(L"--no-mouse");
    // CreateProcessW takes one command line instead of a list and may write into it, so it gets a
    // modifiable string.
    std::wstring line = wide_command_line(args);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    // With this flag the child takes its three standard handles from start, so output and error
    // are filled in too, as this process has them.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = input;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // TRUE lets the child inherit the record's handle; CREATE_NO_WINDOW keeps a console window
    // from opening.
    const BOOL started = CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &start, &child);
    // Read before CloseHandle, which may change the last error.
    const DWORD code = GetLastError();
    // The replay holds the file now; it goes when the replay ends.
    CloseHandle(input);
    if (!started) {
        error = "cannot start the replay: " + wide_error_text(code);
        DeleteFileW(wide_from_utf8(path).c_str());
        return false;
    }
    // The thread handle has no further use here; the process handle stays open for
    // movie_process_poll, which closes it.
    CloseHandle(child.hThread);
    making = Making{child.hProcess, path};
    return true;
}

bool movie_process_poll(std::string& saved, std::string& message) {
    if (!movie_process_busy()) return false;
    // A timeout of 0 only tests the process. The exit code is read after this, since a process
    // still running would give STILL_ACTIVE (259) as its code.
    if (WaitForSingleObject(making.process, 0) == WAIT_TIMEOUT) return false;
    // Starts as a failure, so that a GetExitCodeProcess that fails is not taken for a finished
    // movie.
    DWORD status = 1;
    GetExitCodeProcess(making.process, &status);
    CloseHandle(making.process);
    const size_t slash = making.path.rfind('\\');
    const std::string name = making.path.substr(slash + 1);
    saved.clear();
    if (status == 0) {
        saved = making.path;
        message = "Saved " + name + " in " + making.path.substr(0, slash);
    } else {
        DeleteFileW(wide_from_utf8(making.path).c_str());
        message = "No movie " + name + ": the replay failed with status " + std::to_string(status);
    }
    // Drops the handle closed above, so that movie_process_busy turns false and the next poll does
    // not use it again.
    making = Making{};
    return true;
}
