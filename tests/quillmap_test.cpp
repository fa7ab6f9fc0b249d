// Runs the built program as a user's script would: piped input, no terminal,
// in a scratch directory. The command to run comes from the command line,
// so that the same cases serve any build of the program:
//   quillmap_test [gtest options] [--crlf] [--holder HOLDER] PROGRAM [ARGS...]
// --crlf: the program's text streams end lines in CR LF (Windows).
// --holder: a Windows program that holds a file open (holdfile-win32.cpp),
// run under the same emulator.
// The reports expected are the reference files in tests/data, each made once
// and checked by hand against the password arithmetic.
#include "spawn-posix.h"
#include "testing.h"
#include "waitfor-posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#endif

namespace fs = std::filesystem;

namespace quillmap {
namespace {

std::vector<std::string> command;
bool crlf = false;
std::string holder;

// The bytes that the program's text-mode streams write for `text`.
std::string asWritten(const std::string& text) {
    if (!crlf)
        return text;
    std::string converted;
    for (const char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

const std::string consoleStart = "Quillmarsh password generator\n"
                                 "by: quillwright (quillmap@example.org)\n"
                                 "\n"
                                 "Enter your name (8 letters or less): ";
const std::string keyPrompt = "\nPress any key to continue...";
const std::string consoleWritten =
    consoleStart + "\nPassword generation logged to 'quillmap_output.txt'\n" + keyPrompt;

// The reference report of that name in tests/data.
std::string reference(const std::string& name) {
    return readFile((std::string(QUILLMAP_TEST_DATA "/report-") + name + ".txt").c_str());
}

void writeFile(const fs::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

struct Outcome {
    bool exited = false; // false: ended by a signal, or killed after the time limit
    int status = -1;
    std::string console;
    std::string errors;
};

// How the program is started: its standard input and output, and what the
// child does to itself before the program starts.
enum class Input { given, closed };
struct Start {
    Input how = Input::given;
    const char* inPath = nullptr; // standard input from there instead
    bool outputToReport = false;  // `quillmap > quillmap_output.txt`
    void (*prepare)() = nullptr;
};

// The harness's own files, a run's standard input, output and errors, in a
// folder of their own: the folder under test may be one that its user
// cannot write to.
const fs::path& harnessFolder() {
    static const Scratch folder;
    return folder.dir;
}

// Runs the program in `scratch` with `input` as standard input, in a session
// of its own, so that it has no controlling terminal.
Outcome runOnce(const Scratch& scratch, const std::string& input, const Start& start) {
    const fs::path in = harnessFolder() / "stdin.bin";
    const fs::path out = start.outputToReport ? scratch.report() : harnessFolder() / "console.bin";
    const fs::path err = harnessFolder() / "stderr.bin";
    writeFile(in, input);
    const char* inPath = start.inPath != nullptr ? start.inPath : in.c_str();
    const pid_t pid =
        spawnDetached(command, scratch.dir.c_str(), start.how == Input::closed ? nullptr : inPath,
                      out.c_str(), err.c_str(), start.prepare);
    const int status = waitFor(pid, 30);
    Outcome outcome;
    fs::remove(in);
    if (!start.outputToReport) {
        outcome.console = readFile(out.c_str());
        fs::remove(out);
    }
    outcome.errors = readFile(err.c_str());
    fs::remove(err);
    outcome.exited = WIFEXITED(status);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The program always shows its banner first. About one Wine launch in a
// few thousand dies before the program starts, and shows nothing: such a
// launch is tried again. A retry must still match exactly, so it hides no
// fault of the program's.
Outcome run(const Scratch& scratch, const std::string& input, const Start& start = {}) {
    Outcome outcome = runOnce(scratch, input, start);
    for (int retry = 0; retry < 2 && outcome.console.empty() && !start.outputToReport; ++retry)
        outcome = runOnce(scratch, input, start);
    return outcome;
}

// What runs left in the folder but the report and the files named in
// `kept`: a new file beside the report, a backup, any file of the system's.
std::vector<std::string> leftovers(const Scratch& scratch, std::vector<std::string> kept = {}) {
    kept.push_back(scratch.report().filename().string());
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(scratch.dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            found.push_back(name);
    }
    return found;
}

using namespace std::string_literals;

TEST(Program, ReadsTheNameByTheEightByteTokenRule) {
    const struct {
        std::string input;
        const char* reference;
    } cases[] = {
        {"Quill\n", "quill"},
        {"Quill", "quill"},
        {"Quill\r\n", "quill"},
        {"Quill rest of line\n", "quill"},
        {"  \t\r\n\n\v\f  Quill\n", "quill"},
        {"Belmonts\n", "belmonts"},
        {"Belmontsxy\n", "belmonts"},
        {"a19Z\n", "digits"},
        {"\xe9t\xe9\n", "high-bytes"},
        {"ab\0cd\n"s, "zero-byte"},
        {"", "empty"},
        {" \r\n\n\t", "empty"},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        const Outcome outcome = run(scratch, c.input);
        const std::string label = "input '" + c.input + "'";
        const std::string expected = reference(c.reference);
        ASSERT_FALSE(expected.empty()) << "no reference report " << c.reference;
        EXPECT_TRUE(outcome.exited) << label;
        EXPECT_EQ(outcome.status, 0) << label;
        EXPECT_EQ(outcome.console, asWritten(consoleWritten)) << label;
        EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(expected)) << label;
    }
}

// Windows reads standard input in text mode, where a Ctrl-Z byte ends it.
TEST(Program, OnWindowsACtrlZByteEndsTheInput) {
    if (!crlf)
        GTEST_SKIP() << "a Ctrl-Z byte is a byte like any other on POSIX";
    const struct {
        std::string input;
        const char* reference;
    } cases[] = {{"Quill\x1a rest\n", "quill"}, {"\x1aQuill\n", "empty"}};
    for (const auto& c : cases) {
        Scratch scratch;
        const Outcome outcome = run(scratch, c.input);
        EXPECT_EQ(outcome.status, 0) << c.reference;
        EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference(c.reference)))
            << c.reference;
    }
}

TEST(Program, ClosedInputGivesTheEmptyName) {
    Scratch scratch;
    const Outcome outcome = run(scratch, "Quill\n", {.how = Input::closed});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.console, asWritten(consoleWritten));
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("empty")));
}

