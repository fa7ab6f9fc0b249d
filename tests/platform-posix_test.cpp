// Drives the key wait through a pseudo-terminal that the test opens itself:
// a child makes the terminal its controlling one and waits for a key there.
// The test is linked with --wrap=tcsetattr, so that a child can make one of
// the wait's restores of the terminal meet a fault (see RestoreFault).
#include "platform.h"
#include "pty-posix.h"
#include "waitfor-posix.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace quillmap {
namespace {

// A fault for the first call that brings back canonical modes with `when`
// (TCSAFLUSH: the wait's last restore; TCSANOW: a signal handler's): the
// call fails with EINTR and changes nothing, or it succeeds and Ctrl-Z
// arrives right after it.
struct RestoreFault {
    int when = -1; // none
    bool interrupted = false;
};
RestoreFault restoreFault;

} // namespace
} // namespace quillmap

extern "C" int __real_tcsetattr(int fd, int when, const termios* modes);
extern "C" int __wrap_tcsetattr(int fd, int when, const termios* modes) {
    using quillmap::restoreFault;
    if (when != restoreFault.when || (modes->c_lflag & ICANON) == 0)
        return __real_tcsetattr(fd, when, modes);
    const quillmap::RestoreFault fault = restoreFault;
    restoreFault = {};
    if (fault.interrupted) {
        errno = EINTR;
        return -1;
    }
    const int result = __real_tcsetattr(fd, when, modes);
    std::raise(SIGTSTP);
    return result;
}

