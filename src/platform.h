// The platform layer: what the C library lacks, one source per platform
// (platform-posix.cpp, platform-win32.cpp).
#pragma once

#include <array>
#include <cstdio>

namespace quillmap {

// A file being written beside the one it is to replace: `file` is null when
// none could be made.
struct Replacement {
    std::FILE* file;
    std::array<char, 64> path;
};

// Opens a new file for writing in text mode in the folder of `path`, created
// exclusively under a name of its own, to replace the file at `path` once it
// is whole. The new file takes the old one's permissions (and, where the
// process may, its owner); a new name gets what a plain create would give.
// No file is made, and `file` is null, when `path` is anything but a regular
// file (a link, a folder, a FIFO, a device), when it may not be written, or
// when the new file cannot be created. `path` must be a bare file name.
Replacement beginReplace(const char* path);

// Closes the new file and renames it over `path`. False when the close or
// the rename fails; the new file is then removed and `path` left as it was.
bool finishReplace(Replacement& replacement, const char* path);

// Closes and removes the new file: `path` stays as it was.
void abandonReplace(Replacement& replacement);

// Waits for one key on the console, without echo or Enter, and drops the
// input still pending there; returns at once when no one sees the prompt
// (standard output not the console) or there is no console.
void waitForKey();

} // namespace quillmap
