#include "nameread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillmap {
namespace {

using namespace std::string_literals;

// A stream that reads `bytes`, from a pipe: a file would need a folder
// that the test may write, and tmpfile()'s is the drive's root on Windows.
std::FILE* streamOf(const std::string& bytes) {
    int ends[2] = {-1, -1};
#ifdef _WIN32
    if (_pipe(ends, 4096, _O_BINARY) != 0)
        return nullptr;
    const bool written = _write(ends[1], bytes.data(), static_cast<unsigned>(bytes.size())) ==
                         static_cast<int>(bytes.size());
    _close(ends[1]);
    std::FILE* f = written ? _fdopen(ends[0], "rb") : nullptr;
    if (f == nullptr)
        _close(ends[0]);
#else
    if (pipe(ends) != 0)
        return nullptr;
    const bool written =
        write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(ends[1]);
    std::FILE* f = written ? fdopen(ends[0], "rb") : nullptr;
    if (f == nullptr)
        close(ends[0]);
#endif
    return f;
}

Name nameOf(const std::string& text) {
    Name name{};
    text.copy(name.data(), nameLength);
    return name;
}

TEST(ReadName, TakesTheFirstWordCutToEightBytesAndLeavesTheRestUnread) {
    const struct {
        std::string input;
        std::string name;
        int next; // the byte that the next read gets
    } cases[] = {
        {"Quill\n", "Quill", '\n'},
        {"Quill rest of line\n", "Quill", ' '},
        {"Quill", "Quill", EOF},
        {"Quill\r\n", "Quill", '\r'},
        {"  \t\r\n\n\v\f  Quill\n", "Quill", '\n'},
        {"Belmonts\n", "Belmonts", '\n'},
        {"Belmontsxy\n", "Belmonts", 'x'},
        {"ab\0cd\n"s, "ab\0cd"s, '\n'},
        {"\xe9t\xe9 x", "\xe9t\xe9", ' '},
        {"", "", EOF},
        {" \r\n\n\t", "", EOF},
    };
    for (const auto& c : cases) {
        std::FILE* in = streamOf(c.input);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(readName(in), nameOf(c.name)) << "input '" << c.input << "'";
        EXPECT_FALSE(nameReadFailed(in)) << "input '" << c.input << "'";
        EXPECT_EQ(std::getc(in), c.next) << "input '" << c.input << "'";
        std::fclose(in);
    }
}

TEST(ReadName, AClosedInputIsNoInputAtAll) {
    std::FILE* in = streamOf("Quill\n");
    ASSERT_NE(in, nullptr);
    // The stream's descriptor closed under it, as a program started with
    // standard input closed finds it.
#ifdef _WIN32
    _close(_fileno(in));
#else
    close(fileno(in));
#endif
    EXPECT_EQ(readName(in), Name{});
    EXPECT_FALSE(nameReadFailed(in));
    std::fclose(in);
}

#ifndef _WIN32
TEST(ReadName, AReadErrorIsNoEmptyName) {
    // A folder opens, but reading it fails (EISDIR).
    const int fd = open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    std::FILE* in = fdopen(fd, "r");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readName(in), Name{});
    EXPECT_TRUE(nameReadFailed(in));
    std::fclose(in);
}
#endif

} // namespace
} // namespace quillmap
