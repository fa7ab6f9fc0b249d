// The password check: the engine's arithmetic run backwards, from a grid of
// icon letters to the level whose password it is and to a name that gives
// it, or to the first reason why the grid is no password at all.
//
// The grid holds all 32 bits of the record: the level value, a zero byte and
// the checksum sum, whose name part is 8 * 255 minus the sum of the name's
// codes. So a grid is one level's password for every name with one code sum,
// or it is no password.
#pragma once

#include "password.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillmap {

// The code sums that names reach: 0 (the empty name) and 2..288, up to 8
// letters of code 36. No byte gives code 1, so no name gives the sum 1.
constexpr int codeSumMax = static_cast<int>(nameLength) * 36;
constexpr bool reachableCodeSum(int codeSum) {
    return codeSum >= 0 && codeSum != 1 && codeSum <= codeSumMax;
}

// What the empty name's 8 codes add to the checksum's sum, 255 each; a name
// adds this less its code sum.
constexpr int emptyNameTerms = static_cast<int>(nameLength) * 255;

// The cell value that icons2Cells gives a letter that is no icon letter.
constexpr std::uint8_t notAnIcon = 4;

// The cell values that each cell shows in some password, bit v for value v,
// row by row. A cell shows a bit pair of one record byte, so it shows the
// values of that pair over every value the byte takes: byte 0 the level
// values, byte 1 only 0, bytes 2 and 3 those of the sum for every level value
// and every code sum that a name reaches.
constexpr std::array<std::uint8_t, cellCount> cellIcons = [] {
    std::array<std::array<bool, 256>, 4> byteTakes{};
    byteTakes[1][0] = true;
    for (const std::uint8_t levelValue : levelValues) {
        byteTakes[0][levelValue] = true;
        for (int codeSum = 0; codeSum <= codeSumMax; ++codeSum) {
            if (!reachableCodeSum(codeSum))
                continue;
            const int sum = levelValue + emptyNameTerms - codeSum;
            byteTakes[2][static_cast<std::size_t>(sum & 0xFF)] = true;
            byteTakes[3][static_cast<std::size_t>((sum >> 8) & 0xFF)] = true;
        }
    }
    std::array<std::uint8_t, cellCount> shown{};
    for (std::size_t k = 0; k < cellCount; ++k)
        for (std::size_t byte = 0; byte < 256; ++byte)
            if (byteTakes[cellMap[2 * k]][byte])
                shown[k] = static_cast<std::uint8_t>(
                    shown[k] | 1U << byte2Cell(static_cast<std::uint8_t>(byte), k));
    return shown;
}();

// Why a grid is no password: the first rule it breaks, checked in this
// order (R and C the row and column 1..4 of the verdict's cell, N its
// level 1..15):
// 1. notAnIconLetter: the first letter, in row order, that is none of ' ',
//    'A', 'W', 'H' (row R, column C is not blank, A, W or H).
// 2. The first cell, in row order, that shows an icon it never shows:
//    alwaysBlank for the six cells that are blank in every password,
//    otherwise neverBlank, neverAxe, neverHolyWater or neverHeart.
// 3. noLevel: the record's byte 0, which row 2 column 2, row 3 column 4 and
//    row 4 columns 1 and 3 show, is no level's value.
// 4. noName: the code sum that the grid needs for level N is 1, below 0 or
//    above 288.
// The values are the page's codes for them, and stay as they are.
enum class Reason : std::uint8_t {
    none = 0,
    notAnIconLetter = 1,
    alwaysBlank = 2,
    neverBlank = 3,
    neverAxe = 4,
    neverHolyWater = 5,
    neverHeart = 6,
    noLevel = 7,
    noName = 8,
};

// What a grid is. For a password: its level and a shortest name that gives
// it. For no password: the reason, with the cell or the level it names.
struct Verdict {
    int level;       // 1..15, or 0 when the grid is no password
    int cell;        // the cell 0..15 that the reason names, or -1
    Reason reason;   // why the grid is no password; none when it is one
    int reasonLevel; // the level that noName names, else 0
    Name name;       // a shortest name that gives the grid; "" when none does
    bool yours;      // the grid is the typed name's password
};

// The cell value of each of the 16 icon letters: ' ' 0, 'A' 1, 'W' 2,
// 'H' 3, and notAnIcon for any other byte. The terminator is not read.
Cells icons2Cells(const Icons& icons);

// The record whose bit pairs the cells show, through cellMap: for cell
// values 0..3 the one record that record2Cells turns into these cells.
Record cells2Record(const Cells& cells);

// A shortest name whose codes add up to `codeSum`: "" for 0, one digit
// '1'..'9' for 2..10, and for 11..288 n = ceil(codeSum / 36) letters, each
// at least 'A' (11), the rest above 11 * n handed out from the first letter
// on, up to 'Z' (36) each: "Z...Z", at most one letter between, "A...A".
// Any other sum (1, below 0, above 288) gives "".
Name codeSum2Name(int codeSum);

// The verdict on a record (rules 2 to 4 above): its level and a name, or
// the first rule it breaks. `yours` is false.
Verdict record2Verdict(const Record& record);

// The cells that a verdict's reason names, bit k for cell k: its one cell,
// or for noLevel the four that show the record's byte 0; none for a
// password or for noName.
std::uint16_t reasonCells(const Verdict& verdict);

// The verdict on a grid of 16 icon letters in row order (rules 1 to 4),
// and whether it is the password of its level for the name as `typed`
// (the name read, zero bytes after a shorter one): the same 16 letters
// that the engine makes for that name.
Verdict checkGrid(const Icons& icons, const Name& typed);

} // namespace quillmap
