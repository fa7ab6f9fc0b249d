// The Windows key wait, driven through the Windows program under Wine on a
// pseudo-terminal, which Wine makes the program's console. Built for this
// machine (Linux) and run by the Windows build's tests:
//   platform-win32_test [gtest options] WINE PROGRAM.exe
#include "pty-posix.h"
#include "spawn-posix.h"
#include "waitfor-posix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quillmap {
namespace {

std::vector<std::string> command;

// The console's text without the terminal controls that Wine draws it with
// (ESC [ ... letter), blanks included: Wine moves the cursor over them.
std::string text(const std::string& screen) {
    std::string shown;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
            i += 2;
            while (i < screen.size() && !(screen[i] >= '@' && screen[i] <= '~'))
                ++i;
        } else if (screen[i] != ' ' && screen[i] != '\r' && screen[i] != '\n') {
            shown += screen[i];
        }
    }
    return shown;
}

// Collects what the terminal shows until it holds `wanted` (blanks and line
// ends left out); false after `seconds`.
bool awaitShown(const Pty& pty, std::string& screen, const std::string& wanted, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (text(screen).find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd p{pty.master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0)
            screen += pty.screen();
    }
    return true;
}

// Wine's console puts the terminal into raw mode once it reads; what is
// typed before that would be the terminal's line, not the console's keys.
bool awaitRawMode(const Pty& pty, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((pty.modes().c_lflag & ICANON) != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Starts the program on the terminal in a scratch folder; standard output to
// `out` when given, else the terminal.
pid_t start(const Pty& pty, const fs::path& dir, const char* out = nullptr) {
    const pid_t pid = fork();
    if (pid == 0) {
        pty.takeInChild();
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        if (out != nullptr) {
            const int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(127);
        }
        std::vector<char*> argv;
        for (const auto& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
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

// At the console the program waits for a key after its prompt, takes one
// (an arrow's two codes, or a letter) and drops the rest of what was typed.
TEST_F(WaitForKey, WaitsForOneKeyAtTheConsoleAndLeavesNothingPending) {
    const struct {
        const char* what;
        std::string typed;
    } keys[] = {{"two letters at once", "xy"}, {"an arrow key", "\x1b[A"}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.what);
        Scratch scratch;
        Pty pty;
        ASSERT_GE(pty.slave, 0);
        std::string screen;
        const pid_t pid = start(pty, scratch.dir);
        ASSERT_TRUE(awaitShown(pty, screen, "(8lettersorless):", 60)) << text(screen);
        ASSERT_TRUE(awaitRawMode(pty, 30));
        ASSERT_EQ(write(pty.master, "Quill\r", 6), 6);
        ASSERT_TRUE(awaitShown(pty, screen, "Pressanykeytocontinue...", 30)) << text(screen);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program did not wait for a key";
        ASSERT_EQ(write(pty.master, key.typed.data(), key.typed.size()),
                  static_cast<ssize_t>(key.typed.size()));
        status = waitFor(pid, 30);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(pty.unread(), "") << "input was left for the shell";
        EXPECT_TRUE(fs::exists(scratch.dir / "quillmap_output.txt"));
    }
}

// With standard output not the console, no one sees the prompt: the program
// ends without a key.
TEST_F(WaitForKey, EndsAtOnceWhenStandardOutputIsNotTheConsole) {
    Scratch scratch;
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    const fs::path out = scratch.dir / "console.txt";
    const pid_t pid = start(pty, scratch.dir, out.c_str());
    ASSERT_TRUE(awaitRawMode(pty, 60));
    ASSERT_EQ(write(pty.master, "Quill\r", 6), 6);
    const int status = waitFor(pid, 60);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string console;
    if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;)
            console += static_cast<char>(c);
        std::fclose(f);
    }
    EXPECT_NE(console.find("Press any key to continue..."), std::string::npos) << console;
}

} // namespace
} // namespace quillmap

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s [gtest options] WINE PROGRAM.exe\n", argv[0]);
        return 2;
    }
    // The program runs in a scratch folder: a relative path is made absolute.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool relativePath = arg.find('/') != std::string::npos && arg[0] != '/';
        quillmap::command.push_back(relativePath ? fs::absolute(arg).string() : arg);
    }
    return RUN_ALL_TESTS();
}