namespace quillmap {
namespace {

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

// Starts a child that takes the pty as its controlling terminal, runs
// `prepare` and waits for a key; returns once the wait has put the terminal
// into its key mode.
template <typename Prepare> pid_t startWaiting(const Pty& pty, Prepare prepare) {
    const pid_t pid = fork();
    if (pid == 0) {
        pty.takeInChild();
        prepare();
        waitForKey();
        _exit(0);
    }
    EXPECT_TRUE(awaitLineMode(pty, false)) << "the wait still needs Enter";
    return pid;
}

pid_t startWaiting(const Pty& pty) {
    return startWaiting(pty, [] {});
}

// The waiting process as a shell starts a job, so that Ctrl-Z can stop it:
// the session leader stays in the background and the job runs in the
// foreground in a process group of its own. The leader writes a 'T' to
// `events` each time the job stops, as a shell tells it, and ends with the
// job: 128 + the signal when a signal ended it.
struct Job {
    pid_t leader = -1;
    pid_t waiter = -1;
    int events = -1;
    explicit Job(const Pty& pty, RestoreFault fault = {}) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        leader = fork();
        if (leader == 0) {
            pty.takeInChild();
            close(pipeEnds[0]);
            const pid_t child = fork();
            if (child == 0) {
                setpgid(0, 0);
                std::signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(STDIN_FILENO, getpgrp());
                std::signal(SIGTTOU, SIG_DFL);
                const pid_t self = getpid();
                if (write(pipeEnds[1], &self, sizeof self) != sizeof self)
                    _exit(127);
                close(pipeEnds[1]);
                restoreFault = fault;
                waitForKey();
                _exit(0);
            }
            // Only a stop that the leader has seen may be continued, or the
            // continue could come first and be lost.
            int status = 0;
            while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
                if (write(pipeEnds[1], "T", 1) != 1)
                    _exit(127);
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        close(pipeEnds[1]);
        events = pipeEnds[0];
        if (read(events, &waiter, sizeof waiter) != static_cast<ssize_t>(sizeof waiter))
            waiter = -1;
    }
    ~Job() {
        close(events);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // True when the job stops within 10 s; false when it ends first.
    bool awaitStop() const {
        pollfd p{events, POLLIN, 0};
        char event = 0;
        return poll(&p, 1, 10000) == 1 && read(events, &event, 1) == 1 && event == 'T';
    }
};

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

// `echo bob | quillmap`: the name came from the pipe, the key comes from
// the terminal, and the rest of the pipe is left alone.
TEST(WaitForKey, WithInputFromAPipeTheKeyComesFromTheTerminal) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const termios found = pty.modes();
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(write(in[1], "bob\n", 4), 4);
    close(in[1]);
    const pid_t pid = startWaiting(pty, [&] {
        dup2(in[0], STDIN_FILENO);
        close(in[0]);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the wait ended without a key";
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    status = waitFor(pid, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectSameModes(found, pty.modes());
    EXPECT_EQ(pty.screen(), "\r\n");
    EXPECT_EQ(pty.unread(), "");
    EXPECT_EQ(Pty::drain(in[0]), "bob\n") << "the wait read standard input";
    close(in[0]);
}

// `quillmap >/dev/null` at a terminal: the key prompt is not seen, so there
// is no wait, and the terminal is left as it was, input typed ahead too. The
// same when the prompt went to another terminal than the one the key would
// come from.
TEST(WaitForKey, EndsAtOnceWhenStandardOutputIsNoTerminalOrAnother) {
    const Pty other;
    ASSERT_GE(other.slave, 0);
    const struct {
        const char* what;
        bool pipe;
        int fd; // where standard output goes, when not a pipe
    } outputs[] = {
        {"/dev/null", false, -1}, {"a pipe", true, -1}, {"another terminal", false, other.slave}};
    const std::string typedAhead[] = {"", "ls\n"};
    for (const auto& output : outputs) {
        for (const std::string& typed : typedAhead) {
            SCOPED_TRACE(std::string(output.what) + ", typed ahead: \"" + typed + "\"");
            Pty pty;
            ASSERT_GE(pty.slave, 0);
            const termios found = pty.modes();
            ASSERT_EQ(write(pty.master, typed.data(), typed.size()),
                      static_cast<ssize_t>(typed.size()));
            int out[2] = {-1, -1};
            if (output.pipe) {
                ASSERT_EQ(pipe(out), 0);
            }
            const pid_t pid = fork();
            if (pid == 0) {
                pty.takeInChild();
                const int fd = output.pipe      ? out[1]
                               : output.fd >= 0 ? output.fd
                                                : open("/dev/null", O_WRONLY);
                if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                    _exit(127);
                waitForKey();
                _exit(0);
            }
            close(out[1]);
            const int status = waitFor(pid, 5);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            expectSameModes(found, pty.modes());
            EXPECT_EQ(pty.unread(), typed);
            if (typed.empty()) {
                EXPECT_EQ(pty.screen(), "");
            }
            if (output.pipe) {
                EXPECT_EQ(Pty::drain(out[0]), "");
                close(out[0]);
            }
        }
    }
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

// nohup, or a job that a script starts in the background: a signal ignored
// when the program starts stays ignored through the wait.
TEST(WaitForKey, ASignalIgnoredAtTheStartStaysIgnored) {
    const struct {
        const char* what;
        int signal;
    } cases[] = {{"nohup", SIGHUP},
                 {"background job: interrupt", SIGINT},
                 {"background job: quit", SIGQUIT}};
    for (const auto& c : cases) {
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        const termios found = pty.modes();
        const pid_t pid = startWaiting(pty, [&] { std::signal(c.signal, SIG_IGN); });
        // The signal is pending before the key is sent, so a handler would
        // run before the key is read.
        kill(pid, c.signal);
        ASSERT_EQ(write(pty.master, "x", 1), 1);
        const int status = waitFor(pid, 10);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        expectSameModes(found, pty.modes());
        EXPECT_EQ(pty.screen(), "\r\n") << c.what;
    }
}

TEST(WaitForKey, CtrlZGivesTheTerminalBackUntilContinued) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const termios found = pty.modes();
    const Job job(pty);
    ASSERT_GT(job.waiter, 0);
    ASSERT_TRUE(awaitLineMode(pty, false));
    ASSERT_EQ(write(pty.master, "\x1a", 1), 1);
    EXPECT_TRUE(awaitLineMode(pty, true)) << "stopped with the terminal in key mode";
    expectSameModes(found, pty.modes());
    EXPECT_TRUE(job.awaitStop()) << "Ctrl-Z did not stop the program";
    kill(job.waiter, SIGCONT);
    EXPECT_TRUE(awaitLineMode(pty, false)) << "continued without key mode";
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    const int status = waitFor(job.leader, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expectSameModes(found, pty.modes());
    EXPECT_EQ(pty.screen(), "\r\n");
}

// The moments that no timing from outside can hit: the restore is made to
// fail once with EINTR, or Ctrl-Z comes right after it.
TEST(WaitForKey, TheModesComeBackWhateverMeetsTheirRestore) {
    const struct {
        const char* what;
        RestoreFault fault;
        std::string typed;
        bool stops;
        int ends; // the exit status; 128 + the signal for a signal
        std::string shown;
    } cases[] = {
        {"the last restore interrupted", {TCSAFLUSH, true}, "x", false, 0, "\r\n"},
        {"Ctrl-Z just after the last restore", {TCSAFLUSH, false}, "x", true, 0, "\r\n"},
        {"Ctrl-Z just after Ctrl-C's restore", {TCSANOW, false}, "\x03", false, 128 + SIGINT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        const termios found = pty.modes();
        const Job job(pty, c.fault);
        ASSERT_GT(job.waiter, 0);
        ASSERT_TRUE(awaitLineMode(pty, false));
        ASSERT_EQ(write(pty.master, c.typed.data(), c.typed.size()),
                  static_cast<ssize_t>(c.typed.size()));
        const bool stopped = job.awaitStop();
        EXPECT_EQ(stopped, c.stops);
        if (stopped) {
            expectSameModes(found, pty.modes());
            kill(job.waiter, SIGCONT);
        }
        const int status = waitFor(job.leader, 10);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.ends);
        expectSameModes(found, pty.modes());
        EXPECT_EQ(pty.screen(), c.shown);
    }
}

// A terminal on standard output that is not the controlling one: there is
// no terminal to read a key from.
TEST(WaitForKey, ReturnsAtOnceWithoutAControllingTerminal) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(pty.slave, STDOUT_FILENO);
        waitForKey();
        _exit(0);
    }
    const int status = waitFor(pid, 5);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(pty.screen(), "");
}

} // namespace
} // namespace quillmap