// The report as it stands after a run, or what was there in its place.
struct Found {
    fs::file_type type;
    std::string bytes;
};
Found found(const fs::path& path) {
    const fs::file_type type = fs::symlink_status(path).type();
    // A FIFO would block the read.
    return {type, type == fs::file_type::regular ? readFile(path.c_str()) : ""};
}

// Children's set-ups, run just before the program starts.
// A full disk: any write past 1 KiB fails (EFBIG), as SIGXFSZ is ignored.
void fullDisk() {
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
}
// A file size limit as a plain shell leaves it, SIGXFSZ at its default:
// a write past it would end the program, unless the program ignores it.
void fileSizeLimit() {
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}
// A user who may not write a read-only file. Root may write any file through
// CAP_DAC_OVERRIDE: a root run loses it, from its bounding set, so that the
// program it starts has it neither, while it stays root and can still reach
// a program in a folder of root's alone.
void asAUser() {
    // Windows's read-only attribute holds for every user.
    if (crlf)
        return;
#ifdef __linux__
    if (geteuid() == 0 && prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
        _exit(127);
#endif
}
// A terminal whose reads fail with EIO: the program's controlling terminal,
// read from the background with SIGTTIN ignored, as by a job whose shell is
// gone. (A hung-up terminal reads as the end of input on Linux.)
void terminalReadFails() {
    std::signal(SIGTTIN, SIG_IGN);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        _exit(127);
    const int tty = open(ptsname(master), O_RDWR); // the session's controlling terminal
    if (tty < 0 || dup2(tty, STDIN_FILENO) < 0)
        _exit(127);
    // The foreground goes to another process group.
    const pid_t other = fork();
    if (other == 0) {
        setpgid(0, 0);
        pause();
        _exit(0);
    }
    setpgid(other, other);
    if (tcsetpgrp(tty, other) != 0)
        _exit(127);
    kill(other, SIGKILL);
}

// Why the steps of terminalReadFails() above cannot get a pseudo-terminal here (a
// build chroot without /dev/pts), or nothing where they can.
std::string noTerminalHere() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        const std::string why = std::strerror(errno);
        if (master >= 0)
            close(master);
        return "no pseudo-terminal here (posix_openpt: " + why + ")";
    }
    const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
    const std::string why = std::strerror(errno);
    close(master);
    if (tty < 0)
        return "no pseudo-terminal here (" + why + "; is /dev/pts mounted?)";
    close(tty);
    return {};
}

