// quillmap: asks for a player name and writes the level passwords of all 15
// levels for it to quillmap_output.txt.
#include "keywait.h"
#include "nameread.h"
#include "password.h"
#include "report.h"

#include <cstdio>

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
