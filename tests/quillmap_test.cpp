// Runs the built program as a user's script would: piped input, no terminal,
// in a scratch directory. The command to run comes from the command line,
// so that the same cases serve any build of the program:
//   quillmap_test [gtest options] [--crlf] PROGRAM [ARGS...]
// --crlf: the program's text streams end lines in CR LF (Windows).
// The reports expected are the reference files in tests/data, each made once
// and checked by hand against the password arithmetic.
#include "spawn-posix.h"
#include "testing.h"
#include "waitfor-posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#endif

namespace fs = std::filesystem;

namespace quillmap {
namespace {

std::vector<std::string> command;
bool crlf = false;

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

// Runs the program in `scratch` with `input` as standard input, in a session
// of its own, so that it has no controlling terminal.
Outcome runOnce(const Scratch& scratch, const std::string& input, const Start& start) {
    const fs::path in = scratch.dir / "stdin.bin";
    const fs::path out = start.outputToReport ? scratch.report() : scratch.dir / "console.bin";
    const fs::path err = scratch.dir / "stderr.bin";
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

// The new files that runs left beside the report.
std::vector<std::string> leftovers(const Scratch& scratch) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(scratch.dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quillmap_output.txt.", 0) == 0)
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

// A link in the report's place is never written through. Linux refuses it;
// Wine shows a link as the file it names, and the rename then replaces the
// link itself.
TEST(Program, ALinkedFileIsNeverWrittenThrough) {
    Scratch scratch;
    const fs::path linked = scratch.dir / "linked.txt";
    writeFile(linked, "linked\n");
    fs::create_symlink("linked.txt", scratch.report());
    const Outcome outcome = run(scratch, "Quill\n");
    EXPECT_EQ(readFile(linked.c_str()), "linked\n");
    EXPECT_EQ(leftovers(scratch), std::vector<std::string>{});
    if (crlf) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(found(scratch.report()).bytes, asWritten(reference("quill")));
    } else {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.console, consoleStart + couldNotOpen + keyPrompt);
        EXPECT_EQ(fs::symlink_status(scratch.report()).type(), fs::file_type::symlink);
    }
}

// `quillmap > quillmap_output.txt`: the console's text goes to the file that
// was there, and the name gets the whole report.
TEST(Program, OutputRedirectedToTheReportLeavesTheReport) {
    Scratch scratch;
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
    for (const auto& c : cases) {
        if (crlf)
            GTEST_SKIP() << "under Wine a folder as standard input fails as a closed one does "
                            "(EINVAL), and a Windows console has no background jobs";
        Scratch scratch;
        writeFile(scratch.report(), "old report\n");
        const Outcome outcome = run(scratch, "Quill\n", c.start);
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.console, asWritten(consoleStart + keyPrompt)) << c.what;
        EXPECT_EQ(outcome.errors, asWritten("\nCouldn't read the name Aborting...\n")) << c.what;
        EXPECT_EQ(readFile(scratch.report().c_str()), "old report\n") << c.what;
    }
}

// Runs at once in one folder, with names of different lengths: each says
// what became of its report, the last rename wins, and the file is always
// one whole report.
TEST(Program, RunsAtOnceLeaveOneWholeReport) {
    Scratch scratch;
    const struct {
        const char* input;
        const char* reference;
    } names[] = {
        {"Quill\n", "quill"}, {"Belmontsxy\n", "belmonts"}, {"\n", "empty"}, {"a19Z\n", "digits"}};
    constexpr int runs = 24;
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i) {
        const fs::path in = scratch.dir / ("in-" + std::to_string(i));
        writeFile(in, names[i % 4].input);
        const fs::path out = scratch.dir / ("out-" + std::to_string(i));
        pids.push_back(
            spawnDetached(command, scratch.dir.c_str(), in.c_str(), out.c_str(), "/dev/null"));
    }
    const std::string failed = asWritten(consoleStart + couldNotWrite + keyPrompt);
    int succeeded = 0;
    for (int i = 0; i < runs; ++i) {
        const int status = waitFor(pids[static_cast<std::size_t>(i)], 120);
        const std::string console = readFile((scratch.dir / ("out-" + std::to_string(i))).c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && console == asWritten(consoleWritten))
            ++succeeded;
        else
            EXPECT_EQ(console, failed) << "run " << i << " neither succeeded nor said it failed";
    }
    EXPECT_GT(succeeded, 0);
    const std::string report = readFile(scratch.report().c_str());
    bool whole = false;
    for (const auto& name : names)
        whole = whole || report == asWritten(reference(name.reference));
    EXPECT_TRUE(whole) << "the report is no one run's:\n" << report;
    EXPECT_EQ(leftovers(scratch), std::vector<std::string>{});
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
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [gtest options] [--crlf] PROGRAM [ARGS...]\n", argv[0]);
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
