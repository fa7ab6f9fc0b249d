#include "keywait.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quillmap {

namespace {

// The terminal and its modes as found, for the signal handler to restore.
volatile std::sig_atomic_t ttyFd = -1;
termios savedModes;

constexpr std::array<int, 4> endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Restores the terminal, then lets the signal end the program as it would
// have without us: the handler is installed once-only (SA_RESETHAND), so
// raising the signal again takes its default action.
extern "C" void restoreAndReraise(int sig) {
    if (ttyFd >= 0)
        tcsetattr(ttyFd, TCSANOW, &savedModes);
    std::raise(sig);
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
// milliseconds; wait until the terminal has been quiet that long.
void awaitQuiet(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 30) > 0 && (p.revents & POLLIN) != 0) {
        std::array<char, 64> rest{};
        if (read(fd, rest.data(), rest.size()) <= 0)
            return;
    }
}

} // namespace

void waitForKey() {
    // The controlling terminal, whatever standard input is; none when run
    // from a script, cron or CI, and then there is no one to wait for.
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    termios modes{};
    if (tcgetattr(fd, &modes) != 0) {
        close(fd);
        return;
    }
    savedModes = modes;

    // A signal that was ignored when we started (nohup) stays ignored.
    struct sigaction handler {};
    handler.sa_handler = restoreAndReraise;
    handler.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigemptyset(&handler.sa_mask);
    std::array<struct sigaction, endingSignals.size()> previous{};
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
        sigaction(endingSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(endingSignals[i], &handler, nullptr);
    }
    ttyFd = fd;

    // One byte at a time, no echo; signal keys such as Ctrl-C keep working.
    modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &modes) == 0 && readByte(fd))
        awaitQuiet(fd);

    // TCSAFLUSH drops whatever input is still unread, so that nothing of
    // the key is left for the shell.
    tcsetattr(fd, TCSAFLUSH, &savedModes);
    ttyFd = -1;
    for (std::size_t i = 0; i < endingSignals.size(); ++i)
        sigaction(endingSignals[i], &previous[i], nullptr);
    close(fd);
}

} // namespace quillmap
