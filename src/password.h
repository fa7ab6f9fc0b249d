// The password engine: from a player name and a level value to the 16 icon
// letters of that level's 4x4 password grid. Pure functions, no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmap {

// A password grid: 4 rows of 4 cells.
constexpr std::size_t cellCount = 16;
// The name's positions: the game reads 8 bytes of it.
constexpr std::size_t nameLength = 8;

// The name as read: up to 8 bytes, then zero bytes up to the terminator.
using Name = std::array<char, nameLength + 1>;
// One name code (0..36) per name position 0..7.
using NameCodes = std::array<std::uint8_t, nameLength>;
// Level value, 0, the checksum sum's low byte and its second byte.
using Record = std::array<std::uint8_t, 4>;
// One value 0..3 per grid cell, row by row from the top left.
using Cells = std::array<std::uint8_t, cellCount>;
// One icon letter per cell (' ', 'A', 'W' or 'H'), then a zero byte.
using Icons = std::array<char, cellCount + 1>;

// The icon of each cell value 0..3: its letter and the name the legend
// gives it.
constexpr std::array<char, 4> iconLetters = {' ', 'A', 'W', 'H'};
constexpr std::array<const char*, 4> iconNames = {"blank", "Axe", "Holy Water", "Heart"};

// Where each cell's two bits come from: record byte, then bit pair
// (bits 2p and 2p+1), for cells 0..15.
constexpr std::array<std::uint8_t, 2 * cellCount> cellMap = {
    2, 3, 1, 0, 3, 2, 2, 1, // row 1
    3, 1, 0, 0, 1, 2, 3, 0, // row 2
    1, 1, 2, 0, 3, 3, 0, 2, // row 3
    0, 1, 2, 2, 0, 3, 1, 3, // row 4
};

// The value 0..3 that cell k shows of its record byte: the bit pair that
// cellMap gives it.
constexpr std::uint8_t byte2Cell(std::uint8_t byte, std::size_t k) {
    return static_cast<std::uint8_t>((byte >> (2 * cellMap[2 * k + 1])) & 3);
}

// Code of one typed byte: '1'..'9' give 2..10, letters of either case
// 11..36, every other byte (bytes 0x80..0xFF included) 0.
std::uint8_t char2Code(char c);

// Codes of name positions 0..7; the zero bytes after a short name give 0.
NameCodes name2Codes(const Name& name);

// The password record of one level value for the given name codes.
Record checksum(int level, const NameCodes& nameCodes);

// The record's 16 bit pairs placed into grid order through cellMap.
Cells record2Cells(const Record& record);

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

// Icon letters for the cell values, by iconLetters: 0 ' ', 1 'A', 2 'W',
// 3 'H'.
Icons id2Icon(const Cells& cells);

// The icon letters of level `index` (0 for level 1, up to 14) for the name
// codes.
Icons levelIcons(std::size_t index, const NameCodes& nameCodes);

} // namespace quillmap
