// SPDX-License-Identifier: MIT
#include "host/os/wide_text.h"

#include <cerrno>
#include <cstring>
#include <windows.h>

// Converts text between UTF-8 and UTF-16 by calling the system twice, once to measure and once to
// fill, and builds error reasons and command lines. An error code is looked up in a table of C
// library errors first; a code without fixed wording gets the system's UTF-16 message, which comes
// back through utf8_from_wide.
std::wstring wide_from_utf8(const std::string& text) {
    // The system call treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // With an explicit length no terminator is counted in n, and embedded NULs are converted like
    // other characters.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string utf8_from_wide(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string wide_error_text(unsigned long code) {
    // The codes a file's user meets, in the C library's words, so that a
    // message reads the same on every system.
    static const struct {
        unsigned long code;
        int err;
    } known[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_INVALID_NAME, ENOENT},
        {ERROR_BAD_NETPATH, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_DIRECTORY, ENOTDIR},
        {ERROR_NO_DATA, EPIPE},
        {ERROR_BROKEN_PIPE, EPIPE},
    };
    for (const auto& k : known)
        if (k.code == code) return std::strerror(k.err);
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        return "the file is in use by another program";
    wchar_t* text = nullptr;
    // ALLOCATE_BUFFER makes the system store a pointer to its own buffer in text, hence the cast
    // of its address; IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
    // passed.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? utf8_from_wide(std::wstring(text, n)) : std::string();
    // On failure text is still null, which LocalFree accepts.
    LocalFree(text);
    // System messages usually end in a full stop and a line break, which would spoil a one-line
    // reason.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "system error " + std::to_string(code) : out;
}

std::wstring wide_command_line(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& arg : args) {
        // Even an empty argument adds its two quotes, so line is empty only before the first one.
        if (!line.empty()) line += L' ';
        line += L'"';
        size_t slashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++slashes;
                continue;
            }
            // One backslash before a quote becomes three, two for itself and one for the quote;
            // before any other character the run is copied unchanged.
            line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
            slashes = 0;
            line += c;
        }
        // An argument ending in one backslash gets two here, or the closing quote would be read as
        // escaped.
        line.append(slashes * 2, L'\\');
        line += L'"';
    }
    return line;
}