constexpr const char* couldNotOpen = "\nCouldn't open 'quillmap_output.txt' Aborting...\n";
constexpr const char* couldNotWrite = "\nCouldn't write 'quillmap_output.txt' Aborting...\n";

TEST(Program, ReplacesAnEarlierReportAndKeepsItsPermissions) {
    const struct {
        const char* what;
        fs::perms before; // fs::perms::unknown: no report yet
        fs::perms after;
    } cases[] = {
        {"no report yet", fs::perms::unknown, fs::perms(0666 & ~022)},
        {"a report of mode 0640", fs::perms(0640), fs::perms(0640)},
        {"a report of mode 0604", fs::perms(0604), fs::perms(0604)},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        if (c.before != fs::perms::unknown) {
            writeFile(scratch.report(), std::string(10000, 'x'));
            fs::permissions(scratch.report(), c.before);
        }
        const Outcome outcome = run(scratch, "Quill\n", {.prepare = [] { umask(022); }});
        EXPECT_EQ(outcome.status, 0) << c.what;
        EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill"))) << c.what;
        if (!crlf) {
            EXPECT_EQ(fs::status(scratch.report()).permissions(), c.after) << c.what;
        }
        EXPECT_EQ(leftovers(scratch), std::vector<std::string>{}) << c.what;
    }
}

