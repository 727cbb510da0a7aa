#include "host/desktop/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool screenshot_save(const std::string& folder, const ExplorerState& state, std::string& path,
                     std::string& error) {
    for (int n = 1; n <= SCREENSHOT_MAX_NUMBER; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "egabrot-%04d.png", n);
        const std::string candidate = folder.empty() ? name : folder + "/" + name;
        // Creating the file exclusively claims the name, also against another
        // program writing screenshots into the same folder at the same time.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = "cannot write " + candidate + ": " + std::strerror(errno);
            return false;
        }
        ::close(fd);
        if (!png_write_screen(candidate, screenshot_chunks(state), error)) {
            ::unlink(candidate.c_str());
            return false;
        }
        path = candidate;
        return true;
    }
    error = "no free screenshot name in " + (folder.empty() ? std::string(".") : folder) +
            " (egabrot-0001.png to egabrot-9999.png all taken)";
    return false;
}
