// Drives the key wait through a pseudo-terminal that the test opens itself:
// a child makes the terminal its controlling one and waits for a key there.
// The test is linked with --wrap=tcsetattr, so that a child can make one of
// the wait's restores of the terminal meet a fault (see RestoreFault).
// Then the file replacement, in a scratch folder, with the calls it makes on
// the file wrapped too, so that each can meet a fault (see Fault).
#include "platform.h"
#include "pty-posix.h"
#include "spawn-posix.h"
#include "waitfor-posix.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Every case drives a pseudo-terminal: where there is none, each skips,
// saying why.
class WaitForKey : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = noPseudoTerminal(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(WaitForKey, OneKeyEndsTheWaitWithoutEchoAndLeavesNothingBehind) {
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

// An arrow key's bytes as a terminal sends them, a few milliseconds apart.
// The test holds only where the pieces came within the wait's 50 ms: on a
// loaded machine the test's own pause can stretch past that, and then that
// try proves nothing and another is made.
TEST_F(WaitForKey, AKeySentInPiecesIsReadWhole) {
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 20) << "the pieces never came within 25 ms of each other";
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        const pid_t pid = startWaiting(pty);
        const auto first = std::chrono::steady_clock::now();
        ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(write(pty.master, "[B", 2), 2);
        const auto apart = std::chrono::steady_clock::now() - first;
        const int status = waitFor(pid, 10);
        if (apart > std::chrono::milliseconds(25))
            continue;
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(pty.unread(), "");
        return;
    }
}