TEST(Program, AReportOfAnotherOwnerKeepsItsOwner) {
    if (crlf || geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away; Windows files have no such owner";
    Scratch scratch;
    writeFile(scratch.report(), "old\n");
    ASSERT_EQ(chown(scratch.report().c_str(), 65534, 65534), 0);
    EXPECT_EQ(run(scratch, "Quill\n").status, 0);
    struct stat st {};
    ASSERT_EQ(stat(scratch.report().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534U);
    EXPECT_EQ(st.st_gid, 65534U);
}

// The report's other names, a hard link's, keep what the report held: the
// new report is a new file.
TEST(Program, AHardLinkedReportIsReplacedUnderItsNameAlone) {
    Scratch scratch;
    const fs::path other = scratch.dir / "other.txt";
    writeFile(other, "another name's contents\n");
    fs::create_hard_link(other, scratch.report());
    EXPECT_EQ(run(scratch, "Quill\n").status, 0);
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill")));
    EXPECT_EQ(readFile(other.c_str()), "another name's contents\n");
    EXPECT_EQ(leftovers(scratch, {"other.txt"}), std::vector<std::string>{});
}

// What is in the report's place is left exactly as it was, whatever went
// wrong, and no new file is left behind.
TEST(Program, WhatCannotBeReplacedIsLeftAsItWas) {
    const struct {
        const char* what;
        void (*prepare)(const fs::path& report);
        void (*child)();
        const char* line;
        bool posixOnly = false; // a Windows program has no such signal
    } cases[] = {
        {"a folder in its place", [](const fs::path& report) { fs::create_directory(report); },
         nullptr, couldNotOpen},
        {"a link to a device",
         [](const fs::path& report) { fs::create_symlink("/dev/null", report); }, nullptr,
         couldNotOpen},
        {"a FIFO", [](const fs::path& report) { ASSERT_EQ(mkfifo(report.c_str(), 0644), 0); },
         nullptr, couldNotOpen},
        {"a read-only report",
         [](const fs::path& report) {
             writeFile(report, "old report\n");
             fs::permissions(report, fs::perms(0444));
         },
         asAUser, couldNotOpen},
        {"a full disk", [](const fs::path& report) { writeFile(report, "old report\n"); }, fullDisk,
         couldNotWrite},
        {"a file size limit, SIGXFSZ at its default",
         [](const fs::path& report) { writeFile(report, "old report\n"); }, fileSizeLimit,
         couldNotWrite, true},
    };
    for (const auto& c : cases) {
        if (c.posixOnly && crlf)
            continue;
        Scratch scratch;
        c.prepare(scratch.report());
        const Found before = found(scratch.report());
        const Outcome outcome = run(scratch, "Quill\n", {.prepare = c.child});
        EXPECT_TRUE(outcome.exited) << c.what;
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.console, asWritten(consoleStart + c.line + keyPrompt)) << c.what;
        const Found after = found(scratch.report());
        EXPECT_EQ(after.type, before.type) << c.what << " was replaced";
        EXPECT_EQ(after.bytes, before.bytes) << c.what << " was changed";
        EXPECT_EQ(leftovers(scratch), std::vector<std::string>{}) << c.what;
    }
}

// `quillmap > quillmap_output.txt`: the console's text goes to the file that
// was there, and the name gets the whole report. The file is a shell's, made
// as any new file is (0666 less the umask): a private one would be rewritten
// in place under Wine, whose new files cannot be given its permissions.
TEST(Program, OutputRedirectedToTheReportLeavesTheReport) {
    Scratch scratch;
    writeFile(scratch.report(), "");
    const Outcome outcome = run(scratch, "Quill\n", {.outputToReport = true});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill")));
}

// A name that cannot be read is no empty name: nothing is replaced.
TEST(Program, AReadErrorWritesNothing) {
    const struct {
        const char* what;
        Start start;
    } cases[] = {
        {"a folder as standard input", {.inPath = "."}},
        {"a terminal that fails reads (EIO)", {.prepare = terminalReadFails}},
    };
    std::string skipped;
    for (const auto& c : cases) {
        if (crlf)
            GTEST_SKIP() << "under Wine a folder as standard input fails as a closed one does "
                            "(EINVAL), and a Windows console has no background jobs";
        if (c.start.prepare == terminalReadFails) {
            if (const std::string why = noTerminalHere(); !why.empty()) {
                skipped += std::string(c.what) + ": " + why;
                continue;
            }
        }
        Scratch scratch;
        writeFile(scratch.report(), "old report\n");
        const Outcome outcome = run(scratch, "Quill\n", c.start);
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.console, asWritten(consoleStart + keyPrompt)) << c.what;
        EXPECT_EQ(outcome.errors, asWritten("\nCouldn't read the name Aborting...\n")) << c.what;
        EXPECT_EQ(readFile(scratch.report().c_str()), "old report\n") << c.what;
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Runs at once in one folder, with names of different lengths: every one
// succeeds, the last to finish wins, and the file is always one whole
// report. On Windows another run's replacement holds the file for a moment,
// and each run waits for it.
TEST(Program, RunsAtOnceAllSucceedAndLeaveOneWholeReport) {
    Scratch scratch;
    const struct {
        const char* input;
        const char* reference;
    } names[] = {
        {"Quill\n", "quill"}, {"Belmontsxy\n", "belmonts"}, {"\n", "empty"}, {"a19Z\n", "digits"}};
    constexpr int runs = 40;
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i) {
        const fs::path in = scratch.dir / ("in-" + std::to_string(i));
        writeFile(in, names[i % 4].input);
        const fs::path out = scratch.dir / ("out-" + std::to_string(i));
        pids.push_back(
            spawnDetached(command, scratch.dir.c_str(), in.c_str(), out.c_str(), "/dev/null"));
    }
    for (int i = 0; i < runs; ++i) {
        const fs::path in = scratch.dir / ("in-" + std::to_string(i));
        const fs::path out = scratch.dir / ("out-" + std::to_string(i));
        int status = waitFor(pids[static_cast<std::size_t>(i)], 120);
        std::string console = readFile(out.c_str());
        // A Wine launch that died before the program started (it shows
        // nothing) is made again, as run() does: it must then still succeed.
        if (console.empty()) {
            status = waitFor(
                spawnDetached(command, scratch.dir.c_str(), in.c_str(), out.c_str(), "/dev/null"),
                120);
            console = readFile(out.c_str());
        }
        fs::remove(out);
        fs::remove(in);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << i;
        EXPECT_EQ(console, asWritten(consoleWritten)) << "run " << i;
    }
    const std::string report = readFile(scratch.report().c_str());
    bool whole = false;
    for (const auto& name : names)
        whole = whole || report == asWritten(reference(name.reference));
    EXPECT_TRUE(whole) << "the report is no one run's:\n" << report;
    EXPECT_EQ(leftovers(scratch), std::vector<std::string>{});
}

// A program that the test talks with as it runs: its standard input and
// output are FIFOs in the scratch folder.
struct Talk {
    pid_t pid = -1;
    int in = -1;  // its standard input, written here
    int out = -1; // its standard output, read here
};
Talk startTalk(const Scratch& scratch, const std::vector<std::string>& args, const std::string& tag,
               void (*prepare)() = nullptr) {
    const fs::path in = scratch.dir / (tag + ".in");
    const fs::path out = scratch.dir / (tag + ".out");
    Talk talk;
    if (mkfifo(in.c_str(), 0600) != 0 || mkfifo(out.c_str(), 0600) != 0)
        return talk;
    talk.pid =
        spawnDetached(args, scratch.dir.c_str(), in.c_str(), out.c_str(), "/dev/null", prepare);
    // The child opens its input first, then its output.
    talk.in = open(in.c_str(), O_WRONLY | O_CLOEXEC);
    talk.out = open(out.c_str(), O_RDONLY | O_CLOEXEC);
    return talk;
}

// Reads the output until `text` has come; false when it ends first, or
// after 30 s.
bool awaitOutput(const Talk& talk, const std::string& text) {
    std::string seen;
    pollfd p{talk.out, POLLIN, 0};
    while (seen.find(text) == std::string::npos) {
        std::array<char, 256> bytes{};
        if (poll(&p, 1, 30000) != 1)
            return false;
        const ssize_t n = read(talk.out, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        seen.append(bytes.data(), static_cast<std::size_t>(n));
    }
    return true;
}

// Ends the talk: the input closed, the output read to its end; the wait
// status.
int endTalk(Talk& talk) {
    close(talk.in);
    std::array<char, 256> bytes{};
    while (read(talk.out, bytes.data(), bytes.size()) > 0) {
    }
    close(talk.out);
    return waitFor(talk.pid, 60);
}

// The process's state letter in /proc once it blocks in a call (S) or has
// ended (Z); '?' after 30 s.
char settledState(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string stat = readFile(("/proc/" + std::to_string(pid) + "/stat").c_str());
        const std::size_t at = stat.rfind(") ");
        if (at != std::string::npos && (stat[at + 2] == 'S' || stat[at + 2] == 'Z'))
            return stat[at + 2];
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return '?';
}

// A standard input left non-blocking (by a shell's job, a program before
// this one in a pipe) is waited on: its name, typed only once the program
// is blocked at its read, is read.
TEST(Program, ANonBlockingInputIsWaitedOn) {
    if (crlf)
        GTEST_SKIP() << "a Windows program's standard input always blocks";
    Scratch scratch;
    Talk talk = startTalk(scratch, command, "name", [] {
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    });
    ASSERT_GE(talk.out, 0);
    ASSERT_TRUE(awaitOutput(talk, "Enter your name (8 letters or less): "));
    EXPECT_EQ(settledState(talk.pid), 'S') << "the program did not wait for its name";
    ASSERT_EQ(write(talk.in, "Quill\n", 6), 6);
    const int status = endTalk(talk);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill")));
}

// A link in the report's place is never written through, nor is what it
// leads to replaced: a link to a file beside it, or to a file of the same
// name in another folder, free or held open by another program that shares
// reading and writing. Linux refuses the link. Wine shows a link as the file
// it names: the rename replaces the link itself, and while the file it
// leads to is held, the rename fails and nothing is written in its place.
TEST(Program, ALinkedFileIsNeverWrittenThrough) {
    const struct {
        const char* what;
        const char* target;
        bool held;
    } cases[] = {
        {"a link to a file beside it", "linked.txt", false},
        {"a link to a file of its name in another folder", "other/quillmap_output.txt", false},
        {"the same, held open elsewhere", "other/quillmap_output.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.held && holder.empty()) {
            std::printf("skipped \"%s\": needs the Windows holder program (--holder)\n", c.what);
            continue;
        }
        Scratch scratch;
        fs::create_directory(scratch.dir / "other");
        const fs::path linked = scratch.dir / c.target;
        writeFile(linked, "linked\n");
        fs::create_symlink(c.target, scratch.report());
        Talk held;
        if (c.held) {
            std::vector<std::string> hold(command.begin(), command.end() - 1);
            hold.insert(hold.end(), {holder, c.target, "rw"});
            held = startTalk(scratch, hold, "holder");
            ASSERT_TRUE(awaitOutput(held, "held")) << "the holder could not open the file";
        }
        const Outcome outcome = run(scratch, "Quill\n");
        if (c.held)
            endTalk(held);
        EXPECT_EQ(readFile(linked.c_str()), "linked\n");
        EXPECT_EQ(leftovers(scratch, {"linked.txt", "other", "holder.in", "holder.out"}),
                  std::vector<std::string>{});
        if (crlf && !c.held) {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(found(scratch.report()).bytes, asWritten(reference("quill")));
        } else {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.console,
                      asWritten(consoleStart + (crlf ? couldNotWrite : couldNotOpen) + keyPrompt));
            EXPECT_EQ(fs::symlink_status(scratch.report()).type(), fs::file_type::symlink);
        }
    }
}

// Killed at any moment, a run leaves a whole report at its name: the old one
// or the new one. The kills come about the moment of the replacement: each
// run is killed after the last delay, made longer where that run was killed
// before it replaced the report and shorter where after, give or take a
// random part.
TEST(Program, AKillAtAnyMomentLeavesAWholeReportAtItsName) {
    Scratch scratch;
    const Scratch inputs;
    const fs::path in = inputs.dir / "name";
    writeFile(in, "Quill\n");
    const std::string old = asWritten(reference("belmonts"));
    const std::string fresh = asWritten(reference("quill"));
    using Clock = std::chrono::steady_clock;
    auto whole = Clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        waitFor(spawnDetached(command, scratch.dir.c_str(), in.c_str(), "/dev/null", "/dev/null"),
                30);
        whole = std::min(whole, Clock::now() - start);
    }
    ASSERT_EQ(readFile(scratch.report().c_str()), fresh);
    auto delay = whole * 4 / 5;
    const auto step = whole / 40;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<Clock::rep> jitter(-step.count(), step.count());
    for (int kill = 0; kill < 100; ++kill) {
        for (const std::string& name : leftovers(scratch))
            fs::remove(scratch.dir / name);
        writeFile(scratch.report(), old);
        const pid_t pid =
            spawnDetached(command, scratch.dir.c_str(), in.c_str(), "/dev/null", "/dev/null");
        const auto at = delay + Clock::duration(jitter(random));
        std::this_thread::sleep_for(at);
        ::kill(pid, SIGKILL);
        waitFor(pid, 30);
        const Found after = found(scratch.report());
        EXPECT_TRUE(after.type == fs::file_type::regular &&
                    (after.bytes == old || after.bytes == fresh))
            << "killed after " << std::chrono::duration_cast<std::chrono::microseconds>(at).count()
            << " us: " << (after.type == fs::file_type::not_found ? "no report" : "a torn report");
        delay += after.bytes == fresh ? -step : step;
    }
}

