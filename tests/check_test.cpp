#include "check.h"
#include "password.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quillmap {
namespace {

// 16 letters in row order; they may hold zero bytes.
Icons gridOf(const char* letters) {
    Icons icons{};
    std::memcpy(icons.data(), letters, cellCount);
    return icons;
}

Name nameOf(const char* text) {
    Name name{};
    std::strncpy(name.data(), text, 8);
    return name;
}

int codeSumOf(const Name& name) {
    int sum = 0;
    for (std::size_t i = 0; i < 8; ++i)
        sum += char2Code(name[i]);
    return sum;
}

// Name codes that add up to `sum`, laid out otherwise than codeSum2Name
// does: as many 36s as fit, but never leaving a remainder of 1. Codes 1 and
// 37 are no character's, but the arithmetic takes them; they make the grids
// of the sums 1 and 289.
NameCodes codesOf(int sum) {
    NameCodes codes{};
    int rest = sum;
    for (auto& code : codes) {
        int c = rest < 36 ? rest : 36;
        if (rest - c == 1)
            c -= 2;
        code = static_cast<std::uint8_t>(c);
        rest -= c;
    }
    if (rest != 0)
        codes[7] = static_cast<std::uint8_t>(codes[7] + rest);
    return codes;
}

TEST(Icons2Cells, LettersAndOtherBytes) {
    EXPECT_EQ(icons2Cells(gridOf(" AWH"
                                 "HWA "
                                 "aw.h"
                                 "\0 0\x83")),
              (Cells{0, 1, 2, 3, 3, 2, 1, 0, 4, 4, 4, 4, 4, 0, 4, 4}));
}

TEST(Cells2Record, UndoesRecord2Cells) {
    // Worked out by hand: the cells of bytes 1B E4 6C 93.
    EXPECT_EQ(cells2Record({1, 0, 1, 3, 0, 3, 2, 3, 1, 0, 2, 1, 2, 2, 0, 3}),
              (Record{0x1b, 0xe4, 0x6c, 0x93}));
    // Each cell alone, at each value, lands in its own bit pair and back.
    for (std::size_t k = 0; k < cellCount; ++k) {
        for (std::uint8_t v = 1; v < 4; ++v) {
            Cells cells{};
            cells[k] = v;
            EXPECT_EQ(record2Cells(cells2Record(cells)), cells) << "cell " << k << " value " << +v;
        }
    }
    for (const Record r : {Record{0x42, 0, 0x16, 0x08}, Record{0xff, 0xff, 0xff, 0xff},
                           Record{0x01, 0x80, 0x20, 0x04}})
        EXPECT_EQ(cells2Record(record2Cells(r)), r);
}

TEST(CodeSum2Name, WrittenOut) {
    const struct {
        int sum;
        const char* name;
    } cases[] = {
        {0, ""},
        {2, "1"},
        {3, "2"},
        {10, "9"},
        {11, "A"},
        {27, "Q"},
        {36, "Z"},
        {37, "PA"},
        {47, "ZA"},
        {48, "ZB"},
        {72, "ZZ"},
        {73, "ZPA"},
        {121, "ZZZC"},
        {253, "ZZZZZZPA"},
        {287, "ZZZZZZZY"},
        {288, "ZZZZZZZZ"},
        // No name reaches these.
        {1, ""},
        {-1, ""},
        {289, ""},
        {2040, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(codeSum2Name(c.sum).data(), c.name) << "sum " << c.sum;
}

TEST(CodeSum2Name, EveryReachableSumShortestAndLettersWhereTheyServe) {
    for (int sum = 0; sum <= 288; ++sum) {
        if (sum == 1)
            continue;
        const Name name = codeSum2Name(sum);
        const std::size_t length = std::strlen(name.data());
        // The fewest characters: none for 0, then one per 36 begun.
        const std::size_t fewest = sum == 0 ? 0 : static_cast<std::size_t>((sum + 35) / 36);
        EXPECT_EQ(length, fewest) << "sum " << sum;
        EXPECT_LE(length, 8U) << "sum " << sum;
        EXPECT_EQ(codeSumOf(name), sum) << "sum " << sum << " name " << name.data();
        for (std::size_t i = 0; i < length; ++i) {
            const char c = name[i];
            if (sum <= 10)
                EXPECT_TRUE(c >= '1' && c <= '9') << "sum " << sum << " name " << name.data();
            else
                EXPECT_TRUE(c >= 'A' && c <= 'Z') << "sum " << sum << " name " << name.data();
        }
        for (std::size_t i = length; i < name.size(); ++i)
            EXPECT_EQ(name[i], '\0') << "sum " << sum;
    }
}

TEST(CodeSums, NamesReachZeroAndTwoTo288AndNothingElse) {
    // Every sum of 8 codes that some bytes give, built up position by
    // position over all 256 bytes.
    std::array<bool, 8 * 255 + 1> reached{};
    reached[0] = true;
    for (int position = 0; position < 8; ++position) {
        std::array<bool, 8 * 255 + 1> next{};
        for (std::size_t s = 0; s < reached.size(); ++s) {
            if (!reached[s])
                continue;
            for (int b = 0; b < 256; ++b)
                next[s + char2Code(static_cast<char>(b))] = true;
        }
        reached = next;
    }
    for (std::size_t s = 0; s < reached.size(); ++s)
        EXPECT_EQ(reached[s], s != 1 && s <= 288) << "sum " << s;
}

TEST(CellIcons, JustTheIconsThatPasswordsShow) {
    std::array<std::uint8_t, cellCount> shown{};
    for (const std::uint8_t levelValue : levelValues) {
        for (int sum = 0; sum <= 288; ++sum) {
            if (sum == 1)
                continue;
            const Cells cells = record2Cells(checksum(levelValue, codesOf(sum)));
            for (std::size_t k = 0; k < cellCount; ++k)
                shown[k] = static_cast<std::uint8_t>(shown[k] | 1U << cells[k]);
        }
    }
    EXPECT_EQ(shown, cellIcons);
}

TEST(CheckGrid, EveryLevelAndEveryReachableSumThereAndBack) {
    for (std::size_t i = 0; i < levelValues.size(); ++i) {
        const int level = static_cast<int>(i) + 1;
        for (int sum = 0; sum <= 288; ++sum) {
            if (sum == 1)
                continue;
            const Icons icons = levelIcons(i, codesOf(sum));
            const Verdict v = checkGrid(icons, Name{});
            ASSERT_EQ(v.level, level) << "sum " << sum;
            EXPECT_EQ(v.cell, -1);
            EXPECT_EQ(reasonCells(v), 0);
            EXPECT_EQ(v.reason, Reason::none);
            EXPECT_EQ(v.reasonLevel, 0);
            EXPECT_EQ(codeSumOf(v.name), sum) << "level " << level << " name " << v.name.data();
            EXPECT_EQ(v.yours, sum == 0) << "level " << level << " sum " << sum;
            EXPECT_TRUE(checkGrid(icons, v.name).yours) << "level " << level << " sum " << sum;
            const Verdict fromRecord = record2Verdict(checksum(levelValues[i], codesOf(sum)));
            EXPECT_EQ(fromRecord.level, level);
            EXPECT_EQ(fromRecord.name, v.name);
            EXPECT_FALSE(fromRecord.yours) << "level " << level << " sum " << sum;
        }
        // Just past both ends of the range: no name gives these.
        for (const int sum : {1, 289}) {
            const Verdict v = checkGrid(levelIcons(i, codesOf(sum)), Name{});
            EXPECT_EQ(v.level, 0) << "level " << level << " sum " << sum;
            EXPECT_EQ(v.reason, Reason::noName) << "sum " << sum;
            EXPECT_EQ(v.reasonLevel, level) << "sum " << sum;
            EXPECT_EQ(v.name, Name{});
        }
    }
}

TEST(CheckGrid, PasswordsWorkedOutByHand) {
    const struct {
        const char* grid;
        int level;
        const char* name;
    } cases[] = {
        // Level value 0, sum 0 + 2040 - 0 = 7F8: the empty name.
        {"H  W"
         "A  H"
         "    "
         " H  ",
         1, ""},
        // Level value 0, sum 2040 - 288 = 6D8: the largest code sum.
        {"H  W"
         "A  W"
         "    "
         " A  ",
         1, "ZZZZZZZZ"},
        // Sum 2040 - 2 = 7F6.
        {"H  A"
         "A  H"
         " W  "
         " H  ",
         1, "1"},
        // The empty name's level 1 with row 4 column 1 Holy Water: level
        // value 8, so sum 7F8 needs the code sum 8.
        {"H  W"
         "A  H"
         "    "
         "WH  ",
         2, "7"},
        // Level value 35 = 23, code sum 121: 35 + 2040 - 121 = 7A2.
        {"W   "
         "AH H"
         " W W"
         " W  ",
         7, "ZZZC"},
        // Level values 64, 65, 66 (40, 41, 42) with the empty name: sums 838,
        // 839, 83A.
        {"   W"
         "W   "
         "    "
         " HA ",
         13, ""},
        {"   W"
         "WA  "
         " A  "
         " HA ",
         14, ""},
        {"   W"
         "WW  "
         " W  "
         " HA ",
         15, ""},
        // Level 15's with row 3 column 2 blank: sum 838, code sum 2.
        {"   W"
         "WW  "
         "    "
         " HA ",
         15, "1"},
        // Level value 66, code sum 36: sum 816.
        {"   A"
         "WW  "
         " W  "
         " AA ",
         15, "Z"},
    };
    for (const auto& c : cases) {
        const Verdict v = checkGrid(gridOf(c.grid), Name{});
        EXPECT_EQ(v.level, c.level) << c.grid;
        EXPECT_STREQ(v.name.data(), c.name) << c.grid;
        EXPECT_EQ(v.reason, Reason::none) << c.grid;
        EXPECT_EQ(v.cell, -1) << c.grid;
    }
}

TEST(CheckGrid, NoPasswordAndTheFirstRuleBroken) {
    const struct {
        const char* grid;
        Reason reason;
        int reasonLevel;
        int cell;
    } cases[] = {
        // The empty grid: the blank cells hold, row 2 column 1 does not.
        {"                ", Reason::neverBlank, 0, 4},
        // The empty name's level 1 ("H  W" "A  H" "    " " H  "), one cell
        // changed.
        {"HA W"
         "A  H"
         "    "
         " H  ",
         Reason::alwaysBlank, 0, 1},
        {"H HW"
         "A  H"
         "    "
         " H  ",
         Reason::alwaysBlank, 0, 2},
        {"H  W"
         "A WH"
         "    "
         " H  ",
         Reason::alwaysBlank, 0, 6},
        {"H  W"
         "A  H"
         "A   "
         " H  ",
         Reason::alwaysBlank, 0, 8},
        {"H  W"
         "A  H"
         "  W "
         " H  ",
         Reason::alwaysBlank, 0, 10},
        {"H  W"
         "A  H"
         "    "
         " H H",
         Reason::alwaysBlank, 0, 15},
        {"H  W"
         "   H"
         "    "
         " H  ",
         Reason::neverBlank, 0, 4},
        {"H  W"
         "H  H"
         "    "
         " H  ",
         Reason::neverHeart, 0, 4},
        {"H  W"
         "A  A"
         "    "
         " H  ",
         Reason::neverAxe, 0, 7},
        {"H  W"
         "A  H"
         "    "
         " HW ",
         Reason::neverHolyWater, 0, 14},
        {"H  W"
         "A  H"
         "    "
         " HH ",
         Reason::neverHeart, 0, 14},
        // Two faults: the first in row order counts.
        {"H  W"
         "   H"
         "    "
         " H H",
         Reason::neverBlank, 0, 4},
        // Level values 1, 48 and 67, one past the last level's, belong to no
        // level.
        {"H  W"
         "AA H"
         "    "
         " H  ",
         Reason::noLevel, 0, -1},
        {"H  W"
         "A  H"
         "   H"
         " H  ",
         Reason::noLevel, 0, -1},
        {"H  W"
         "AH H"
         "    "
         " HA ",
         Reason::noLevel, 0, -1},
        // Level value 0 with sums 7F7, 6D7 and 7F9: code sums 1, 289 and -1.
        {"H  A"
         "A  H"
         " H  "
         " H  ",
         Reason::noName, 1, -1},
        {"H  A"
         "A  W"
         " H  "
         " A  ",
         Reason::noName, 1, -1},
        {"H  W"
         "A  H"
         " A  "
         " H  ",
         Reason::noName, 1, -1},
        // Level 15's empty name with row 3 column 2 an Axe: sum 839, code
        // sum 1.
        {"   W"
         "WW  "
         " A  "
         " HA ",
         Reason::noName, 15, -1},
        // Level 13's empty name without its Axe at row 4 column 3: level
        // value 0 with sum 838, code sum -64.
        {"   W"
         "W   "
         "    "
         " H  ",
         Reason::noName, 1, -1},
        // Bytes that are no icon letter, found before any other fault.
        {"a  W"
         "A  H"
         "    "
         " H  ",
         Reason::notAnIconLetter, 0, 0},
        {"H  W"
         "A  H"
         "    "
         " H \0",
         Reason::notAnIconLetter, 0, 15},
        {"HH W"
         "AxWH"
         "    "
         " H  ",
         Reason::notAnIconLetter, 0, 5},
    };
    // The cells that the page's words for noLevel name: row 2 column 2,
    // row 3 column 4 and row 4 columns 1 and 3.
    constexpr unsigned levelCells = 1U << 5 | 1U << 11 | 1U << 12 | 1U << 14;
    for (const auto& c : cases) {
        const Verdict v = checkGrid(gridOf(c.grid), nameOf(""));
        EXPECT_EQ(v.level, 0) << c.grid;
        EXPECT_EQ(v.reason, c.reason) << c.grid;
        EXPECT_EQ(v.reasonLevel, c.reasonLevel) << c.grid;
        EXPECT_EQ(v.cell, c.cell) << c.grid;
        const unsigned named = c.cell >= 0                   ? 1U << c.cell
                               : c.reason == Reason::noLevel ? levelCells
                                                             : 0U;
        EXPECT_EQ(reasonCells(v), named) << c.grid;
        EXPECT_EQ(v.name, Name{}) << c.grid;
        EXPECT_FALSE(v.yours) << c.grid;
    }
}

TEST(CheckGrid, YoursForEveryNameOfTheSameCodeSum) {
    // "quill": Q 27, U 31, I 19, L 22, L 22, sum 121; level 7 (value 35).
    const Icons quill = gridOf("W   "
                               "AH H"
                               " W W"
                               " W  ");
    EXPECT_STREQ(levelIcons(6, name2Codes(nameOf("quill"))).data(), quill.data());
    const struct {
        const char* typed;
        bool yours;
    } cases[] = {
        {"quill", true}, {"QuIlL", true},  {"LLIUQ", true}, {"lqiul", true}, {"quill0.", true},
        {"ZZZC", true},  {"quilm", false}, {"quil", false}, {"", false},     {"QUILLS", false},
    };
    for (const auto& c : cases) {
        const Verdict v = checkGrid(quill, nameOf(c.typed));
        EXPECT_EQ(v.level, 7) << c.typed;
        EXPECT_STREQ(v.name.data(), "ZZZC") << c.typed;
        EXPECT_EQ(v.yours, c.yours) << c.typed;
    }
    // No password is anyone's.
    Icons broken = quill;
    broken[1] = 'A';
    EXPECT_FALSE(checkGrid(broken, nameOf("quill")).yours);
}

} // namespace
} // namespace quillmap
