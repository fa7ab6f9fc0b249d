/*
 * Builds the report front to back in a fixed buffer. Each piece goes through append, which
 * advances text.size, so a span is that size noted before and after its piece, and the order of
 * the calls is the layout.
 */
#include "report.h"

#include <cstddef>

namespace quillmap {

namespace {

// Appends bytes to the report, as many as it has room for. The report's
// size is bounded for every name; reportSizeMax has room.
void append(ReportText& text, char c) {
    if (text.size < text.bytes.size())
        text.bytes[text.size++] = c;
}

void append(ReportText& text, const char* s, std::size_t length) {
    // The length is tested before the byte, so a name that fills all 8 bytes with no zero byte is
    // not read past its end.
    for (std::size_t i = 0; i < length && s[i] != '\0'; ++i)
        append(text, s[i]);
}

void append(ReportText& text, const char* s) {
    // The cast gives the largest size_t, so in effect only the zero byte ends the copy.
    append(text, s, static_cast<std::size_t>(-1));
}

} // namespace

ReportText reportText(const NameCodes& nameCodes, const char* nameCopy) {
    ReportText text{};
    append(text, banner);
    // "A = Axe, W = Holy Water, H = Heart"
    for (std::size_t icon = 1; icon < iconLetters.size(); ++icon) {
        append(text, icon == 1 ? "" : ", ");
        append(text, iconLetters[icon]);
        append(text, " = ");
        append(text, iconNames[icon]);
    }
    append(text, '\n');
    text.nameLine.begin = text.size;
    append(text, "Name: ");
    append(text, nameCopy, nameLength);
    text.nameLine.end = text.size;
    for (std::size_t n = 0; n < levelValues.size(); ++n) {
        const Icons icons = levelIcons(n, nameCodes);
        append(text, "\n\n");
        // "Level %2d"
        const std::size_t number = n + 1;
        text.headings[n].begin = text.size;
        append(text, "Level ");
        // Level 7 gives " 7" and level 12 gives "12", so headings keep one width.
        append(text, number < 10 ? ' ' : static_cast<char>('0' + number / 10));
        append(text, static_cast<char>('0' + number % 10));
        text.headings[n].end = text.size;
        append(text, "\n--------\n");
        text.rows[n].begin = text.size;
        for (std::size_t cell = 0; cell < cellCount; ++cell) {
            append(text, '[');
            append(text, icons[cell]);
            append(text, ']');
            if (cell % 4 == 3)
                append(text, '\n');
        }
        // Cell 15 has just added a line end, which the span leaves out.
        text.rows[n].end = text.size - 1;
    }
    append(text, "\neof\n");
    return text;
}

} // namespace quillmap
