#include "platform.h"

#include <array>
#include <conio.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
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

// Writes `size` bytes to `file` and flushes them; false when any of it
// failed. The flush is checked on its own, as not every C runtime reports
// it from the close (Wine's does not).
bool putAll(std::FILE* file, const char* text, std::size_t size) {
    return std::fwrite(text, 1, size, file) == size && std::fflush(file) == 0 &&
           std::ferror(file) == 0;
}

// A stream over `handle` in text mode, as fopen's "w": each "\n" is written
// as CR LF. Null, with the handle closed, when the C runtime takes none.
std::FILE* textStream(HANDLE handle) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "w");
    if (file == nullptr)
        _close(fd);
    return file;
}

// Creates a new file beside `path` under a name of its own; `temp` gets its
// name. CREATE_NEW fails on a name that exists, and then the next is tried.
HANDLE createBeside(const char* path, std::array<char, 64>& temp) {
    const DWORD seed = GetCurrentProcessId() * 7919U + GetTickCount();
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        const int written =
            std::snprintf(temp.data(), temp.size(), "%s.%06lx", path,
                          static_cast<unsigned long>((seed + attempt * 104729U) & 0xFFFFFFU));
        if (written < 0 || static_cast<std::size_t>(written) >= temp.size())
            return INVALID_HANDLE_VALUE;
        const HANDLE handle = CreateFileW(widen(temp.data()).data(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

// The full path of a name in the current folder, "" when it does not fit:
// Wine's ReplaceFileW refuses bare names (error 267).
std::array<wchar_t, 1024> fullPath(const char* name) {
    std::array<wchar_t, 1024> full{};
    const DWORD length =
        GetFullPathNameW(widen(name).data(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        full[0] = L'\0';
    return full;
}

// Whether `handle` is the file of that bare name itself, not what a link of
// that name leads to. Wine shows a Unix symbolic link as the file it
// names, with no reparse point, but the handle's final path gives it away.
bool namesItself(HANDLE handle, const char* path) {
    std::array<wchar_t, 1024> final{};
    const DWORD length =
        GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
    const std::size_t name = std::strlen(path);
    if (length == 0 || length >= final.size() || length <= name ||
        final[length - name - 1] != L'\\')
        return false;
    for (std::size_t i = 0; i < name; ++i) {
        if (std::towlower(final[length - name + i]) !=
            std::towlower(static_cast<unsigned char>(path[i])))
            return false;
    }
    return true;
}

// The same for the file at `path`: false when it cannot be looked at.
bool namesItself(const char* path) {
    const HANDLE handle =
        CreateFileW(widen(path).data(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool itself = namesItself(handle, path);
    CloseHandle(handle);
    return itself;
}

// Whether a failed call on a file may succeed soon: another run replacing
// it at that moment, a virus scanner or an indexer can hold it for a moment
// (access denied, a sharing violation).
bool heldForAMoment(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// The short back-off between two tries, for about a second in all, as Git
// for Windows waits for its renames: false once it is over.
bool backOff(DWORD attempt) {
    if (attempt == 30)
        return false;
    Sleep(5 + 2 * attempt);
    return true;
}

// Removes a file that may be held for a moment.
void removeFile(const wchar_t* name) {
    for (DWORD attempt = 0; DeleteFileW(name) == 0; ++attempt) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND || !heldForAMoment(GetLastError()) ||
            !backOff(attempt))
            return;
    }
}

// Puts the new file in the old one's place: ReplaceFileW over an old file,
// which keeps its ACL, attributes and creation time, and MoveFileExW for a
// first one, each tried again while the file is held for a moment. The old
// file goes to a backup name beside it (`temp` and a "~"), removed once the
// new file stands; without one, Wine's ReplaceFileW leaves a file of its
// own behind each time it fails.
bool moveOver(const char* temp, const char* path, bool exists) {
    std::array<char, 66> backupName{};
    std::snprintf(backupName.data(), backupName.size(), "%s~", temp);
    const auto from = fullPath(temp);
    const auto to = fullPath(path);
    const auto backup = fullPath(backupName.data());
    if (from[0] == L'\0' || to[0] == L'\0' || backup[0] == L'\0')
        return false;
    for (DWORD attempt = 0;; ++attempt) {
        if (exists && ReplaceFileW(to.data(), from.data(), backup.data(),
                                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0) {
            removeFile(backup.data());
            return true;
        }
        if (!exists && MoveFileExW(from.data(), to.data(), MOVEFILE_REPLACE_EXISTING) != 0)
            return true;
        const DWORD error = GetLastError();
        if (exists && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            // The old file stands under the backup's name: the new one is
            // moved in as a first one is, or else the old one comes back.
            if (moveOver(temp, path, false)) {
                removeFile(backup.data());
                return true;
            }
            MoveFileExW(backup.data(), to.data(), MOVEFILE_REPLACE_EXISTING);
            return false;
        }
        // The old file removed meanwhile: the new one is a first one.
        if (exists && error == ERROR_FILE_NOT_FOUND)
            exists = false;
        else if (!heldForAMoment(error) || !backOff(attempt))
            return false;
    }
}

// Attributes that the new file takes from the old one: Wine's ReplaceFileW
// keeps none.
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Rewrites the old file in place, sharing it with whoever holds it for
// reading and writing, and cuts it to the new length. Only a plain file on
// a disk is written, never the target of a link swapped in meanwhile.
Replaced rewriteInPlace(const char* path, const char* text, std::size_t size) {
    const HANDLE handle =
        CreateFileW(widen(path).data(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Replaced::refused;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !namesItself(handle, path)) {
        CloseHandle(handle);
        return Replaced::refused;
    }
    std::FILE* file = textStream(handle);
    if (file == nullptr)
        return Replaced::failed;
    // Once flushed, the file's pointer stands at the end of the new text.
    const bool written = putAll(file, text, size) && SetEndOfFile(handle) != 0;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Replaced::inPlace : Replaced::failed;
}

} // namespace

Replaced replaceFile(const char* path, const char* text, std::size_t size) {
    // Only a plain file is replaced: not a folder, not a link or another
    // reparse point, not a device, and not a read-only file.
    const DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                          FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY;
    const DWORD found = GetFileAttributesW(widen(path).data());
    const bool exists = found != INVALID_FILE_ATTRIBUTES;
    if (exists ? (found & refused) != 0 : GetLastError() != ERROR_FILE_NOT_FOUND)
        return Replaced::refused;
    std::array<char, 64> temp{};
    const HANDLE handle = createBeside(path, temp);
    if (handle == INVALID_HANDLE_VALUE)
        return exists ? rewriteInPlace(path, text, size) : Replaced::refused;
    std::FILE* file = textStream(handle);
    const auto tempName = widen(temp.data());
    if (file == nullptr) {
        DeleteFileW(tempName.data());
        return Replaced::refused;
    }
    const bool written = putAll(file, text, size);
    if (std::fclose(file) != 0 || !written) {
        DeleteFileW(tempName.data());
        return Replaced::failed;
    }
    // A link as Wine shows it is replaced itself, by a move: ReplaceFileW
    // would remove the file it leads to, and it is never written in place.
    const bool itself = exists && namesItself(path);
    const DWORD kept = itself ? found & keptAttributes : 0;
    if ((kept == 0 || SetFileAttributesW(tempName.data(), kept) != 0) &&
        moveOver(temp.data(), path, itself))
        return Replaced::renamed;
    DeleteFileW(tempName.data());
    return itself ? rewriteInPlace(path, text, size) : Replaced::failed;
}

bool awaitInput(std::FILE*) {
    // Windows' standard input always blocks.
    return false;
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
