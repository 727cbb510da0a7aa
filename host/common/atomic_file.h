// Output files written whole or not at all.
//
// The bytes go to a new file beside the target (same folder, so the rename
// cannot cross file systems), which is then renamed over it: a reader never
// sees half a file, and a failed write removes the temporary and leaves any
// earlier file at the path as it was. Used for screenshots and state files.
#pragma once

#include <string>

// False with a one-line reason ("cannot write PATH: why") on failure.
bool atomic_file_write(const std::string& path, const std::string& bytes, std::string& error);
