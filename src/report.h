// The report's text: the password grids of all 15 levels for one name, as
// bytes in memory. It writes no file: the console program puts the text in
// reportPath with the platform layer's replaceFile, the web page hands it
// to the browser.
#pragma once

#include "password.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmap {

// The name of the console program's report file, in the current directory:
// the one place it is written.
constexpr const char* reportPath = "quillmap_output.txt";

// The banner the console shows and the report begins with.
constexpr const char* banner = "Quillmarsh password generator\n"
                               "by: quillwright (quillmap@example.org)\n"
                               "\n";

// Room for the report of any name: about 1,200 bytes.
constexpr std::size_t reportSizeMax = 2048;

// Where a piece of a report lies in its bytes: from `begin` up to `end`.
struct TextSpan {
    std::size_t begin;
    std::size_t end;
};

// A report's bytes: the first `size` of `bytes`. The "Name:" line lies at
// `nameLine`, level n + 1's heading line at `headings[n]` and its four rows
// at `rows[n]`, each without its last line end.
struct ReportText {
    std::array<char, reportSizeMax> bytes;
    std::size_t size;
    TextSpan nameLine;
    std::array<TextSpan, levelValues.size()> headings;
    std::array<TextSpan, levelValues.size()> rows;
};

// The whole report text: banner, legend, "Name:" line with `nameCopy` up to
// its first zero byte (8 bytes at most), the 15 level blocks and the trailer.
ReportText reportText(const NameCodes& nameCodes, const char* nameCopy);

} // namespace quillmap
