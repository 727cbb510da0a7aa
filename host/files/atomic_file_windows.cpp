// SPDX-License-Identifier: MIT
// Windows: outputs as atomic_file.h tells, with what Windows has. "-" is
// standard output; a device (NUL, CON, COM1, \\.\ paths, named pipes) is
// written in place; anything else goes to a named temporary in the
// destination's folder (.egabrot-XXXXXX), flushed to the disk
// (FlushFileBuffers, which _commit calls), then moved over the name with
// MoveFileExW, which replaces it in one step. Windows refuses to move over a
// file that is open, read-only or locked: the earlier file then stays as it
// was and the reason is told. Paths are UTF-8, with / or \ between names,
// drive letters and \\server\share prefixes as Windows takes them.
#include "host/files/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <io.h>
#include <random>
#include <windows.h>

#include "host/os/wide_text.h"
#include "host/text/quote.h"

static constexpr int TEMP_NAME_ATTEMPTS = 100;
static constexpr const char TEMP_PREFIX[] = ".egabrot-";
static constexpr int TEMP_RANDOM_CHARS = 6;
// One WriteFile call at most this many bytes.
static constexpr DWORD WRITE_PIECE = 1u << 20;

static const volatile std::sig_atomic_t* stopFlag = nullptr;

void atomic_file_stop_flag(const volatile std::sig_atomic_t* stop) {
    stopFlag = stop;
}

// Every file is written through a named temporary here.
void atomic_file_force_named_temporary(bool) {}

static bool stopped() {
    return stopFlag && *stopFlag;
}

static bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// The length of the part of `path` that names no file: "C:", "C:\",
// "\\server\share\", "\\.\", "\\?\C:\" or a leading separator.
static size_t root_length(const std::string& path) {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        if (path.size() >= 4 && (path[2] == '.' || path[2] == '?') && is_separator(path[3]))
            return 4;
        // \\server\share: the server and the share are the root.
        size_t at = 2;
        for (int part = 0; part < 2 && at < path.size(); ++part) {
            while (at < path.size() && !is_separator(path[at]))
                ++at;
            if (at < path.size()) ++at;
        }
        return at;
    }
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') at = 2;
    if (at < path.size() && is_separator(path[at])) ++at;
    return at;
}

static std::string folder_of(const std::string& path) {
    const size_t root = root_length(path);
    size_t slash = path.size();
    while (slash > root && !is_separator(path[slash - 1]))
        --slash;
    if (slash <= root) return root ? path.substr(0, root) : std::string(".");
    return path.substr(0, slash - 1);
}

// Whether the path is a device: one of the names Windows keeps for its
// devices in every folder (NUL, CON, PRN, AUX, COM1-9, LPT1-9, with any
// extension), or a path of the device namespace (\\.\PIPE\name, \\.\COM10).
static bool is_device(const std::string& path) {
    if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '.' &&
        is_separator(path[3]))
        return true;
    size_t start = path.size();
    while (start > 0 && !is_separator(path[start - 1]) && path[start - 1] != ':')
        --start;
    std::string name = path.substr(start, path.find('.', start) - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == ':'))
        name.pop_back();
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX" || name == "CONOUT$")
        return true;
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

// Every result below is empty or the reason of a failure.
static std::string last_error() {
    return wide_error_text(GetLastError());
}

static std::string write_handle(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, WRITE_PIECE));
        DWORD n = 0;
        if (!WriteFile(file, bytes.data() + done, piece, &n, nullptr))
            return stopped() ? std::string("the run was ended before it was written")
                             : last_error();
        if (n == 0) return std::strerror(ENOSPC);
        done += n;
    }
    return {};
}

static std::string write_standard_output(const std::string& bytes) {
    // Whatever the program printed before goes first.
    if (std::fflush(stdout) != 0) return std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const unsigned piece =
            static_cast<unsigned>(std::min<size_t>(bytes.size() - done, WRITE_PIECE));
        const int n = _write(_fileno(stdout), bytes.data() + done, piece);
        if (n <= 0) return std::strerror(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    return {};
}

static std::string write_in_place(const std::string& path, const std::string& bytes) {
    const HANDLE file =
        CreateFileW(wide_from_utf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    std::string err = write_handle(file, bytes);
    if (!CloseHandle(file) && err.empty()) err = last_error();
    return err;
}

static std::string temp_name(const std::string& folder) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    std::string name = folder;
    if (!name.empty() && !is_separator(name.back()) && name.back() != ':') name += '\\';
    name += TEMP_PREFIX;
    for (int i = 0; i < TEMP_RANDOM_CHARS; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

static std::string replace_file(const std::string& path, const std::string& bytes) {
    const std::string folder = folder_of(path);
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        const std::wstring temp = wide_from_utf8(temp_name(folder));
        const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (file == INVALID_HANDLE_VALUE) return last_error();
        std::string err = write_handle(file, bytes);
        if (err.empty() && !FlushFileBuffers(file)) err = last_error();
        if (!CloseHandle(file) && err.empty()) err = last_error();
        if (err.empty() && !MoveFileExW(temp.c_str(), wide_from_utf8(path).c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            err = last_error();
        if (!err.empty()) DeleteFileW(temp.c_str());
        return err;
    }
    return std::strerror(EEXIST);
}

static std::string write_file(const std::string& path, const std::string& bytes) {
    if (path == "-") return write_standard_output(bytes);
    if (path.empty()) return std::strerror(ENOENT);
    if (is_device(path)) return write_in_place(path, bytes);
    if (is_separator(path.back())) return std::strerror(EISDIR);
    const DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::strerror(EISDIR);
    // Windows refuses to replace a read-only file (wine does not): refused
    // here before anything is written, the same everywhere.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return std::strerror(EACCES);
    return replace_file(path, bytes);
}

bool atomic_file_write(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string err = write_file(path, bytes);
    if (err.empty()) return true;
    const std::string name = path == "-" ? std::string("standard output") : quote_path(path);
    error = "cannot write " + name + ": " + err;
    return false;
}

bool atomic_file_folder_exists(const std::string& path, std::string& error) {
    if (path == "-" || is_device(path)) return true;
    const std::string folder = folder_of(path);
    const DWORD attributes = GetFileAttributesW(wide_from_utf8(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        error = "cannot write " + quote_path(path) + ": " +
                // A share that is not there (no such server, share or
                // drive) is no folder either.
                (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                         code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH ||
                         code == ERROR_BAD_NET_NAME || code == ERROR_BAD_DEV_TYPE ||
                         code == ERROR_INVALID_DRIVE
                     ? "there is no folder " + quote_path(folder)
                     : wide_error_text(code));
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    error = "cannot write " + quote_path(path) + ": " + quote_path(folder) + " is not a folder";
    return false;
}

bool atomic_file_can_replace(const std::string& path, std::string& error) {
    if (path == "-" || is_device(path)) return true;
    if (!atomic_file_folder_exists(path, error)) return false;
    std::string why;
    if (path.empty()) why = std::strerror(ENOENT);
    const DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        why = std::strerror(EISDIR);
    else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        why = std::strerror(EACCES);
    if (why.empty()) return true;
    error = "cannot write " + quote_path(path) + ": " + why;
    return false;
}
