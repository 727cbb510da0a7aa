// SPDX-License-Identifier: MIT
#include "host/desktop/placed_file.h"

#include <random>
#include <windows.h>

#include "host/os/wide_text.h"
#include "host/text/quote.h"

// This bounds the search for a free hidden name. When all 100 draws collide, the loop in
// placed_file_write runs out and the last collision is reported as the error.
static constexpr int HIDDEN_NAME_ATTEMPTS = 100;

static std::string hidden_name(const std::string& folder) {
    // There are 36 characters, so six draws allow 36^6, about 2.2 billion names. sizeof also
    // counts the closing NUL, hence the minus one below.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}()};
    std::string name = folder + "\\.egabrot-shot-";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

bool placed_file_write(const std::string& folder, const std::string& bytes, PlacedFile& file,
                       std::string& error) {
    for (int attempt = 0; attempt < HIDDEN_NAME_ATTEMPTS; ++attempt) {
        const std::string name = hidden_name(folder);
        // CREATE_NEW fails on an existing file instead of opening it, and share mode 0 keeps other
        // programs from opening this one until the handle is closed.
        const HANDLE out = CreateFileW(wide_from_utf8(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        // Only a name collision is worth another draw; a missing folder or a denied access would
        // fail the same way each time.
        if (out == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (out == INVALID_HANDLE_VALUE) break;
        // Recorded before the first write, so that placed_file_discard below can remove a file
        // left half written.
        file.hidden = name;
        DWORD n = 0;
        bool ok = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
                  n == bytes.size() && FlushFileBuffers(out);
        // Read before CloseHandle, which may set the last error itself, and put back afterwards
        // for the message.
        const DWORD code = GetLastError();
        ok = CloseHandle(out) && ok;
        if (ok) {
            // A hidden file moved to its name stays hidden: shown from now.
            SetFileAttributesW(wide_from_utf8(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            return true;
        }
        SetLastError(code);
        break;
    }
    error = "cannot write into " + quote_path(folder) + ": " + wide_error_text(GetLastError());
    // Runs after the message is built, since DeleteFileW may change the last error.
    placed_file_discard(file, false);
    return false;
}

int placed_file_name(PlacedFile& file, const std::string& name, std::string& error) {
    const std::string& from = file.name.empty() ? file.hidden : file.name;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, so the check and
    // the naming are one step.
    if (MoveFileExW(wide_from_utf8(from).c_str(), wide_from_utf8(name).c_str(),
                    MOVEFILE_WRITE_THROUGH)) {
        // The hidden name no longer exists after the first move, so placed_file_discard must not
        // try to delete it.
        if (file.name.empty()) file.hidden.clear();
        file.name = name;
        return 1;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return 0;
    error = "cannot write " + quote_path(name) + ": " + wide_error_text(code);
    return -1;
}

// A placed file survives this call unless `unname` is set. The reset at the end makes a second
// call do nothing.
void placed_file_discard(PlacedFile& file, bool unname) {
    if (!file.hidden.empty()) DeleteFileW(wide_from_utf8(file.hidden).c_str());
    if (unname && !file.name.empty()) DeleteFileW(wide_from_utf8(file.name).c_str());
    file = PlacedFile{};
}
