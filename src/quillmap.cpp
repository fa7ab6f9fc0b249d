// quillmap: asks for a player name and writes the level passwords of all 15
// levels for it to quillmap_output.txt.
#include "keywait.h"
#include "password.h"
#include "report.h"

#include <cstdio>

namespace quillmap {

namespace {

// Reads one whitespace-delimited token of at most 8 bytes, the leading
// whitespace skipped; the rest of the input stays unread. A zero byte is
// read like any other byte. End of input before any byte gives "".
Name readName(std::FILE* in) {
    Name name{};
    // Its outcome needs no check: a read that takes nothing leaves the name
    // all zero bytes, which is the empty name.
    static_cast<void>(std::fscanf(in, "%8s", name.data()));
    return name;
}

} // namespace

} // namespace quillmap

int main() {
    using namespace quillmap;
    std::fputs(banner, stdout);
    std::fputs("Enter your name (8 letters or less): ", stdout);
    std::fflush(stdout);
    const Name nameCopy = readName(stdin);
    const bool written = writeReport(name2Codes(nameCopy), nameCopy.data());
    std::fputs("\nPress any key to continue...", stdout);
    std::fflush(stdout);
    waitForKey();
    return written ? 0 : 1;
}
