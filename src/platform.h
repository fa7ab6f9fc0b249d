// The platform layer: what the C library lacks, one source per platform
// (platform-posix.cpp, platform-win32.cpp).
#pragma once

#include <cstddef>
#include <cstdio>

namespace quillmap {

// What became of a file's replacement.
enum class Replaced {
    renamed, // written whole into a new file beside it, then renamed over it
    inPlace, // the old file rewritten and cut to the new length
    refused, // nothing written: no regular file that may be written, or none made
    failed,  // a write, the flush, the close, the rename or the cut failed
};

// For the platform sources: writes `size` bytes to `file` and flushes them;
// false when any of it failed. The flush is checked on its own, as the close
// may not report it (Wine's C runtime does not).
inline bool putAll(std::FILE* file, const char* text, std::size_t size) {
    return std::fwrite(text, 1, size, file) == size && std::fflush(file) == 0 &&
           std::ferror(file) == 0;
}

// Replaces the file at `path`, a bare name in the current directory, with
// the `size` bytes at `text`, written in text mode, as careful editors save
// a file. A first file, and an old one that the new file would keep whole
// (its owner, group, permissions and, on Linux, its file flags, no ACL of
// its own or from the folder, no user or trusted attribute; on Windows its
// attributes and ACL), is written into a new file beside it, never more
// open than the old one, and renamed over it once every byte is out: until
// then the old file stays as it was, and the new file is removed on
// failure. Where the new file would lose what the old had, or the folder
// refuses the new file or the rename, or could never remove it again
// (append-only), the old file is rewritten in place instead: runs at once
// take turns, and nothing is overwritten before the whole text is known to
// fit, but a kill can leave it torn. Refused, with nothing made, when
// `path` is anything but a regular file (a link, a folder, a FIFO, a
// device) or may not be written. A file size limit fails the write; it
// never ends the program.
Replaced replaceFile(const char* path, const char* text, std::size_t size);

// Called when a read from `in` failed: waits until it has input, and true,
// when the read failed only because `in` does not block (a non-blocking
// standard input) and may be read again; false for any other error.
bool awaitInput(std::FILE* in);

// Waits for one key on the console, without echo or Enter, and drops the
// input still pending there; returns at once when no one sees the prompt
// (standard output not the console) or there is no console.
void waitForKey();

} // namespace quillmap
