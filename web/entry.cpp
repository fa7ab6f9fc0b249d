// The web page's way into the engine: the typed text in, the name as read,
// the 15 grids and the report's bytes out, by the console program's own name
// read and report writer. One call at a time; the results stay in place
// until the next call.
#include "check.h"
#include "nameread.h"
#include "report.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <emscripten/emscripten.h>

namespace {

using namespace quillmap;

Name name{};
NameCodes codes{};
std::array<char, levelValues.size() * cellCount> icons{};
ReportText report{};
std::array<std::uint32_t, 2 + 4 * levelValues.size()> reportSpans{};
Verdict verdict{};
// The grid's rows and columns.
constexpr int gridSide = 4;
static_assert(static_cast<std::size_t>(gridSide) * gridSide == cellCount);

// The name from `size` bytes of text, read as the console reads its input.
Name nameOf(const char* text, std::size_t size) {
    // fmemopen takes no empty buffer; an empty text ends before any byte.
    if (size == 0)
        return Name{};
    std::FILE* in = fmemopen(const_cast<char*>(text), size, "r");
    if (in == nullptr)
        return Name{};
    const Name read = readName(in);
    std::fclose(in);
    return read;
}

} // namespace

extern "C" {

// Reads the name from the `size` bytes of UTF-8 at `text` and makes its
// grids and report. Returns the report's size in bytes.
EMSCRIPTEN_KEEPALIVE long webUpdate(const char* text, std::size_t size) {
    name = nameOf(text, size);
    codes = name2Codes(name);
    for (std::size_t n = 0; n < levelValues.size(); ++n) {
        const Icons level = levelIcons(n, codes);
        std::copy(level.begin(), level.end() - 1, icons.begin() + static_cast<long>(n * cellCount));
    }
    report = reportText(codes, name.data());
    const auto place = [](std::size_t at, TextSpan span) {
        reportSpans[at] = static_cast<std::uint32_t>(span.begin);
        reportSpans[at + 1] = static_cast<std::uint32_t>(span.end);
    };
    place(0, report.nameLine);
    for (std::size_t n = 0; n < levelValues.size(); ++n) {
        place(2 + 4 * n, report.headings[n]);
        place(4 + 4 * n, report.rows[n]);
    }
    return static_cast<long>(report.size);
}

// The name as shown, as the report's "Name:" line has it: the name as read
// up to its first zero byte, 8 bytes at most; webShownNameLength bytes.
EMSCRIPTEN_KEEPALIVE const char* webShownName() {
    return name.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t webShownNameLength() {
    // The name's last byte is always the terminator.
    return static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin());
}

// The code of each byte of the name read, as the grids count it: 0 for a
// byte that counts for nothing; one per name position, 8 in all.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* webNameCodes() {
    return codes.data();
}

// The icon letters (webIconLetters) of the levels' grids, webCellCount per level
// in row order, level 1 first.
EMSCRIPTEN_KEEPALIVE const char* webIcons() {
    return icons.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t webLevelCount() {
    return levelValues.size();
}

EMSCRIPTEN_KEEPALIVE std::size_t webCellCount() {
    return cellCount;
}

// The icons, by cell value: webIconCount letters at webIconLetters, the
// letters the grids hold. The page names them in its own language.
EMSCRIPTEN_KEEPALIVE std::size_t webIconCount() {
    return iconLetters.size();
}

EMSCRIPTEN_KEEPALIVE const char* webIconLetters() {
    return iconLetters.data();
}

// The report's bytes, as many as webUpdate returned.
EMSCRIPTEN_KEEPALIVE const char* webReport() {
    return report.bytes.data();
}

// Where the "Name:" line and each level's heading line and its four rows lie
// in the report, as 32-bit offsets, a begin and an end each: the name line's,
// then per level, level 1 first, the heading's and the rows'; each end is
// before the last line end.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* webReportSpans() {
    return reportSpans.data();
}

// Checks the grid of 16 icon letters at `grid`, in row order (they end at a
// zero byte, if sooner; a missing letter is no icon letter), for the name read
// from the `typedSize` bytes of UTF-8 at `typed`. Returns the grid's level
// 1..15, or 0 when it is no password; the webCheck... calls below tell the
// rest of the verdict.
EMSCRIPTEN_KEEPALIVE int webCheck(const char* grid, const char* typed, std::size_t typedSize) {
    Icons letters{};
    for (std::size_t k = 0; k < cellCount && grid[k] != '\0'; ++k)
        letters[k] = grid[k];
    verdict = checkGrid(letters, nameOf(typed, typedSize));
    return verdict.level;
}

// Why the grid is no password, as check.h's Reason codes it: 0 for a
// password. Then the numbers the reason names: the row and the column 1..4
// of its cell (0 for none), and the level of a grid that no name gives (0
// for none).
EMSCRIPTEN_KEEPALIVE int webCheckReason() {
    return static_cast<int>(verdict.reason);
}

EMSCRIPTEN_KEEPALIVE int webCheckRow() {
    return verdict.cell < 0 ? 0 : verdict.cell / gridSide + 1;
}

EMSCRIPTEN_KEEPALIVE int webCheckColumn() {
    return verdict.cell < 0 ? 0 : verdict.cell % gridSide + 1;
}

EMSCRIPTEN_KEEPALIVE int webCheckReasonLevel() {
    return verdict.reasonLevel;
}

// The cell 0..15 (row by row) that the reason names, or -1.
EMSCRIPTEN_KEEPALIVE int webCheckCell() {
    return verdict.cell;
}

// The cells that the reason names, bit k for cell k (row by row): one, or
// the four of a grid that is no level's.
EMSCRIPTEN_KEEPALIVE int webCheckCells() {
    return reasonCells(verdict);
}

// A shortest name whose password the grid is, zero-terminated: capital
// letters, one digit for the code sums 2..10, "" for the empty name and for
// no password.
EMSCRIPTEN_KEEPALIVE const char* webCheckName() {
    return verdict.name.data();
}

// 1 when the grid is the typed name's own password, else 0.
EMSCRIPTEN_KEEPALIVE int webCheckYours() {
    return verdict.yours ? 1 : 0;
}

} // extern "C"
