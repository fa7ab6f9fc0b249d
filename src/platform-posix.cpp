#include "platform.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

// The replacement's permissions: the old file's, or what a plain create
// would give a new one (0666 less the umask).
bool takeModes(int fd, const struct stat* old) {
    if (old == nullptr) {
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0;
    }
    // Only root may give a file away; anyone else keeps the new file as
    // theirs. The permission bits alone: a report is no program.
    if (old->st_uid != geteuid() || old->st_gid != getegid()) {
        [[maybe_unused]] const int owned = fchown(fd, old->st_uid, old->st_gid);
    }
    return fchmod(fd, old->st_mode & 0777) == 0;
}

} // namespace

Replacement beginReplace(const char* path) {
    Replacement replacement{};
    // lstat, not stat: a link is refused, not followed.
    struct stat old {};
    const bool exists = lstat(path, &old) == 0;
    if (!exists && errno != ENOENT)
        return replacement;
    if (exists && (!S_ISREG(old.st_mode) || access(path, W_OK) != 0))
        return replacement;
    const int written =
        std::snprintf(replacement.path.data(), replacement.path.size(), "%s.XXXXXX", path);
    if (written < 0 || static_cast<std::size_t>(written) >= replacement.path.size())
        return replacement;
    const int fd = mkstemp(replacement.path.data());
    if (fd < 0)
        return replacement;
    if (takeModes(fd, exists ? &old : nullptr))
        replacement.file = fdopen(fd, "w");
    if (replacement.file == nullptr) {
        close(fd);
        unlink(replacement.path.data());
    }
    return replacement;
}

bool finishReplace(Replacement& replacement, const char* path) {
    const bool closed = std::fclose(replacement.file) == 0;
    replacement.file = nullptr;
    if (closed && std::rename(replacement.path.data(), path) == 0)
        return true;
    unlink(replacement.path.data());
    return false;
}

void abandonReplace(Replacement& replacement) {
    std::fclose(replacement.file);
    replacement.file = nullptr;
    unlink(replacement.path.data());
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
