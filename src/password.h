// The password engine: from a player name and a level value to the 16 icon
// letters of that level's 4x4 password grid. Pure functions, no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmap {

// A password grid: 4 rows of 4 cells.
constexpr std::size_t cellCount = 16;

// The name as read: up to 8 bytes, then zero bytes up to the terminator.
using Name = std::array<char, 9>;
// One name code (0..36) per name position 0..7.
using NameCodes = std::array<std::uint8_t, 8>;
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

// Icon letters for the cell values, by iconLetters: 0 ' ', 1 'A', 2 'W',
// 3 'H'.
Icons id2Icon(const Cells& cells);

} // namespace quillmap
