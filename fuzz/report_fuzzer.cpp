// Feeds any byte string through the name read, the name codes and the report
// writer, and checks what must hold for every input: the name is what the C
// library's scanf("%8s") reads, the report has its exact shape with 15 level
// blocks numbered 1 to 15, each level's heading and rows where the report
// says they lie, and the cells that the arithmetic fixes hold.
#include "fixed-cells.h"
#include "nameread.h"
#include "report.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace quillmap;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

std::FILE* openInput(const std::uint8_t* data, std::size_t size) {
    // fmemopen wants a buffer of at least one byte; an empty input reads as
    // /dev/null does.
    std::FILE* in = size == 0 ? std::fopen("/dev/null", "rb")
                              : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    require(in != nullptr, "the input can be opened");
    return in;
}

// The name read, checked against the C library's own "%8s": the same name,
// and the same byte left next on the stream.
Name readFrom(const std::uint8_t* data, std::size_t size) {
    std::FILE* in = openInput(data, size);
    const Name name = readName(in);
    const int next = std::getc(in);
    std::fclose(in);

    std::FILE* scanned = openInput(data, size);
    Name byScanf{};
    static_cast<void>(std::fscanf(scanned, "%8s", byScanf.data()));
    require(name == byScanf, "the name read agrees with scanf's %8s");
    require(std::getc(scanned) == next, "the name read leaves the same input unread as %8s");
    std::fclose(scanned);
    return name;
}

// Consumes `expected` at `pos` in `text`.
bool take(const std::string& text, std::size_t& pos, const std::string& expected) {
    if (text.compare(pos, expected.size(), expected) != 0)
        return false;
    pos += expected.size();
    return true;
}

void checkLevel(const ReportText& text, const std::string& report, std::size_t& pos, int number) {
    const std::size_t n = static_cast<std::size_t>(number - 1);
    char heading[32];
    std::snprintf(heading, sizeof heading, "\n\nLevel %2d\n--------\n", number);
    require(text.headings[n].begin == pos + 2 && text.headings[n].end == pos + 10,
            "the heading where the report says it lies");
    require(take(report, pos, heading), "level blocks numbered 1 to 15 in order");
    require(text.rows[n].begin == pos, "the rows begin where the report says");
    std::string icons;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            require(take(report, pos, "["), "a grid row of bracketed cells");
            require(pos < report.size(), "a cell inside the report");
            const char icon = report[pos++];
            require(icon == ' ' || icon == 'A' || icon == 'W' || icon == 'H', "a known icon");
            icons += icon;
            require(take(report, pos, "]"), "a grid row of bracketed cells");
        }
        require(take(report, pos, "\n"), "four cells to a row");
    }
    require(text.rows[n].end == pos - 1, "the rows end where the report says");
    const char* fault =
        fixedCellFault(icons.c_str(), levelValues[static_cast<std::size_t>(number - 1)]);
    require(fault == nullptr, fault == nullptr ? "" : fault);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Name name = readFrom(data, size);
    const ReportText text = reportText(name2Codes(name), name.data());
    const std::string report(text.bytes.data(), text.size);
    std::size_t pos = 0;
    const std::string shown(name.data());
    require(take(report, pos,
                 std::string(banner) + "A = Axe, W = Holy Water, H = Heart\nName: " + shown),
            "banner, legend and the name up to its first zero byte");
    for (int number = 1; number <= 15; ++number)
        checkLevel(text, report, pos, number);
    require(take(report, pos, "\neof\n") && pos == report.size(), "the eof trailer ends it");
    return 0;
}
