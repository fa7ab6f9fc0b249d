// A pseudo-terminal for the tests that drive a program at a terminal
// (Linux: openpty and login_tty come from glibc's libutil).
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

namespace quillmap {

// Why no pseudo-terminal can be had here (a build chroot without /dev/pts,
// a container that refuses one), or nothing where one can: the terminal's
// tests skip, naming it.
inline std::string noPseudoTerminal() {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return std::string("no pseudo-terminal here (openpty: ") + std::strerror(errno) +
               "; is /dev/pts mounted?)";
    close(slave);
    close(master);
    return {};
}

// A pseudo-terminal: the master is the test's keyboard and screen, and the
// test keeps the slave open to watch its modes.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            master = slave = -1;
    }
    ~Pty() {
        close(slave);
        close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // In a child: starts a new session with this terminal as its
    // controlling terminal, standard input and standard output. Standard
    // error stays the test's, where a sanitizer's report is seen.
    void takeInChild() const {
        const int err = dup(STDERR_FILENO);
        close(master);
        if (err < 0 || login_tty(slave) != 0)
            _exit(127);
        dup2(err, STDERR_FILENO);
        close(err);
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    // Whatever the terminal has shown since the last call.
    std::string screen() const {
        return drain(master);
    }
    // Input typed but not read by anyone.
    std::string unread() const {
        termios raw = modes();
        raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &raw);
        return drain(slave);
    }
    // What can be read from `fd` without waiting.
    static std::string drain(int fd) {
        std::string got;
        const int flags = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        char buf[256];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
        fcntl(fd, F_SETFL, flags);
        return got;
    }
};

} // namespace quillmap