// Set-ups that only root can make: other users, other owners, a mount.
bool root() {
    return geteuid() == 0;
}

// Two users of a shared group, 3000, as in a team's folder without the
// set-group-id bit: the first (1001) and the second (1002), neither with an
// account.
void asUser(uid_t user) {
    const gid_t team = 3000;
    if (setgroups(1, &team) != 0 || setgid(user) != 0 || setuid(user) != 0)
        _exit(127);
    umask(002);
}
void asFirst() {
    asUser(1001);
}
void asSecond() {
    asUser(1002);
}

// Whether a user of the shared group can start the program: each file
// that the command names, read by that user in a child.
bool reachableAs(void (*as)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        as();
        for (const std::string& arg : command)
            if (arg[0] == '/' && access(arg.c_str(), R_OK) != 0)
                _exit(1);
        _exit(0);
    }
    const int status = waitFor(pid, 10);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The report stays its owner's, in its group, whoever of the group writes
// it: a second user's run rewrites it in place, since a new file would be
// theirs, and the first user's next run still writes it.
TEST(Program, InASharedGroupFolderEachUserWritesTheReport) {
    if (crlf || !root())
        GTEST_SKIP() << "needs root, to be two users of a group; Windows files have no such owner";
    if (!reachableAs(asFirst) || !reachableAs(asSecond))
        GTEST_SKIP() << "the program lies in a folder that other users may not enter";
    Scratch scratch;
    ASSERT_EQ(chown(scratch.dir.c_str(), 0, 3000), 0);
    ASSERT_EQ(chmod(scratch.dir.c_str(), 0775), 0);
    writeFile(scratch.report(), "the first user's report\n");
    ASSERT_EQ(chown(scratch.report().c_str(), 1001, 3000), 0);
    ASSERT_EQ(chmod(scratch.report().c_str(), 0664), 0);
    const struct {
        const char* who;
        void (*as)();
        const char* input;
        const char* reference;
    } runs[] = {{"the second user", asSecond, "Quill\n", "quill"},
                {"the first user again", asFirst, "a19Z\n", "digits"}};
    for (const auto& r : runs) {
        const Outcome outcome = run(scratch, r.input, {.prepare = r.as});
        EXPECT_EQ(outcome.status, 0) << r.who;
        EXPECT_EQ(outcome.console, consoleWritten) << r.who;
        EXPECT_EQ(readFile(scratch.report().c_str()), reference(r.reference)) << r.who;
        struct stat st {};
        ASSERT_EQ(stat(scratch.report().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1001U) << r.who;
        EXPECT_EQ(st.st_gid, 3000U) << r.who;
        EXPECT_EQ(st.st_mode & 07777, 0664U) << r.who;
        EXPECT_EQ(leftovers(scratch), std::vector<std::string>{}) << r.who;
    }
}

// A folder its user may not add to, with a report of theirs to write: the
// report is rewritten in place.
TEST(Program, AFolderThatTakesNoNewNameHasItsReportRewritten) {
    Scratch scratch;
    writeFile(scratch.report(), std::string(3000, 'x'));
    fs::permissions(scratch.report(), fs::perms(0666));
    fs::permissions(scratch.dir, fs::perms(0555));
    const Outcome outcome = run(scratch, "Quill\n", {.prepare = asAUser});
    fs::permissions(scratch.dir, fs::perms(0755));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.console, asWritten(consoleWritten));
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill")));
    EXPECT_EQ(leftovers(scratch), std::vector<std::string>{});
}

