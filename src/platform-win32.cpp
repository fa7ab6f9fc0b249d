#include "platform.h"

#include <conio.h>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace quillmap {

namespace {

// The name's wide form; the paths here are plain ASCII names.
std::array<wchar_t, 64> widen(const char* path) {
    std::array<wchar_t, 64> wide{};
    for (std::size_t i = 0; i + 1 < wide.size() && path[i] != '\0'; ++i)
        wide[i] = static_cast<unsigned char>(path[i]);
    return wide;
}

} // namespace

Replacement beginReplace(const char* path) {
    Replacement replacement{};
    // Only a plain file is replaced: not a folder, not a link or another
    // reparse point, not a device, and not a read-only file.
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                          FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
    const DWORD found = GetFileAttributesW(widen(path).data());
    if (found == INVALID_FILE_ATTRIBUTES ? GetLastError() != ERROR_FILE_NOT_FOUND
                                         : (found & refused) != 0)
        return replacement;
    // A name of its own: CREATE_NEW fails on a name that exists, and then
    // the next one is tried.
    const DWORD seed = GetCurrentProcessId() * 7919U + GetTickCount();
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        const int written =
            std::snprintf(replacement.path.data(), replacement.path.size(), "%s.%06lx", path,
                          static_cast<unsigned long>((seed + attempt * 104729U) & 0xFFFFFFU));
        if (written < 0 || static_cast<std::size_t>(written) >= replacement.path.size())
            return replacement;
        const HANDLE handle = CreateFileW(widen(replacement.path.data()).data(), GENERIC_WRITE, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return replacement;
        }
        // Text mode, as fopen's "w": each "\n" is written as CR LF.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
        if (fd < 0) {
            CloseHandle(handle);
        } else {
            replacement.file = _fdopen(fd, "w");
            if (replacement.file == nullptr)
                _close(fd);
        }
        if (replacement.file == nullptr)
            DeleteFileW(widen(replacement.path.data()).data());
        return replacement;
    }
    return replacement;
}

bool finishReplace(Replacement& replacement, const char* path) {
    const bool closed = std::fclose(replacement.file) == 0;
    replacement.file = nullptr;
    const auto from = widen(replacement.path.data());
    if (closed && MoveFileExW(from.data(), widen(path).data(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    DeleteFileW(from.data());
    return false;
}

void abandonReplace(Replacement& replacement) {
    std::fclose(replacement.file);
    replacement.file = nullptr;
    DeleteFileW(widen(replacement.path.data()).data());
}

void waitForKey() {
    // The key prompt went to standard output: only on the console does
    // anyone see it. GetConsoleMode succeeds on a console handle alone,
    // where _isatty() would also take the NUL device for one.
    DWORD mode = 0;
    const auto out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    if (out == INVALID_HANDLE_VALUE || GetConsoleMode(out, &mode) == 0)
        return;
    // A function or arrow key comes as a prefix byte and a second code.
    const int key = _getch();
    if (key == 0 || key == 0xE0)
        _getch();
    // What is still pending, the rest of a paste, a dead key or an input
    // method's sequence, would otherwise be typed into the shell.
    const HANDLE in =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return;
    FlushConsoleInputBuffer(in);
    CloseHandle(in);
}

} // namespace quillmap
