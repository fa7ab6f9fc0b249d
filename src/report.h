// The report: the password grids of all 15 levels for one name, written to
// quillmap_output.txt in the current directory.
#pragma once

#include "password.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmap {

// The banner the console shows and the report begins with.
constexpr const char* banner = "Quillmarsh password generator\n"
                               "by: quillwright (quillmap@example.org)\n"
                               "\n";

// The game's level entries in order. Each holds the index of the first entry
// of its run; a run is one level and its value is the level value.
constexpr std::array<std::uint8_t, 68> levelTable = {
    0,  0,  0,  0,  0,  0,  0,  0,      // level 1
    8,  8,  8,  8,                      // level 2
    12, 12, 12, 12, 12, 12,             // level 3
    18, 18, 18, 18, 18, 18,             // level 4
    24, 24,                             // level 5
    26, 26, 26, 26, 26, 26, 26, 26, 26, // level 6
    35, 35, 35, 35, 35, 35, 35,         // level 7
    42, 42, 42, 42,                     // level 8
    46, 46, 46, 46, 46, 46, 46, 46, 46, // level 9
    55, 55, 55, 55, 55,                 // level 10
    60, 60, 60,                         // level 11
    63,                                 // level 12
    64,                                 // level 13
    65,                                 // level 14
    66, 66,                             // level 15
};

// The value of each run of levelTable, in order: the level values of levels
// 1 to 15, as the walk over the table meets them. A table with more runs
// does not compile; the tests check that it has no fewer.
constexpr std::array<std::uint8_t, 15> levelValues = [] {
    std::array<std::uint8_t, 15> values{};
    std::size_t runs = 0;
    int previous = 255;
    for (const std::uint8_t value : levelTable) {
        if (value != previous)
            values[runs++] = value;
        previous = value;
    }
    return values;
}();

// The icon letters of level `index` (0 for level 1, up to 14) for the name
// codes.
Icons levelIcons(std::size_t index, const NameCodes& nameCodes);

// Room for the report of any name: about 1,200 bytes.
constexpr std::size_t reportSizeMax = 2048;

// Where a piece of a report lies in its bytes: from `begin` up to `end`.
struct TextSpan {
    std::size_t begin;
    std::size_t end;
};

// A report's bytes: the first `size` of `bytes`. Level n + 1's heading line
// lies at `headings[n]` and its four rows at `rows[n]`, each without its
// last line end.
struct ReportText {
    std::array<char, reportSizeMax> bytes;
    std::size_t size;
    std::array<TextSpan, levelValues.size()> headings;
    std::array<TextSpan, levelValues.size()> rows;
};

// The whole report text: banner, legend, "Name:" line with `nameCopy` up to
// its first zero byte (8 bytes at most), the 15 level blocks and the trailer.
ReportText reportText(const NameCodes& nameCodes, const char* nameCopy);

// Writes quillmap_output.txt (replacing it) and prints the one-line result on
// standard output. Returns true only if the file was opened and every write
// and the close succeeded.
bool writeReport(const NameCodes& nameCodes, const char* nameCopy);

} // namespace quillmap
