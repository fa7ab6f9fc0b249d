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

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

// A fresh directory for one run, removed afterwards.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "quillmap-test-XXXXXX").string();
        dir = mkdtemp(templ.data());
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fs::path report() const {
        return dir / "quillmap_output.txt";
    }
};

struct Outcome {
    bool exited = false; // false: ended by a signal, or killed after the time limit
    int status = -1;
    std::string console;
};

// Runs the program in `scratch` with `input` as standard input (or with
// standard input closed), in a session of its own, so that it has no
// controlling terminal.
enum class Input { given, closed };
Outcome runOnce(const Scratch& scratch, const std::string& input, Input how) {
    const fs::path in = scratch.dir / "stdin.bin";
    const fs::path out = scratch.dir / "console.bin";
    writeFile(in, input);
    const pid_t pid =
        spawnDetached(command, scratch.dir.c_str(), how == Input::closed ? nullptr : in.c_str(),
                      out.c_str(), "/dev/null");
    const int status = waitFor(pid, 30);
    Outcome outcome;
    fs::remove(in);
    outcome.console = readFile(out.c_str());
    fs::remove(out);
    outcome.exited = WIFEXITED(status);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The program always shows its banner first. About one Wine launch in a
// few thousand dies before the program starts, and shows nothing: such a
// launch is tried again. A retry must still match exactly, so it hides no
// fault of the program's.
Outcome run(const Scratch& scratch, const std::string& input, Input how = Input::given) {
    Outcome outcome = runOnce(scratch, input, how);
    for (int retry = 0; retry < 2 && outcome.console.empty(); ++retry)
        outcome = runOnce(scratch, input, how);
    return outcome;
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

TEST(Program, ClosedInputGivesTheEmptyName) {
    Scratch scratch;
    const Outcome outcome = run(scratch, "Quill\n", Input::closed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.console, asWritten(consoleWritten));
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("empty")));
}

TEST(Program, ReplacesAnEarlierReport) {
    Scratch scratch;
    writeFile(scratch.report(), std::string(10000, 'x'));
    const Outcome outcome = run(scratch, "Quill\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(readFile(scratch.report().c_str()), asWritten(reference("quill")));
}

TEST(Program, ReportThatCannotBeWritten) {
    const struct {
        const char* what;
        void (*prepare)(const fs::path& report);
        const char* line;
    } cases[] = {
        {"a directory in its place", [](const fs::path& report) { fs::create_directory(report); },
         "\nCouldn't open 'quillmap_output.txt' Aborting...\n"},
        {"a link to a full device",
         [](const fs::path& report) { fs::create_symlink("/dev/full", report); },
         "\nCouldn't write 'quillmap_output.txt' Aborting...\n"},
    };
    for (const auto& c : cases) {
        Scratch scratch;
        c.prepare(scratch.report());
        const fs::file_type found = fs::symlink_status(scratch.report()).type();
        const Outcome outcome = run(scratch, "Quill\n");
        EXPECT_TRUE(outcome.exited) << c.what;
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.console, asWritten(consoleStart + c.line + keyPrompt)) << c.what;
        EXPECT_EQ(fs::symlink_status(scratch.report()).type(), found) << c.what << " was replaced";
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
