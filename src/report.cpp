#include "report.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace quillmap {

namespace {

// Appends the text that snprintf makes of `format` and `args`.
template <typename... Args> void append(ReportText& text, const char* format, Args... args) {
    const std::size_t room = text.bytes.size() - text.size;
    const int n = std::snprintf(text.bytes.data() + text.size, room, format, args...);
    // The report's size is bounded for every name; reportSizeMax has room.
    if (n > 0)
        text.size += std::min(static_cast<std::size_t>(n), room - 1);
}

} // namespace

ReportText reportText(const NameCodes& nameCodes, const char* nameCopy) {
    ReportText text{};
    append(text, "%s", banner);
    append(text, "%c = %s, %c = %s, %c = %s\n", iconLetters[1], iconNames[1], iconLetters[2],
           iconNames[2], iconLetters[3], iconNames[3]);
    append(text, "Name: %.*s", static_cast<int>(nameLength), nameCopy);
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

} // namespace quillmap
