#include "check.h"

#include "password.h"

#include <cstddef>
#include <string_view>

namespace quillmap {

namespace {

// A verdict of no password for `reason`, naming cell `cell` (or -1) or
// level `level` (or 0).
constexpr Verdict noPassword(Reason reason, int cell, int level = 0) {
    return {0, cell, reason, level, Name{}, false};
}

// What a cell that never shows `value` breaks, by cell value.
constexpr std::array<Reason, 4> neverShows = {Reason::neverBlank, Reason::neverAxe,
                                              Reason::neverHolyWater, Reason::neverHeart};

} // namespace

Cells icons2Cells(const Icons& icons) {
    Cells cells{};
    for (std::size_t k = 0; k < cells.size(); ++k) {
        cells[k] = notAnIcon;
        for (std::size_t v = 0; v < iconLetters.size(); ++v)
            if (icons[k] == iconLetters[v])
                cells[k] = static_cast<std::uint8_t>(v);
    }
    return cells;
}

Record cells2Record(const Cells& cells) {
    Record record{};
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const int shift = 2 * cellMap[2 * k + 1];
        record[cellMap[2 * k]] |= static_cast<std::uint8_t>((cells[k] & 3) << shift);
    }
    return record;
}

Name codeSum2Name(int codeSum) {
    Name name{};
    if (!reachableCodeSum(codeSum))
        return name;
    if (codeSum <= 10) {
        // Codes 2..10 are the digits '1'..'9'; 0 is the empty name.
        if (codeSum > 0)
            name[0] = static_cast<char>('1' + codeSum - 2);
        return name;
    }
    // n letters reach 11 * n .. 36 * n; the fewest that reach the sum are
    // ceil(sum / 36), and 11 * n stays below the sum for every n from 2 on.
    const int letters = (codeSum + 35) / 36;
    int rest = codeSum - 11 * letters;
    for (int i = 0; i < letters; ++i) {
        const int extra = rest < 25 ? rest : 25;
        name[static_cast<std::size_t>(i)] = static_cast<char>('A' + extra);
        rest -= extra;
    }
    return name;
}

Verdict record2Verdict(const Record& record) {
    const Cells cells = record2Cells(record);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if ((cellIcons[k] >> cells[k] & 1) != 0)
            continue;
        const Reason reason = cellIcons[k] == 1 ? Reason::alwaysBlank : neverShows[cells[k]];
        return noPassword(reason, static_cast<int>(k));
    }

    std::size_t index = 0;
    while (index < levelValues.size() && levelValues[index] != record[0])
        ++index;
    if (index == levelValues.size())
        return noPassword(Reason::noLevel, -1);

    // The sum's low 16 bits, and the code sum that gives them.
    const int level = static_cast<int>(index) + 1;
    const int sum = record[2] | record[3] << 8;
    const int codeSum = levelValues[index] + emptyNameTerms - sum;
    if (!reachableCodeSum(codeSum))
        return noPassword(Reason::noName, -1, level);
    return {level, -1, Reason::none, 0, codeSum2Name(codeSum), false};
}

std::uint16_t reasonCells(const Verdict& verdict) {
    if (verdict.cell >= 0)
        return static_cast<std::uint16_t>(1U << verdict.cell);
    std::uint16_t cells = 0;
    if (verdict.reason != Reason::noLevel)
        return cells;
    // Cell k shows a bit pair of record byte cellMap[2 * k].
    for (std::size_t k = 0; 2 * k < cellMap.size(); ++k)
        if (cellMap[2 * k] == 0)
            cells = static_cast<std::uint16_t>(cells | 1U << k);
    return cells;
}

Verdict checkGrid(const Icons& icons, const Name& typed) {
    const Cells cells = icons2Cells(icons);
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k] == notAnIcon)
            return noPassword(Reason::notAnIconLetter, static_cast<int>(k));
    Verdict verdict = record2Verdict(cells2Record(cells));
    if (verdict.level != 0) {
        const Icons own =
            levelIcons(static_cast<std::size_t>(verdict.level - 1), name2Codes(typed));
        verdict.yours =
            std::string_view(own.data(), cellCount) == std::string_view(icons.data(), cellCount);
    }
    return verdict;
}

} // namespace quillmap
