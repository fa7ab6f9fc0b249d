#include "platform.h"

#include <array>
#include <conio.h>
#include <cstddef>
#include <cstdio>
#include <cstring>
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

// Creates a new file beside `path` under a name of its own, with the file
// attributes `attributes` (none: 0), open for writing and for reading its
// ACL; `temp` gets its name. CREATE_NEW fails on a name that exists, and
// then the next is tried. No one else may open it while it is open here.
HANDLE createBeside(const char* path, DWORD attributes, std::array<char, 64>& temp) {
    const DWORD seed = GetCurrentProcessId() * 7919U + GetTickCount();
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        const int written =
            std::snprintf(temp.data(), temp.size(), "%s.%06lx", path,
                          static_cast<unsigned long>((seed + attempt * 104729U) & 0xFFFFFFU));
        if (written < 0 || static_cast<std::size_t>(written) >= temp.size())
            return INVALID_HANDLE_VALUE;
        const HANDLE handle =
            CreateFileW(widen(temp.data()).data(), GENERIC_WRITE | READ_CONTROL, 0, nullptr,
                        CREATE_NEW, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

// The final path of the file or folder open at `handle` into `path`, and
// its length; 0 when it cannot be had or does not fit.
DWORD finalPath(HANDLE handle, std::array<wchar_t, 1024>& path) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    return length < path.size() ? length : 0;
}

// Whether `handle` is the file of the bare name `path` in the current
// folder itself, not what a link of that name leads to: Wine shows a Unix
// symbolic link as the file it names, with no reparse point, but the
// handle's final path gives it away. The whole final path is compared, as
// Windows compares names (ordinal, ignoring case), with the current
// folder's own final path and the name: a link to a file of the same name
// in another folder differs, and a folder reached through a link (Wine's
// Documents is one to the home folder) still holds its own reports.
bool namesItself(HANDLE handle, const char* path) {
    std::array<wchar_t, 1024> file{};
    std::array<wchar_t, 1024> here{};
    const HANDLE folder =
        CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    DWORD length = finalPath(folder, here);
    CloseHandle(folder);
    const DWORD fileLength = finalPath(handle, file);
    if (length == 0 || fileLength == 0)
        return false;
    if (here[length - 1] != L'\\')
        here[length++] = L'\\';
    for (std::size_t i = 0; path[i] != '\0'; ++i) {
        if (length + 1 >= here.size())
            return false;
        here[length++] = static_cast<unsigned char>(path[i]);
    }
    return CompareStringOrdinal(file.data(), static_cast<int>(fileLength), here.data(),
                                static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

// Whether a failed call on a file may succeed soon: another run replacing
// it at that moment, a virus scanner or an indexer can hold it for a moment
// (access denied, a sharing violation).
bool heldForAMoment(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// The short back-off between two tries, for about a second in all, as Git
// for Windows waits for its renames: false once it is over.
bool backOff(DWORD attempt) {
    if (attempt == 30)
        return false;
    Sleep(5 + 2 * attempt);
    return true;
}

// Puts the new file in the old one's place with MoveFileExW, one rename in
// the file system: stopped at any moment, it leaves the old file or the new
// one at its name, whole. Tried again while the file is held for a moment.
bool moveOver(const char* temp, const char* path) {
    const auto from = widen(temp);
    const auto to = widen(path);
    for (DWORD attempt = 0; MoveFileExW(from.data(), to.data(), MOVEFILE_REPLACE_EXISTING) == 0;
         ++attempt) {
        if (!heldForAMoment(GetLastError()) || !backOff(attempt))
            return false;
    }
    return true;
}

// A file's ACL, as a security descriptor of its own.
struct Acl {
    alignas(SECURITY_DESCRIPTOR) std::array<unsigned char, 4096> descriptor;
    BOOL present;
    PACL list;
    bool inherits; // not protected from the folder's
};

// The ACL of the file open at `handle`; false when it cannot be had.
bool aclOf(HANDLE handle, Acl& acl) {
    DWORD needed = 0;
    BOOL defaulted = FALSE;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetKernelObjectSecurity(handle, DACL_SECURITY_INFORMATION, acl.descriptor.data(),
                                static_cast<DWORD>(acl.descriptor.size()), &needed) == 0 ||
        GetSecurityDescriptorDacl(acl.descriptor.data(), &acl.present, &acl.list, &defaulted) ==
            0 ||
        GetSecurityDescriptorControl(acl.descriptor.data(), &control, &revision) == 0)
        return false;
    acl.inherits = (control & SE_DACL_PROTECTED) == 0;
    return true;
}

// Whether the new file open at `made` has the ACL of the old one open at
// `old`, entry for entry, as it has where the folder gave both the same.
// An old file with an ACL of its own is rewritten in place instead, which
// keeps it whole; no ACL is set on the new file, as Wine maps one onto the
// Unix permission bits and would widen them.
bool sameAcl(HANDLE made, HANDLE old) {
    Acl ours{};
    Acl theirs{};
    if (!aclOf(made, ours) || !aclOf(old, theirs) || ours.present != theirs.present ||
        ours.inherits != theirs.inherits)
        return false;
    if (ours.present == FALSE || ours.list == nullptr || theirs.list == nullptr)
        return ours.list == theirs.list;
    return ours.list->AclSize == theirs.list->AclSize &&
           std::memcmp(ours.list, theirs.list, ours.list->AclSize) == 0;
}

// Attributes that the new file takes from the old one.
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Rewrites the old file in place, sharing it with whoever holds it for
// reading and writing, and cuts it to the new length. Only a plain file on
// a disk is written, never the target of a link swapped in meanwhile. Runs
// at once take turns: each locks the whole file from before its first byte
// until it is closed, after the cut.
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
    OVERLAPPED whole{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        CloseHandle(handle);
        return Replaced::failed;
    }
    std::FILE* file = textStream(handle);
    if (file == nullptr)
        return Replaced::failed;
    // Once flushed, the file's pointer stands at the end of the new text.
    const bool written = putAll(file, text, size) && SetEndOfFile(handle) != 0;
    const bool closed = std::fclose(file) == 0; // the lock goes with the handle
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
    // A link as Wine shows it is replaced itself, by the move, and never
    // written in place; the report's own file gives the new one its
    // attributes, and is rewritten in place where the new one has not its
    // ACL.
    const HANDLE old =
        exists ? CreateFileW(widen(path).data(), READ_CONTROL,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
               : INVALID_HANDLE_VALUE;
    if (exists && old == INVALID_HANDLE_VALUE)
        return Replaced::refused;
    const bool itself = exists && namesItself(old, path);
    std::array<char, 64> temp{};
    const HANDLE handle = createBeside(path, itself ? found & keptAttributes : 0, temp);
    const bool aclKept = handle == INVALID_HANDLE_VALUE || !itself || sameAcl(handle, old);
    if (old != INVALID_HANDLE_VALUE)
        CloseHandle(old);
    const auto tempName = widen(temp.data());
    if (handle == INVALID_HANDLE_VALUE)
        return itself ? rewriteInPlace(path, text, size) : Replaced::refused;
    if (!aclKept) {
        CloseHandle(handle);
        DeleteFileW(tempName.data());
        return rewriteInPlace(path, text, size);
    }
    std::FILE* file = textStream(handle);
    if (file == nullptr) {
        DeleteFileW(tempName.data());
        return Replaced::refused;
    }
    const bool written = putAll(file, text, size);
    if (std::fclose(file) != 0 || !written) {
        DeleteFileW(tempName.data());
        return Replaced::failed;
    }
    if (moveOver(temp.data(), path))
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