#ifdef __linux__
// The report a file bind-mounted over its name, as a container's
// `-v ./out.txt:/work/quillmap_output.txt` makes it: no rename can replace
// a mount point, so the file is rewritten in place, and the mounted file
// gets the report.
void bindMounted() {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("outside.txt", "quillmap_output.txt", nullptr, MS_BIND, nullptr) != 0)
        _exit(125);
}
// The same in a read-only folder, as a container's `--read-only` root: the
// folder bound onto itself, the report's mount with it, and made read-only.
void bindMountedInAReadOnlyFolder() {
    std::array<char, 4096> here{};
    if (getcwd(here.data(), here.size()) == nullptr)
        _exit(125);
    bindMounted();
    if (mount(here.data(), here.data(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        mount(nullptr, here.data(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0 ||
        chdir(here.data()) != 0)
        _exit(125);
}

TEST(Program, ABindMountedReportIsRewrittenInPlace) {
    if (crlf)
        GTEST_SKIP() << "Wine's server, started outside the program's mount namespace, does not "
                        "see the mount";
    const struct {
        const char* what;
        void (*prepare)();
    } cases[] = {{"in a folder that may be written", bindMounted},
                 {"in a read-only folder", bindMountedInAReadOnlyFolder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        writeFile(scratch.dir / "outside.txt", "old report\n");
        writeFile(scratch.report(), "");
        const Outcome outcome = run(scratch, "Quill\n", {.prepare = c.prepare});
        if (outcome.exited && outcome.status == 125 && outcome.console.empty())
            GTEST_SKIP() << "this test may not mount: it needs root with CAP_SYS_ADMIN";
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.console, asWritten(consoleWritten));
        EXPECT_EQ(readFile((scratch.dir / "outside.txt").c_str()), asWritten(reference("quill")));
        EXPECT_EQ(leftovers(scratch, {"outside.txt"}), std::vector<std::string>{});
    }
}
#endif

// Windows: a hidden report stays hidden. Wine keeps a file's DOS attributes
// in this extended attribute, as a hexadecimal number (hidden: 0x2).
TEST(Program, OnWindowsAHiddenReportStaysHidden) {
    if (!crlf)
        GTEST_SKIP() << "POSIX files have no hidden attribute";
    Scratch scratch;
    writeFile(scratch.report(), "old report\n");
    if (setxattr(scratch.report().c_str(), "user.DOSATTRIB", "0x2", 3, 0) != 0)
        GTEST_SKIP() << "this file system takes no user attributes";
    EXPECT_EQ(run(scratch, "Quill\n").status, 0);
    std::array<char, 32> value{};
    const ssize_t size =
        getxattr(scratch.report().c_str(), "user.DOSATTRIB", value.data(), value.size() - 1);
    ASSERT_GT(size, 0) << "the report has no DOS attributes";
    EXPECT_NE(std::strtoul(value.data(), nullptr, 16) & 0x2, 0U)
        << "the report is no longer hidden: " << value.data();
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill")));
}

// Windows: another program holds the report open. Sharing reading and
// writing, it cannot stop the report from being written, in place; sharing
// reading alone, it keeps the report as it was.
TEST(Program, OnWindowsAReportHeldOpenElsewhere) {
    if (holder.empty())
        GTEST_SKIP() << "needs the Windows holder program (--holder)";
    const struct {
        const char* sharing;
        int status;
        const char* line;
    } cases[] = {{"rw", 0, "\nPassword generation logged to 'quillmap_output.txt'\n"},
                 {"r", 1, couldNotOpen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("sharing ") + c.sharing);
        Scratch scratch;
        writeFile(scratch.report(), "old report\n");
        std::vector<std::string> hold(command.begin(), command.end() - 1);
        hold.insert(hold.end(), {holder, "quillmap_output.txt", c.sharing});
        Talk held = startTalk(scratch, hold, "holder");
        ASSERT_TRUE(awaitOutput(held, "held")) << "the holder could not open the report";
        const Outcome outcome = run(scratch, "Quill\n");
        const int holderStatus = endTalk(held);
        EXPECT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.console, asWritten(consoleStart + c.line + keyPrompt));
        EXPECT_EQ(readFile(scratch.report().c_str()),
                  c.status == 0 ? asWritten(reference("quill")) : "old report\n");
        EXPECT_EQ(leftovers(scratch, {"holder.in", "holder.out"}), std::vector<std::string>{});
    }
}

} // namespace
} // namespace quillmap

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int first = 1;
    if (first < argc && std::string(argv[first]) == "--crlf") {
        quillmap::crlf = true;
        ++first;
    }
    if (first + 1 < argc && std::string(argv[first]) == "--holder") {
        quillmap::holder = fs::absolute(argv[first + 1]).string();
        first += 2;
    }
    if (first >= argc) {
        std::fprintf(stderr,
                     "usage: %s [gtest options] [--crlf] [--holder HOLDER] PROGRAM [ARGS...]\n",
                     argv[0]);
        return 2;
    }
    // The runs change directory, so a program named by a relative path is
    // made absolute first; a bare name is looked up on PATH.
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool relativePath = arg.find('/') != std::string::npos && arg[0] != '/';
        quillmap::command.push_back(relativePath ? fs::absolute(arg).string() : arg);
    }
    return RUN_ALL_TESTS();
}
