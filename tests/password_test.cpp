#include "fixed-cells.h"
#include "password.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillmap {
namespace {

Name nameOf(const char* text) {
    Name name{};
    std::strncpy(name.data(), text, 8);
    return name;
}

std::string iconsOf(int level, const char* text) {
    return id2Icon(record2Cells(checksum(level, name2Codes(nameOf(text))))).data();
}

TEST(Char2Code, ClassesAndTheirBounds) {
    const struct {
        char byte;
        int code;
    } cases[] = {
        {'0', 0},    {'1', 2},    {'9', 10}, {':', 0},    {'@', 0},    {'A', 11},
        {'Z', 36},   {'[', 0},    {'`', 0},  {'a', 11},   {'z', 36},   {'{', 0},
        {' ', 0},    {'.', 0},    {'\0', 0}, {'\x7f', 0}, {'\x80', 0}, {'\xc1', 0},
        {'\xe1', 0}, {'\xff', 0}, {'Q', 27}, {'q', 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(char2Code(c.byte), c.code) << "byte " << int(static_cast<unsigned char>(c.byte));
}

TEST(Char2Code, EveryByteGivesACodeInRangeAndNoneGivesOne) {
    for (int b = 0; b < 256; ++b) {
        const int code = char2Code(static_cast<char>(b));
        EXPECT_LE(code, 36) << b;
        EXPECT_NE(code, 1) << b;
    }
}

TEST(Name2Codes, ZeroBytesAfterAShortNameGiveZero) {
    const NameCodes codes = name2Codes(nameOf("a1"));
    EXPECT_EQ(codes, (NameCodes{11, 2, 0, 0, 0, 0, 0, 0}));
}

TEST(Checksum, RecordBytes) {
    const struct {
        int level;
        const char* name;
        Record record;
    } cases[] = {
        // 8 * 255 = 0x7f8
        {0, "", {0, 0, 0xf8, 0x07}},
        // 66 + 7 * 255 + (255 - 36) = 0x816
        {66, "Z", {0x42, 0, 0x16, 0x08}},
        // 8 * (255 - 36) = 0x6d8, the smallest sum
        {0, "zzzzzzzz", {0, 0, 0xd8, 0x06}},
        // 63 + 8 * 255 - (11 + 2 + 10 + 36) = 0x7fc
        {63, "a19Z", {0x3f, 0, 0xfc, 0x07}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checksum(c.level, name2Codes(nameOf(c.name))), c.record)
            << "level " << c.level << " name '" << c.name << "'";
}

TEST(Record2Cells, EachCellTakesItsOwnBitPair) {
    // The game's layout, cell by cell in row order: the record byte and the
    // bit pair that the cell shows.
    const struct {
        std::size_t byte;
        int pair;
    } layout[16] = {
        {2, 3}, {1, 0}, {3, 2}, {2, 1}, // row 1
        {3, 1}, {0, 0}, {1, 2}, {3, 0}, // row 2
        {1, 1}, {2, 0}, {3, 3}, {0, 2}, // row 3
        {0, 1}, {2, 2}, {0, 3}, {1, 3}, // row 4
    };
    // One bit pair set at a time must light exactly the cell that shows it.
    for (std::size_t k = 0; k < 16; ++k) {
        Record record{};
        record[layout[k].byte] = static_cast<std::uint8_t>(2u << (2 * layout[k].pair));
        Cells expected{};
        expected[k] = 2;
        EXPECT_EQ(record2Cells(record), expected) << "cell " << k;
    }
    // All four values at once, worked out by hand: bytes 1B E4 6C 93.
    EXPECT_EQ(record2Cells({0x1b, 0xe4, 0x6c, 0x93}),
              (Cells{1, 0, 1, 3, 0, 3, 2, 3, 1, 0, 2, 1, 2, 2, 0, 3}));
}

TEST(Id2Icon, LettersInGridOrderAndTerminated) {
    const Icons icons = id2Icon({0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1});
    EXPECT_STREQ(icons.data(), " AWHHWA     AAAA");
}

TEST(Grid, WorkedOutByHand) {
    // Empty name, level value 0: record 00 00 f8 07.
    EXPECT_EQ(iconsOf(0, ""), "H  W"
                              "A  H"
                              "    "
                              " H  ");
    // "Z", level value 66: record 42 00 16 08.
    EXPECT_EQ(iconsOf(66, "Z"), "   A"
                                "WW  "
                                " W  "
                                " AA ");
}

TEST(Grid, OnlyTheCodeSumCounts) {
    EXPECT_EQ(iconsOf(12, "quill"), iconsOf(12, "QUILL"));
    EXPECT_EQ(iconsOf(12, "AB"), iconsOf(12, "BA"));
    EXPECT_EQ(iconsOf(12, "AB"), iconsOf(12, "AB0.."));
    EXPECT_EQ(iconsOf(12, "A\xe9"), iconsOf(12, "A"));
    EXPECT_NE(iconsOf(12, "AB"), iconsOf(12, "AC"));
}

TEST(Grid, CellsFixedByTheArithmetic) {
    // Every level value, and every code sum 0..8*36 spread over the name.
    for (int level = 0; level <= 66; ++level) {
        for (int sum = 0; sum <= 8 * 36; ++sum) {
            NameCodes codes{};
            int rest = sum;
            for (auto& code : codes) {
                code = static_cast<std::uint8_t>(rest < 36 ? rest : 36);
                rest -= code;
            }
            const Icons g = id2Icon(record2Cells(checksum(level, codes)));
            const char* fault = fixedCellFault(g.data(), level);
            EXPECT_EQ(fault, nullptr) << "level " << level << " sum " << sum << ": " << fault;
        }
    }
}

TEST(LevelTable, FifteenRunsWithTheGamesLevelValues) {
    // The game's levels: how many entries each has, and its level value.
    const int counts[15] = {8, 4, 6, 6, 2, 9, 7, 4, 9, 5, 3, 1, 1, 1, 2};
    const int values[15] = {0, 8, 12, 18, 24, 26, 35, 42, 46, 55, 60, 63, 64, 65, 66};
    std::size_t i = 0;
    for (int level = 0; level < 15; ++level) {
        EXPECT_EQ(levelValues[static_cast<std::size_t>(level)], values[level]) << level + 1;
        for (int n = 0; n < counts[level]; ++n, ++i) {
            ASSERT_LT(i, levelTable.size());
            EXPECT_EQ(levelTable[i], values[level]) << "entry " << i;
        }
    }
    EXPECT_EQ(i, levelTable.size());
}

} // namespace
} // namespace quillmap
