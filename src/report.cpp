#include "report.h"

#include <cstddef>

namespace quillmap {

namespace {

constexpr const char* reportPath = "quillmap_output.txt";

void writeLevel(std::FILE* out, int levelNumber, int levelValue, const NameCodes& nameCodes) {
    const Icons icons = id2Icon(record2Cells(checksum(levelValue, nameCodes)));
    std::fprintf(out, "\n\nLevel %2d\n--------\n", levelNumber);
    for (std::size_t r = 0; r < 4; ++r)
        std::fprintf(out, "[%c][%c][%c][%c]\n", icons[4 * r], icons[4 * r + 1], icons[4 * r + 2],
                     icons[4 * r + 3]);
}

} // namespace

void writeReportText(std::FILE* out, const NameCodes& nameCodes, const char* nameCopy) {
    std::fputs(banner, out);
    std::fputs("A = Axe, W = Holy Water, H = Heart\n", out);
    std::fprintf(out, "Name: %s", nameCopy);
    int previous = 255;
    int levelNumber = 0;
    for (const std::uint8_t value : levelTable) {
        if (value != previous)
            writeLevel(out, ++levelNumber, value, nameCodes);
        previous = value;
    }
    std::fputs("\neof\n", out);
}

bool writeReport(const NameCodes& nameCodes, const char* nameCopy) {
    std::FILE* out = std::fopen(reportPath, "w");
    if (out == nullptr) {
        std::printf("\nCouldn't open '%s' Aborting...\n", reportPath);
        return false;
    }
    writeReportText(out, nameCodes, nameCopy);
    // A write that failed (a full disk) shows in the stream's error flag or,
    // once the buffer is flushed, in the close.
    const bool written = std::ferror(out) == 0;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::printf("\nCouldn't write '%s' Aborting...\n", reportPath);
        return false;
    }
    std::printf("\nPassword generation logged to '%s'\n", reportPath);
    return true;
}

} // namespace quillmap
