#include "platform.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif
#include <termios.h>
#include <unistd.h>

namespace quillmap {

namespace {

// The terminal, its modes as found and the modes of the wait, for the
// signal handlers.
volatile std::sig_atomic_t ttyFd = -1;
termios foundModes;
termios keyModes;

// Restores the terminal, then lets the signal end the program as it would
// have without us: the handler is installed once-only (SA_RESETHAND), so
// raising the signal again takes its default action.
extern "C" void endWait(int sig) {
    if (ttyFd >= 0)
        tcsetattr(ttyFd, TCSANOW, &foundModes);
    std::raise(sig);
}

// Ctrl-Z: the terminal goes back to its modes as found while the program is
// stopped, and to the wait's modes once it is continued.
extern "C" void suspendWait(int sig) {
    const int savedErrno = errno;
    if (ttyFd >= 0)
        tcsetattr(ttyFd, TCSANOW, &foundModes);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours {};
    sigaction(sig, &stop, &ours);
    std::raise(sig); // stops here until continued
    // raise() returns once the program is continued.
    // cppcheck-suppress unreachableCode
    sigaction(sig, &ours, nullptr);
    if (ttyFd >= 0)
        tcsetattr(ttyFd, TCSANOW, &keyModes);
    errno = savedErrno;
}

struct Catch {
    int signal;
    void (*handler)(int);
    int flags;
};
constexpr std::array<Catch, 5> caught = {{
    {SIGINT, endWait, static_cast<int>(SA_RESETHAND | SA_NODEFER)},
    {SIGTERM, endWait, static_cast<int>(SA_RESETHAND | SA_NODEFER)},
    {SIGHUP, endWait, static_cast<int>(SA_RESETHAND | SA_NODEFER)},
    {SIGQUIT, endWait, static_cast<int>(SA_RESETHAND | SA_NODEFER)},
    {SIGTSTP, suspendWait, SA_NODEFER},
}};
using Dispositions = std::array<struct sigaction, caught.size()>;

// The signals above, as a set for signal masks.
sigset_t caughtSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const Catch& c : caught)
        sigaddset(&set, c.signal);
    return set;
}

// Installs the handlers and returns what they replace. A signal that was
// ignored when we started (nohup) stays ignored.
Dispositions catchSignals() {
    Dispositions previous{};
    for (std::size_t i = 0; i < caught.size(); ++i) {
        sigaction(caught[i].signal, nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = caught[i].handler;
        action.sa_flags = caught[i].flags;
        // A handler runs to its end before another of ours starts: one that
        // broke in could leave the terminal in the wait's modes for good.
        action.sa_mask = caughtSet();
        sigdelset(&action.sa_mask, caught[i].signal);
        sigaction(caught[i].signal, &action, nullptr);
    }
    return previous;
}

void restoreSignals(const Dispositions& previous) {
    for (std::size_t i = 0; i < caught.size(); ++i)
        sigaction(caught[i].signal, &previous[i], nullptr);
}

// Blocks until one byte arrives; false when the terminal is gone.
bool readByte(int fd) {
    char byte = 0;
    for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// The rest of a key's bytes (an escape sequence) follows within a few
// milliseconds; read until the terminal has been quiet for 50 ms.
void awaitQuiet(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0) {
        std::array<char, 64> rest{};
        if (read(fd, rest.data(), rest.size()) <= 0)
            return;
    }
}

// The old report's file flags (chattr's) that a new file may lack and that
// are its user's to keep: secure deletion, undeletion, compression, sync,
// nodump, noatime, no compression, data journaling, no tail merging, no
// copy on write, DAX, project inheritance. Flags that every file gets (the
// extent flag) or that the system sets (inline data) are no reason.
#ifdef __linux__
constexpr unsigned keptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                               FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                               FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL;
#else
constexpr unsigned keptFlags = 0;
#endif

// The file flags of the file open at `fd`; none where the file system has
// none.
unsigned fileFlags(int fd) {
#ifdef __linux__
    int flags = 0; // the kernel reads and writes an int, whatever the request's type says
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0)
        return static_cast<unsigned>(flags);
#else
    (void)fd;
#endif
    return 0;
}

// Whether the current folder is append-only (chattr +a): a new name can be
// made in it, but none removed nor renamed over.
bool appendOnlyFolder() {
#ifdef __linux__
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool appendOnly = (fileFlags(fd) & FS_APPEND_FL) != 0;
    close(fd);
    return appendOnly;
#else
    return false;
#endif
}

// Whether the file open at `fd` carries what a new file beside it would not
// get: an access ACL, or an attribute in the user or trusted name spaces.
// A security label (security.selinux) is no reason: a new file gets the
// folder's, as the old one did. Elsewhere than on Linux there is nothing to
// look for.
bool hasOwnAttributes(int fd) {
#ifdef __linux__
    std::array<char, 4096> names{};
    const ssize_t size = flistxattr(fd, names.data(), names.size());
    if (size < 0)
        return errno != ENOTSUP; // unknown: kept, by writing in place
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const std::string_view name(names.data() + at);
        if (name == "system.posix_acl_access" || name.starts_with("user.") ||
            name.starts_with("trusted."))
            return true;
        at += name.size() + 1;
    }
