#include "report.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace quillmap {

namespace {

constexpr const char* reportPath = "quillmap_output.txt";

constexpr std::size_t levelCount = levelValues.size();

// After the name, the report has a fixed layout: per level a heading
// ("\n\nLevel %2d\n--------\n") and four rows of "[%c][%c][%c][%c]\n", then
// the trailer. It is laid out once, at compile time, with the icons left
// blank; a run copies it and puts in the 240 icons, which costs a small
// fraction of formatting the report piece by piece.
constexpr std::string_view heading = "\n\nLevel NN\n--------\n";
constexpr std::size_t rowSize = 13; // "[%c][%c][%c][%c]\n"
constexpr std::size_t blockSize = heading.size() + 4 * rowSize;
constexpr std::string_view trailer = "\neof\n";
constexpr std::size_t blocksSize = levelCount * blockSize + trailer.size();
using LevelBlocks = std::array<char, blocksSize>;

// Where icon k of a level's grid sits in its block.
constexpr std::size_t iconOffset(std::size_t k) {
    return heading.size() + k / 4 * rowSize + k % 4 * 3 + 1;
}

constexpr LevelBlocks layOutLevelBlocks() {
    LevelBlocks text{};
    for (std::size_t n = 0; n < levelCount; ++n) {
        char* block = text.data() + n * blockSize;
        std::copy(heading.begin(), heading.end(), block);
        const std::size_t number = n + 1;
        block[8] = number < 10 ? ' ' : static_cast<char>('0' + number / 10);
        block[9] = static_cast<char>('0' + number % 10);
        for (std::size_t k = 0; k < 16; ++k) {
            block[iconOffset(k) - 1] = '[';
            block[iconOffset(k)] = ' ';
            block[iconOffset(k) + 1] = ']';
            if (k % 4 == 3)
                block[iconOffset(k) + 2] = '\n';
        }
    }
    std::copy(trailer.begin(), trailer.end(), text.data() + levelCount * blockSize);
    return text;
}
constexpr LevelBlocks levelBlocks = layOutLevelBlocks();

constexpr std::string_view bannerText = banner;
constexpr std::string_view legend = "A = Axe, W = Holy Water, H = Heart\n";
constexpr std::string_view nameLabel = "Name: ";
constexpr std::size_t reportCapacity =
    bannerText.size() + legend.size() + nameLabel.size() + 8 + blocksSize;

static_assert(reportCapacity <= reportSizeMax);

} // namespace

Icons levelIcons(std::size_t index, const NameCodes& nameCodes) {
    return id2Icon(record2Cells(checksum(levelValues[index], nameCodes)));
}

bool writeReportText(std::FILE* out, const NameCodes& nameCodes, const char* nameCopy) {
    std::array<char, reportCapacity> text;
    char* end = std::copy(bannerText.begin(), bannerText.end(), text.data());
    end = std::copy(legend.begin(), legend.end(), end);
    end = std::copy(nameLabel.begin(), nameLabel.end(), end);
    end = std::copy(nameCopy, std::find(nameCopy, nameCopy + 8, '\0'), end);
    char* const blocks = end;
    end = std::copy(levelBlocks.begin(), levelBlocks.end(), end);

    for (std::size_t n = 0; n < levelCount; ++n) {
        const Icons icons = levelIcons(n, nameCodes);
        for (std::size_t k = 0; k < 16; ++k)
            blocks[n * blockSize + iconOffset(k)] = icons[k];
    }
    const auto size = static_cast<std::size_t>(end - text.data());
    return std::fwrite(text.data(), 1, size, out) == size;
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
    const bool written =
        writeReportText(out, nameCodes, nameCopy) && std::fflush(out) == 0 && std::ferror(out) == 0;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::printf("\nCouldn't write '%s' Aborting...\n", reportPath);
        return false;
    }
    std::printf("\nPassword generation logged to '%s'\n", reportPath);
    return true;
}

} // namespace quillmap