// `echo bob | quillmap`: the name came from the pipe, the key comes from
// the terminal, and the rest of the pipe is left alone.
TEST_F(WaitForKey, WithInputFromAPipeTheKeyComesFromTheTerminal) {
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
TEST_F(WaitForKey, EndsAtOnceWhenStandardOutputIsNoTerminalOrAnother) {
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

TEST_F(WaitForKey, EndingSignalsRestoreTheModesAndStillEndTheProgram) {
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
TEST_F(WaitForKey, ASignalIgnoredAtTheStartStaysIgnored) {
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

TEST_F(WaitForKey, CtrlZGivesTheTerminalBackUntilContinued) {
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
TEST_F(WaitForKey, TheModesComeBackWhateverMeetsTheirRestore) {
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
TEST_F(WaitForKey, ReturnsAtOnceWithoutAControllingTerminal) {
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

namespace quillmap {
namespace {

// The replacement's faults: each armed fault makes the next call of its
// kind on the replaced file fail with `error`, once, or ends the process
// there (SIGKILL) when `kill` is set, or holds the call back for 300 ms,
// having written a byte to `stallSeen`, when `stall` is set. The calls are
// wrapped at link time (--wrap), as tcsetattr is above.
enum class Call { none, create, write, flush, close, rename, reopen, truncate, chown, reserve };
struct Fault {
    Call call = Call::none;
    int error = 0;
    bool kill = false;
    bool stall = false;
};
std::array<Fault, 2> faults;
int stallSeen = -1;

// The permission bits that the last new file beside the report was created
// with, as the create asked for them (before the umask).
mode_t createdMode = 0;

// True, with errno set or the process ended, when an armed fault meets this
// call; the fault is then spent. A stall lets the call go on afterwards.
bool meets(Call call) {
    if (call == Call::none)
        return false;
    for (Fault& fault : faults) {
        if (fault.call != call)
            continue;
        if (fault.kill)
            std::raise(SIGKILL);
        if (fault.stall) {
            fault = {};
            [[maybe_unused]] const ssize_t told = write(stallSeen, "s", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return false;
        }
        errno = fault.error;
        fault = {};
        return true;
    }
    return false;
}

// The replaced file's name and the new files' names beside it.
bool replacedName(const char* path) {
    return std::string_view(path).starts_with("report.txt");
}

} // namespace
} // namespace quillmap

// The wrapped calls, under both the names that the C library's headers
// give them (open64 and ftruncate64 where off_t grows to 64 bits on a
// 32-bit system).
extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_open64(const char* path, int flags, ...);
std::size_t __real_fwrite(const void* data, std::size_t size, std::size_t n, std::FILE* file);
int __real_fflush(std::FILE* file);
int __real_fclose(std::FILE* file);
int __real_rename(const char* from, const char* to);
int __real_ftruncate(int fd, off_t length);
int __real_ftruncate64(int fd, off_t length);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fallocate(int fd, int mode, off_t offset, off_t length);
int __real_fallocate64(int fd, int mode, off_t offset, off_t length);
}

namespace {

quillmap::Call openCall(const char* path, int flags) {
    if (!quillmap::replacedName(path))
        return quillmap::Call::none;
    return (flags & O_CREAT) != 0 ? quillmap::Call::create : quillmap::Call::reopen;
}

// The call to `real`, unless a fault meets it; the mode is read from the
// arguments only where the flags say there is one.
int faultyOpen(int (*real)(const char*, int, ...), const char* path, int flags, va_list args) {
    const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
    if (std::string_view(path).starts_with("report.txt.") && (flags & O_CREAT) != 0)
        quillmap::createdMode = mode;
    return quillmap::meets(openCall(path, flags)) ? -1 : real(path, flags, mode);
}

} // namespace

extern "C" {
int __wrap_open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = faultyOpen(__real_open, path, flags, args);
    va_end(args);
    return fd;
}
int __wrap_open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = faultyOpen(__real_open64, path, flags, args);
    va_end(args);
    return fd;
}
std::size_t __wrap_fwrite(const void* data, std::size_t size, std::size_t n, std::FILE* file) {
    return quillmap::meets(quillmap::Call::write) ? 0 : __real_fwrite(data, size, n, file);
}
int __wrap_fflush(std::FILE* file) {
    return quillmap::meets(quillmap::Call::flush) ? EOF : __real_fflush(file);
}
int __wrap_fclose(std::FILE* file) {
    const int closed = __real_fclose(file);
    return quillmap::meets(quillmap::Call::close) ? EOF : closed;
}
int __wrap_rename(const char* from, const char* to) {
    return quillmap::replacedName(to) && quillmap::meets(quillmap::Call::rename)
               ? -1
               : __real_rename(from, to);
}
int __wrap_ftruncate(int fd, off_t length) {
    return quillmap::meets(quillmap::Call::truncate) ? -1 : __real_ftruncate(fd, length);
}
int __wrap_ftruncate64(int fd, off_t length) {
    return quillmap::meets(quillmap::Call::truncate) ? -1 : __real_ftruncate64(fd, length);
}
int __wrap_fchown(int fd, uid_t owner, gid_t group) {
    return quillmap::meets(quillmap::Call::chown) ? -1 : __real_fchown(fd, owner, group);
}
int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
    return quillmap::meets(quillmap::Call::reserve) ? -1
                                                    : __real_fallocate(fd, mode, offset, length);
}
int __wrap_fallocate64(int fd, int mode, off_t offset, off_t length) {
    return quillmap::meets(quillmap::Call::reserve) ? -1
                                                    : __real_fallocate64(fd, mode, offset, length);
}
}

namespace quillmap {
namespace {

const std::string newText = "the new report\n";

// A scratch folder made the current one for the replacements, which take a
// bare name; the old current folder comes back afterwards.
struct InScratch {
    Scratch scratch;
    std::filesystem::path before = std::filesystem::current_path();
    InScratch() {
        std::filesystem::current_path(scratch.dir);
    }
    ~InScratch() {
        std::filesystem::current_path(before);
    }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;
};

void writeFile(const char* path, const std::string& text, mode_t mode = 0644) {
    std::FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    ASSERT_EQ(chmod(path, mode), 0);
}

std::string readAll(const char* path) {
    std::string text;
    if (std::FILE* f = std::fopen(path, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;)
            text += static_cast<char>(c);
        std::fclose(f);
    }
    return text;
}

// The files in the current folder but the report: the new files left.
std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename() != "report.txt")
            found.push_back(entry.path().filename().string());
    return found;
}

Replaced replaceReport() {
    return replaceFile("report.txt", newText.data(), newText.size());
}

const char* nameOf(Replaced r) {
    switch (r) {
    case Replaced::renamed:
        return "renamed";
    case Replaced::inPlace:
        return "in place";
    case Replaced::refused:
        return "refused";
    case Replaced::failed:
        return "failed";
    }
    return "?";
}

// Every way the replacement can fail, and every refusal that it meets by
// writing in place instead: what it answers, what the report then holds,
// and that no new file is left.
TEST(ReplaceFile, EachFailureAnswersKeepsWhatItMustAndLeavesNoNewFile) {
    const std::string old = "the old report, longer than the new one\n";
    // What a rewrite in place that fails after its write leaves: torn.
    const std::string torn = newText + old.substr(newText.size());
    const std::string none;
    const struct {
        const char* what;
        std::array<Fault, 2> faults;
        bool first; // no report before
        Replaced answer;
        const std::string& left; // what the report holds afterwards
    } cases[] = {
        {"the create", {{{Call::create, EIO}}}, false, Replaced::refused, old},
        {"the create of a first report", {{{Call::create, EACCES}}}, true, Replaced::refused, none},
        {"a write", {{{Call::write, ENOSPC}}}, false, Replaced::failed, old},
        {"the flush", {{{Call::flush, ENOSPC}}}, false, Replaced::failed, old},
        {"the close", {{{Call::close, EIO}}}, false, Replaced::failed, old},
        {"the rename", {{{Call::rename, EIO}}}, false, Replaced::failed, old},
        {"a folder that takes no new name",
         {{{Call::create, EACCES}}},
         false,
         Replaced::inPlace,
         newText},
        {"a folder whose files only root may make",
         {{{Call::create, EPERM}}},
         false,
         Replaced::inPlace,
         newText},
        {"a rename onto a mount point",
         {{{Call::rename, EBUSY}}},
         false,
         Replaced::inPlace,
         newText},
        {"a rename across file systems",
         {{{Call::rename, EXDEV}}},
         false,
         Replaced::inPlace,
         newText},
        {"the old report's open", {{{Call::reopen, EACCES}}}, false, Replaced::refused, old},
        {"a read-only folder (the report mounted writable)",
         {{{Call::create, EROFS}}},
         false,
         Replaced::inPlace,
         newText},
        {"the fallback's reservation of blocks (a full disk)",
         {{{Call::create, EACCES}, {Call::reserve, ENOSPC}}},
         false,
         Replaced::failed,
         old},
        {"a file system that reserves no blocks",
         {{{Call::create, EACCES}, {Call::reserve, EOPNOTSUPP}}},
         false,
         Replaced::inPlace,
         newText},
        {"the fallback's write",
         {{{Call::create, EACCES}, {Call::write, ENOSPC}}},
         false,
         Replaced::failed,
         old},
        {"the fallback's flush",
         {{{Call::create, EACCES}, {Call::flush, EIO}}},
         false,
         Replaced::failed,
         torn},
        {"the fallback's cut",
         {{{Call::create, EACCES}, {Call::truncate, EIO}}},
         false,
         Replaced::failed,
         torn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InScratch in;
        if (!c.first)
            writeFile("report.txt", old);
        faults = c.faults;
        const Replaced answer = replaceReport();
        const bool spent = faults[0].call == Call::none && faults[1].call == Call::none;
        faults = {};
        EXPECT_TRUE(spent) << "the fault was never met";
        EXPECT_STREQ(nameOf(answer), nameOf(c.answer));
        EXPECT_EQ(readAll("report.txt"), c.left);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// An attribute in the kernel's form for POSIX ACLs: a version, then entries
// of a tag, permissions and an id, sorted by tag (little-endian, as on
// every machine that this is built for).
enum AclTag : std::uint16_t { owner = 1, user = 2, group = 4, mask = 0x10, others = 0x20 };
struct AclEntry {
    AclTag tag;
    std::uint16_t perms;
    std::uint32_t id = 0xFFFFFFFFU;
};
std::string aclOf(std::initializer_list<AclEntry> entries) {
    std::string blob = {2, 0, 0, 0};
    for (const AclEntry& e : entries) {
        const std::array<unsigned char, 8> bytes = {
            static_cast<unsigned char>(e.tag),      static_cast<unsigned char>(e.tag >> 8),
            static_cast<unsigned char>(e.perms),    0,
            static_cast<unsigned char>(e.id),       static_cast<unsigned char>(e.id >> 8),
            static_cast<unsigned char>(e.id >> 16), static_cast<unsigned char>(e.id >> 24)};
        blob.append(bytes.begin(), bytes.end());
    }
    return blob;
}
// A user of the ACLs' own, who has no account.
constexpr std::uint32_t aclUser = 1001;

std::string attributeOf(const char* path, const char* name) {
    std::array<char, 256> value{};
    const ssize_t size = getxattr(path, name, value.data(), value.size());
    return size < 0 ? "" : std::string(value.data(), static_cast<std::size_t>(size));
}

// The mask's permissions in an ACL of that form; -1 when it has none.
int maskOf(const std::string& acl) {
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8)
        if (static_cast<unsigned char>(acl[at]) == AclTag::mask)
            return acl[at + 2];
    return -1;
}

// The file flags of `path`; -1 when they cannot be had.
int flagsOf(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    if (fd >= 0)
        close(fd);
    return flags;
}
bool setFlags(const char* path, int flags) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        close(fd);
    return set;
}
// The flags that a user may give their own file, and that a new one lacks.
constexpr int userFlags = FS_NODUMP_FL | FS_NOATIME_FL;

// Renamed only where the new file keeps all that the old had; else the old
// file is rewritten in place, and keeps all it had itself. A new file is
// created with the old one's permission bits, so that it is never more
// open than the old one.
TEST(ReplaceFile, RenamesOnlyWhereTheNewFileKeepsAllTheOldOneHad) {
    enum class Needs { nothing, attributes, flags }; // of the file system
    const struct {
        const char* what;
        void (*prepare)(); // makes report.txt, or not
        Replaced answer;
        Needs needs = Needs::nothing;
    } cases[] = {
        {"a first report", [] {}, Replaced::renamed},
        {"a report of mode 0640", [] { writeFile("report.txt", "old\n", 0640); },
         Replaced::renamed},
        {"a report of mode 0600", [] { writeFile("report.txt", "old\n", 0600); },
         Replaced::renamed},
        {"a hard-linked report",
         [] {
             writeFile("other.txt", "old\n");
             ASSERT_EQ(link("other.txt", "report.txt"), 0);
         },
         Replaced::renamed},
        {"a report with a user attribute",
         [] {
             writeFile("report.txt", "old\n");
             ASSERT_EQ(setxattr("report.txt", "user.origin", "game", 4, 0), 0) << errno;
         },
         Replaced::inPlace, Needs::attributes},
        {"a report with an access ACL",
         [] {
             writeFile("report.txt", "old\n", 0640);
             const std::string acl =
                 aclOf({{owner, 6}, {user, 6, aclUser}, {group, 4}, {mask, 6}, {others, 0}});
             ASSERT_EQ(setxattr("report.txt", "system.posix_acl_access", acl.data(), acl.size(), 0),
                       0)
                 << errno;
         },
         Replaced::inPlace, Needs::attributes},
        {"a folder's default ACL added after the report was made",
         [] {
             writeFile("report.txt", "old\n", 0640);
             const std::string defaults =
                 aclOf({{owner, 6}, {user, 6, aclUser}, {group, 0}, {mask, 6}, {others, 0}});
             ASSERT_EQ(
                 setxattr(".", "system.posix_acl_default", defaults.data(), defaults.size(), 0), 0)
                 << errno;
         },
         Replaced::inPlace, Needs::attributes},
        {"a report with file flags (nodump, noatime)",
         [] {
             writeFile("report.txt", "old\n");
             ASSERT_TRUE(setFlags("report.txt", flagsOf("report.txt") | userFlags)) << errno;
         },
         Replaced::inPlace, Needs::flags},
        {"a report with a set-group-id bit", [] { writeFile("report.txt", "old\n", 02644); },
         Replaced::inPlace},
    };
    bool attributes = false;
    bool flags = false;
    {
        InScratch probe;
        writeFile("probe.txt", "");
        const std::string acl =
            aclOf({{owner, 6}, {user, 6, aclUser}, {group, 4}, {mask, 6}, {others, 0}});
        attributes =
            setxattr("probe.txt", "user.probe", "1", 1, 0) == 0 &&
            setxattr("probe.txt", "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
        flags = flagsOf("probe.txt") >= 0 &&
                setFlags("probe.txt", flagsOf("probe.txt") | userFlags) &&
                (flagsOf("probe.txt") & userFlags) == userFlags;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.needs == Needs::attributes && !attributes) || (c.needs == Needs::flags && !flags)) {
            std::printf("skipped \"%s\": this file system takes no %s\n", c.what,
                        c.needs == Needs::flags ? "file flags" : "user attributes or ACLs");
            continue;
        }
        InScratch in;
        c.prepare();
        struct stat before {};
        const bool existed = stat("report.txt", &before) == 0;
        const std::string user = attributeOf("report.txt", "user.origin");
        const std::string acl = attributeOf("report.txt", "system.posix_acl_access");
        const int flagsBefore = existed ? flagsOf("report.txt") : 0;
        createdMode = 0;
        EXPECT_STREQ(nameOf(replaceReport()), nameOf(c.answer));
        EXPECT_EQ(readAll("report.txt"), newText);
        if (c.answer == Replaced::renamed) {
            EXPECT_EQ(createdMode, existed ? before.st_mode & 0777 : 0666)
                << "the new file was created more open than the old one";
        }
        struct stat after {};
        ASSERT_EQ(stat("report.txt", &after), 0);
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(flagsOf("report.txt") & userFlags, flagsBefore & userFlags);
        }
        EXPECT_EQ(attributeOf("report.txt", "user.origin"), user);
        EXPECT_EQ(attributeOf("report.txt", "system.posix_acl_access"), acl);
        if (std::filesystem::exists("other.txt")) {
            EXPECT_EQ(readAll("other.txt"), "old\n") << "the other name was written";
            ASSERT_EQ(unlink("other.txt"), 0);
        }
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// A first report is created as any new file is, so that a folder's default
// ACL gives it what it gives a file made with 0666: here a mask of rw-, where
// a file made 0600 and then widened gets r--.
TEST(ReplaceFile, AFirstReportGetsWhatAPlainCreateGives) {
    InScratch in;
    const std::string defaults =
        aclOf({{owner, 7}, {user, 6, aclUser}, {group, 5}, {mask, 7}, {others, 5}});
    if (setxattr(".", "system.posix_acl_default", defaults.data(), defaults.size(), 0) != 0)
        GTEST_SKIP() << "this file system has no ACLs: " << std::strerror(errno);
    const mode_t mask = umask(022);
    EXPECT_STREQ(nameOf(replaceReport()), nameOf(Replaced::renamed));
    const int plain = open("plain.txt", O_WRONLY | O_CREAT | O_EXCL, 0666);
    umask(mask);
    ASSERT_GE(plain, 0);
    close(plain);
    EXPECT_EQ(maskOf(attributeOf("report.txt", "system.posix_acl_access")), 6);
    EXPECT_EQ(attributeOf("report.txt", "system.posix_acl_access"),
              attributeOf("plain.txt", "system.posix_acl_access"));
}

// Root over a user's report when it may not give the new file away (a file
// system that refuses fchown): the report is rewritten in place and stays
// the user's.
TEST(ReplaceFile, AReportThatCannotBeGivenItsOwnerIsRewrittenInPlace) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root makes a report of another owner's";
    InScratch in;
    writeFile("report.txt", "the user's\n", 0600);
    ASSERT_EQ(chown("report.txt", 65534, 65534), 0);
    faults = {{{Call::chown, EPERM}}};
    EXPECT_STREQ(nameOf(replaceReport()), nameOf(Replaced::inPlace));
    faults = {};
    struct stat after {};
    ASSERT_EQ(stat("report.txt", &after), 0);
    EXPECT_EQ(after.st_uid, 65534U);
    EXPECT_EQ(after.st_mode & 07777, 0600U);
    EXPECT_EQ(readAll("report.txt"), newText);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A file size limit as a plain shell leaves it (SIGXFSZ at its default)
// fails the write and ends nothing; the signal's disposition comes back. In
// place, the report is left untouched: the limit is looked at before the
// first byte. Killed at the write, the old report stays whole beside at most
// one new file.
TEST(ReplaceFile, AFileSizeLimitFailsTheWriteAndAKillLeavesTheOldReport) {
    const struct {
        const char* what;
        void (*child)();
        bool killed;
        std::size_t leftoversMax;
    } cases[] = {
        {"a file size limit",
         [] {
             const rlimit limit{8, 8};
             setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
             const bool failed = replaceReport() == Replaced::failed;
             struct sigaction now {};
             sigaction(SIGXFSZ, nullptr, &now);
             _exit(failed && now.sa_handler == SIG_DFL ? 0 : 1);
         },
         false, 0},
        {"a file size limit, in place",
         [] {
             const rlimit limit{8, 8};
             setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
             faults = {{{Call::create, EACCES}}};
             _exit(replaceReport() == Replaced::failed ? 0 : 1);
         },
         false, 0},
        {"a kill at the flush",
         [] {
             faults = {{{Call::flush, 0, true}}};
             replaceReport();
             _exit(0);
         },
         true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InScratch in;
        writeFile("report.txt", "the old report\n");
        const pid_t pid = fork();
        if (pid == 0)
            c.child();
        const int status = waitFor(pid, 10);
        EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, c.killed);
        if (!c.killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(readAll("report.txt"), "the old report\n");
        EXPECT_LE(leftovers().size(), c.leftoversMax);
    }
}

// Runs at once that rewrite the report in place take turns: one that comes
// while another waits just before its cut waits in turn, and the report is
// then its text, whole, not the other's length over it.
TEST(ReplaceFile, RunsAtOnceInPlaceTakeTurns) {
    InScratch in;
    writeFile("report.txt", "the old report\n");
    int seen[2];
    ASSERT_EQ(pipe(seen), 0);
    const pid_t first = fork();
    if (first == 0) {
        stallSeen = seen[1];
        faults = {{{Call::create, EACCES}, {Call::truncate, 0, false, true}}};
        const std::string longer = "a report longer than the other run's\n";
        _exit(replaceFile("report.txt", longer.data(), longer.size()) == Replaced::inPlace ? 0 : 1);
    }
    close(seen[1]);
    pollfd p{seen[0], POLLIN, 0};
    char byte = 0;
    const bool stalled = poll(&p, 1, 10000) == 1 && read(seen[0], &byte, 1) == 1;
    close(seen[0]);
    const pid_t second = fork();
    if (second == 0) {
        faults = {{{Call::create, EACCES}}};
        _exit(replaceReport() == Replaced::inPlace ? 0 : 1);
    }
    const int firstStatus = waitFor(first, 10);
    const int secondStatus = waitFor(second, 10);
    ASSERT_TRUE(stalled) << "the first run never came to its cut";
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
    EXPECT_EQ(readAll("report.txt"), newText);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// An append-only folder (chattr +a) takes new names but never lets one go:
// no new file is made beside the report. A first report is created at its
// name, an old one rewritten in place.
TEST(ReplaceFile, AnAppendOnlyFolderGetsNoNewFile) {
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "a first report" : "an old report");
        InScratch in;
        if (!first)
            writeFile("report.txt", "the old report, longer than the new one\n");
        const int flags = flagsOf(".");
        if (flags < 0 || !setFlags(".", flags | FS_APPEND_FL))
            GTEST_SKIP() << "the folder cannot be made append-only (it needs root, "
                            "CAP_LINUX_IMMUTABLE and a file system with file flags): "
                         << std::strerror(errno);
        const Replaced answer = replaceReport();
        const std::vector<std::string> left = leftovers();
        ASSERT_TRUE(setFlags(".", flags));
        EXPECT_STREQ(nameOf(answer), nameOf(Replaced::inPlace));
        EXPECT_EQ(readAll("report.txt"), newText);
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

} // namespace
} // namespace quillmap