#else
    (void)fd;
#endif
    return false;
}

// Whether a failed create or rename means that this folder takes no new
// name, or no rename onto this one: a folder its user may not add to, a
// mount point (a bind-mounted file), another file system, a read-only one
// (a container's read-only root with the report mounted writable).
bool refusedByFolder(int error) {
    return error == EACCES || error == EPERM || error == EBUSY || error == EXDEV || error == EROFS;
}

// Creates a new file beside `path` under a name of its own, `path` and six
// random letters, with the permission bits `mode` less the umask, as a
// plain create would (a default ACL applied); `temp` gets its name. -1,
// with errno set, when none can be made.
int createBeside(const char* path, mode_t mode, std::array<char, 64>& temp) {
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    auto seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                (static_cast<std::uint64_t>(getpid()) << 40);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int written = std::snprintf(temp.data(), temp.size(), "%s.XXXXXX", path);
        if (written < 0 || static_cast<std::size_t>(written) >= temp.size()) {
            errno = ENAMETOOLONG;
            return -1;
        }
        seed = seed * 6364136223846793005U + 1442695040888963407U;
        for (std::size_t i = 0; i < 6; ++i)
            temp[static_cast<std::size_t>(written) - 6 + i] =
                letters[static_cast<std::size_t>((seed >> (10 + 6 * i)) % letters.size())];
        const int fd =
            open(temp.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether the new file open at `fd` keeps all that the old one (`old`, its
// file flags `flags`) had: no access ACL that the folder gave it and the old
// file lacks (an old file with one is rewritten in place before this), the
// old file's flags, and its owner, group and permission bits, given to it
// as far as we may (only root gives a file away; a user may give it one of
// their groups).
bool keepsAll(int fd, const struct stat& old, unsigned flags) {
#ifdef __linux__
    if (fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0)
        return false;
#endif
    if (flags != 0 && (flags & ~fileFlags(fd)) != 0)
        return false;
    struct stat made {};
    if (fstat(fd, &made) != 0)
        return false;
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        [[maybe_unused]] const int given = fchown(fd, old.st_uid, old.st_gid);
    }
    // The permission bits alone: a report is no program. An old file with
    // more (set-id, sticky) is then rewritten in place.
    return fchmod(fd, old.st_mode & 0777) == 0 && fstat(fd, &made) == 0 &&
           made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & 07777) == (old.st_mode & 07777);
}

// Opens the regular file at `path`, which lstat saw as `old`, for writing:
// without following a link, without blocking (a FIFO swapped in meanwhile is
// not waited on), without creating or truncating anything. `old` becomes
// what was opened: another run may have renamed its report over the name
// meanwhile, which is as good an old report. -1 when it may not be written
// or is no regular file.
int openOld(const char* path, struct stat& old) {
    const int fd = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &old) != 0 || !S_ISREG(old.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a file of `size` bytes is within the file size limit (ulimit -f).
bool withinSizeLimit(std::size_t size) {
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// Rewrites the file open at `fd` from its start and cuts it to `size`, and
// closes it. Runs at once take turns: each holds a lock on the file from
// before its first byte until it is closed, after the cut (where the file
// system has no locks, it goes on without). Nothing is overwritten until the
// whole text is known to fit: within the file size limit, and in blocks
// reserved for it, where the file system can reserve them (one that cannot
// is no reason to refuse). fallocate, not posix_fallocate, whose fallback
// writes to the file; FALLOC_FL_KEEP_SIZE, so that a failure leaves the
// file's length as it was.
Replaced writeInPlace(int fd, const char* text, std::size_t size) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    bool room = withinSizeLimit(size);
#ifdef __linux__
    room = room && (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 ||
                    errno == EOPNOTSUPP || errno == ENOSYS);
#endif
    std::FILE* file = room ? fdopen(fd, "w") : nullptr; // "w" neither creates nor truncates here
    if (file == nullptr) {
        close(fd);
        return Replaced::failed;
    }
    const bool written = putAll(file, text, size) && ftruncate(fd, static_cast<off_t>(size)) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Replaced::inPlace : Replaced::failed;
}

// A first report in an append-only folder, where a new file beside it could
// never be removed again: created at its name and written there. One that
// another run made meanwhile is rewritten.
Replaced createInPlace(const char* path, const char* text, std::size_t size) {
    if (!withinSizeLimit(size))
        return Replaced::failed;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat now {};
    if (fd < 0 && errno == EEXIST && lstat(path, &now) == 0 && S_ISREG(now.st_mode))
        fd = openOld(path, now);
    return fd < 0 ? Replaced::refused : writeInPlace(fd, text, size);
}

// `answer`, once the old file open at `fd` (-1: none) is closed.
Replaced closing(int fd, Replaced answer) {
    if (fd >= 0)
        close(fd);
    return answer;
}

// The replacement, once `path` is known to be a regular file that we may
// write, open at `oldFd` (`old`), or no file at all (-1). `oldFd` is closed.
Replaced replace(const char* path, const char* text, std::size_t size, int oldFd,
                 const struct stat& old) {
    const bool first = oldFd < 0;
    if (!first && hasOwnAttributes(oldFd))
        return writeInPlace(oldFd, text, size);
    if (appendOnlyFolder())
        return first ? createInPlace(path, text, size) : writeInPlace(oldFd, text, size);
    // The new file is never more open than the old one, even before its
    // permissions are set.
    std::array<char, 64> temp{};
    const int fd = createBeside(path, first ? 0666 : old.st_mode & 0777, temp);
    if (fd < 0) {
        if (!first && refusedByFolder(errno))
            return writeInPlace(oldFd, text, size);
        return closing(oldFd, Replaced::refused);
    }
    unsigned flags = 0;
    if (!first)
        flags = fileFlags(oldFd) & keptFlags;
    if (!first && !keepsAll(fd, old, flags)) {
        close(fd);
        unlink(temp.data());
        return writeInPlace(oldFd, text, size);
    }
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        close(fd);
        unlink(temp.data());
        return closing(oldFd, Replaced::refused);
    }
    const bool written = putAll(file, text, size);
    if (std::fclose(file) != 0 || !written) {
        unlink(temp.data());
        return closing(oldFd, Replaced::failed);
    }
    if (std::rename(temp.data(), path) == 0)
        return closing(oldFd, Replaced::renamed);
    const int error = errno;
    unlink(temp.data());
    if (!first && refusedByFolder(error))
        return writeInPlace(oldFd, text, size);
    return closing(oldFd, Replaced::failed);
}

} // namespace

