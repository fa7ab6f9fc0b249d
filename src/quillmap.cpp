// quillmap: asks for a player name and writes the level passwords of all 15
// levels for it to quillmap_output.txt.
#include "nameread.h"
#include "password.h"
#include "platform.h"
#include "report.h"

#include <cstdio>

namespace {

using namespace quillmap;

// Reads the name, writes the report and says how that went; the exit status.
int run() {
    std::fputs(banner, stdout);
    std::fputs("Enter your name (8 letters or less): ", stdout);
    std::fflush(stdout);
    const Name nameCopy = readName(stdin, awaitInput);
    // A name that could not be read is not the empty name: the report it
    // would give replaces no one's.
    if (nameReadFailed(stdin)) {
        std::fputs("\nCouldn't read the name Aborting...\n", stderr);
        return 1;
    }
    const ReportText report = reportText(name2Codes(nameCopy), nameCopy.data());
    switch (replaceFile(reportPath, report.bytes.data(), report.size)) {
    case Replaced::renamed:
    case Replaced::inPlace:
        std::printf("\nPassword generation logged to '%s'\n", reportPath);
        return 0;
    case Replaced::refused:
        std::printf("\nCouldn't open '%s' Aborting...\n", reportPath);
        return 1;
    case Replaced::failed:
        break;
    }
    std::printf("\nCouldn't write '%s' Aborting...\n", reportPath);
    return 1;
}

} // namespace

int main() {
    const int status = run();
    std::fputs("\nPress any key to continue...", stdout);
    std::fflush(stdout);
    waitForKey();
    return status;
}
