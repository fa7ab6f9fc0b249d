#include "nameread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillmap {
namespace {

using namespace std::string_literals;

// A stream that reads `bytes`.
std::FILE* streamOf(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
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