Replaced replaceFile(const char* path, const char* text, std::size_t size) {
    // lstat, not stat: a link is refused, not followed.
    struct stat old {};
    const bool exists = lstat(path, &old) == 0;
    if (!exists && errno != ENOENT)
        return Replaced::refused;
    if (exists && !S_ISREG(old.st_mode))
        return Replaced::refused;
    const int oldFd = exists ? openOld(path, old) : -1;
    if (exists && oldFd < 0)
        return Replaced::refused;
    // A file size limit (ulimit -f) would end the program in the middle of
    // a write: ignored, it fails the write (EFBIG) instead.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    const Replaced result = replace(path, text, size, oldFd, old);
    sigaction(SIGXFSZ, &previous, nullptr);
    return result;
}

bool awaitInput(std::FILE* in) {
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    pollfd p{fileno(in), POLLIN, 0};
    while (poll(&p, 1, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    std::clearerr(in);
    return true;
}

void waitForKey() {
    // The key prompt went to standard output. Anywhere but a terminal (a
    // file, a pipe, /dev/null) no one sees it, so no one would press a key.
    if (isatty(STDOUT_FILENO) == 0)
        return;
    // The key comes from the controlling terminal, whatever standard input
    // is; there is none when run from cron or CI.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Standard output may be another terminal than the one the key would
    // come from: then no one at that one has seen the prompt. tcgetpgrp
    // answers only for the controlling terminal (a stat of /dev/tty names
    // /dev/tty itself, not the terminal behind it).
    if (tcgetpgrp(STDOUT_FILENO) < 0 || tcgetattr(fd, &foundModes) != 0) {
        close(fd);
        return;
    }
    // One byte at a time, no echo; signal keys such as Ctrl-C keep working.
    keyModes = foundModes;
    keyModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keyModes.c_cc[VMIN] = 1;
    keyModes.c_cc[VTIME] = 0;

    const Dispositions previous = catchSignals();
    ttyFd = fd;
    const bool pressed = tcsetattr(fd, TCSANOW, &keyModes) == 0 && readByte(fd);
    if (pressed)
        awaitQuiet(fd);
    // Our signals wait until the modes as found are back and the handlers
    // are gone: a Ctrl-Z in between would bring the wait's modes back on
    // fg, with no one left to undo them. TCSAFLUSH drops whatever input is
    // still unread, so that nothing of the key is left for the shell. With
    // our signals blocked no EINTR is expected; the retry serves a restore
    // that reports one all the same, as the tests make it do.
    const sigset_t ours = caughtSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ours, &before);
    while (tcsetattr(fd, TCSAFLUSH, &foundModes) != 0 && errno == EINTR) {
    }
    ttyFd = -1;
    restoreSignals(previous);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The shell's prompt goes on a line of its own, not after ours. It goes
    // to the terminal, so standard output keeps exactly the program's bytes.
    // A terminal that takes no line end leaves nothing to do about it.
    if (pressed) {
        [[maybe_unused]] const ssize_t shown = write(fd, "\n", 1);
    }
    close(fd);
}

} // namespace quillmap
