// Drives the key wait through a pseudo-terminal that the test opens itself:
// a child makes the terminal its controlling one and waits for a key there.
#include "keywait.h"
#include "waitfor-posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace quillmap {
namespace {

// A pseudo-terminal: the master is the test's keyboard and screen, and the
// test keeps the slave open to watch its modes.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string slaveName;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slaveName = ptsname(master);
        slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        close(slave);
        close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // In a child: starts a new session with this terminal as its
    // controlling terminal and returns the terminal's descriptor.
    int takeInChild() const {
        setsid();
        const int fd = open(slaveName.c_str(), O_RDWR);
        if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0)
            _exit(127);
        return fd;
    }
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    // Whatever the terminal has shown since the last call.
    std::string screen() const {
        std::string shown;
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buf[256];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
            shown.append(buf, static_cast<std::size_t>(n));
        fcntl(master, F_SETFL, flags);
        return shown;
    }
    // Input typed but not read by anyone.
    std::string unread() const {
        termios raw = modes();
        raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &raw);
        std::string left;
        char buf[256];
        for (ssize_t n; (n = read(slave, buf, sizeof buf)) > 0;)
            left.append(buf, static_cast<std::size_t>(n));
        return left;
    }
};

// Waits until the terminal's line mode is `canonical`; false after 10 s.
bool awaitLineMode(const Pty& pty, bool canonical) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (((pty.modes().c_lflag & ICANON) != 0) != canonical) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Starts a child that takes the pty as its controlling terminal and waits
// for a key; returns once the wait has put the terminal into its key mode.
pid_t startWaiting(const Pty& pty) {
    const pid_t pid = fork();
    if (pid == 0) {
        pty.takeInChild();
        waitForKey();
        _exit(0);
    }
    EXPECT_TRUE(awaitLineMode(pty, false)) << "the wait still needs Enter";
    return pid;
}

void expectSameModes(const termios& found, const termios& left) {
    EXPECT_EQ(found.c_iflag, left.c_iflag);
    EXPECT_EQ(found.c_oflag, left.c_oflag);
    EXPECT_EQ(found.c_lflag, left.c_lflag);
    EXPECT_EQ(found.c_cc[VMIN], left.c_cc[VMIN]);
    EXPECT_EQ(found.c_cc[VTIME], left.c_cc[VTIME]);
}

TEST(WaitForKey, OneKeyEndsTheWaitWithoutEchoAndLeavesNothingBehind) {
    const struct {
        const char* what;
        std::string typed;
    } keys[] = {
        {"a letter, no Enter", "x"}, {"Enter", "\r"}, {"arrow up", "\x1b[A"}, {"F1", "\x1bOP"},
        {"F5", "\x1b[15~"},
    };
    for (const auto& key : keys) {
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        const termios found = pty.modes();
        const pid_t pid = startWaiting(pty);
        ASSERT_EQ(write(pty.master, key.typed.data(), key.typed.size()),
                  static_cast<ssize_t>(key.typed.size()));
        const int status = waitFor(pid, 10);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << key.what;
        expectSameModes(found, pty.modes());
        EXPECT_EQ(pty.screen(), "\r\n") << key.what << " was echoed, or no new line began";
        EXPECT_EQ(pty.unread(), "") << key.what << " left input behind";
    }
}

TEST(WaitForKey, AKeySentInPiecesIsReadWhole) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const pid_t pid = startWaiting(pty);
    ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(write(pty.master, "[B", 2), 2);
    const int status = waitFor(pid, 10);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(pty.unread(), "");
}

TEST(WaitForKey, EndingSignalsRestoreTheModesAndStillEndTheProgram) {
    const struct {
        const char* what;
        int signal;
    } cases[] = {{"Ctrl-C", SIGINT}, {"kill", SIGTERM}, {"Ctrl-\\", SIGQUIT}, {"hangup", SIGHUP}};
    for (const auto& c : cases) {
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        const termios found = pty.modes();
        const pid_t pid = startWaiting(pty);
        if (c.signal == SIGINT)
            ASSERT_EQ(write(pty.master, "\x03", 1), 1);
        else if (c.signal == SIGQUIT)
            ASSERT_EQ(write(pty.master, "\x1c", 1), 1);
        else
            kill(pid, c.signal);
        const int status = waitFor(pid, 10);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what;
        expectSameModes(found, pty.modes());
        EXPECT_EQ(pty.screen().find('\n'), std::string::npos) << c.what << " began a new line";
    }
}

TEST(WaitForKey, CtrlZGivesTheTerminalBackUntilContinued) {
    // Job control needs a shell's arrangement: the session leader stays in
    // the background and the waiting process is a job in the foreground.
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const termios found = pty.modes();
    int job[2];
    ASSERT_EQ(pipe(job), 0);
    const pid_t leader = fork();
    if (leader == 0) {
        const int fd = pty.takeInChild();
        const pid_t waiter = fork();
        if (waiter == 0) {
            setpgid(0, 0);
            std::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(fd, getpgrp());
            std::signal(SIGTTOU, SIG_DFL);
            const pid_t self = getpid();
            if (write(job[1], &self, sizeof self) != sizeof self)
                _exit(127);
            waitForKey();
            _exit(0);
        }
        // As a shell does, the leader tells when the job has stopped; only
        // then may it be continued, or the continue could come first and be
        // lost.
        int status = 0;
        waitpid(waiter, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            if (write(job[1], "T", 1) != 1)
                _exit(127);
            waitpid(waiter, &status, 0);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    }
    close(job[1]);
    pid_t waiter = 0;
    ASSERT_EQ(read(job[0], &waiter, sizeof waiter), static_cast<ssize_t>(sizeof waiter));

    ASSERT_TRUE(awaitLineMode(pty, false));
    ASSERT_EQ(write(pty.master, "\x1a", 1), 1);
    EXPECT_TRUE(awaitLineMode(pty, true)) << "stopped with the terminal in key mode";
    expectSameModes(found, pty.modes());
    pollfd stopped{job[0], POLLIN, 0};
    char state = 0;
    EXPECT_TRUE(poll(&stopped, 1, 10000) == 1 && read(job[0], &state, 1) == 1 && state == 'T')
        << "Ctrl-Z did not stop the program";
    close(job[0]);
    kill(waiter, SIGCONT);
    EXPECT_TRUE(awaitLineMode(pty, false)) << "continued without key mode";
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    const int status = waitFor(leader, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectSameModes(found, pty.modes());
    EXPECT_EQ(pty.screen(), "\r\n");
}

TEST(WaitForKey, ReturnsAtOnceWithoutAControllingTerminal) {
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        waitForKey();
        _exit(0);
    }
    const int status = waitFor(pid, 5);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
} // namespace quillmap
