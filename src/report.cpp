#include "report.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace quillmap {

namespace {

constexpr const char* reportPath = "quillmap_output.txt";

// Appends the text that snprintf makes of `format` and `args`.
template <typename... Args> void append(ReportText& text, const char* format, Args... args) {
    const std::size_t room = text.bytes.size() - text.size;
    const int n = std::snprintf(text.bytes.data() + text.size, room, format, args...);
    // The report's size is bounded for every name; reportSizeMax has room.
    if (n > 0)
        text.size += std::min(static_cast<std::size_t>(n), room - 1);
}

} // namespace

Icons levelIcons(std::size_t index, const NameCodes& nameCodes) {
    return id2Icon(record2Cells(checksum(levelValues[index], nameCodes)));
}

ReportText reportText(const NameCodes& nameCodes, const char* nameCopy) {
    ReportText text{};
    append(text, "%s", banner);
    append(text, "%c = %s, %c = %s, %c = %s\n", iconLetters[1], iconNames[1], iconLetters[2],
           iconNames[2], iconLetters[3], iconNames[3]);
    append(text, "Name: %.8s", nameCopy);
    for (std::size_t n = 0; n < levelValues.size(); ++n) {
        const Icons icons = levelIcons(n, nameCodes);
        append(text, "%s", "\n\n");
        text.headings[n].begin = text.size;
        append(text, "Level %2d", static_cast<int>(n + 1));
        text.headings[n].end = text.size;
        append(text, "%s", "\n--------\n");
        text.rows[n].begin = text.size;
        for (std::size_t r = 0; r < 4; ++r)
            append(text, "[%c][%c][%c][%c]\n", icons[4 * r], icons[4 * r + 1], icons[4 * r + 2],
                   icons[4 * r + 3]);
        text.rows[n].end = text.size - 1;
    }
    append(text, "%s", "\neof\n");
    return text;
}

bool writeReport(const NameCodes& nameCodes, const char* nameCopy) {
    std::FILE* out = std::fopen(reportPath, "w");
    if (out == nullptr) {
        std::printf("\nCouldn't open '%s' Aborting...\n", reportPath);
        return false;
    }
    // A write that fails (a full disk) shows in the write's count or, once
    // the buffer goes out, in the flush. The flush is checked on its own, as
    // not every C runtime reports it from the close (Wine's does not).
    const ReportText text = reportText(nameCodes, nameCopy);
    const bool written = std::fwrite(text.bytes.data(), 1, text.size, out) == text.size &&
                         std::fflush(out) == 0 && std::ferror(out) == 0;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::printf("\nCouldn't write '%s' Aborting...\n", reportPath);
        return false;
    }
    std::printf("\nPassword generation logged to '%s'\n", reportPath);
    return true;
}

} // namespace quillmap
