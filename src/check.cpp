#include "check.h"

#include "password.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace quillmap {

namespace {

// What the rules call each cell value: "is never ...".
constexpr std::array<const char*, 4> iconPhrases = {"blank", "an Axe", "Holy Water", "a Heart"};

// A verdict of no password, its reason the text that snprintf makes of
// `format` and `args`; `cell` is the cell that the reason names, or -1.
template <typename... Args> Verdict noPassword(int cell, const char* format, Args... args) {
    Verdict verdict{0, cell, Reason{}, Name{}, false};
    std::snprintf(verdict.reason.data(), verdict.reason.size(), format, args...);
    return verdict;
}

// A verdict of no password whose reason names cell k: "Row R, column C "
// and `rest`, with `icon` after it.
Verdict cellFault(std::size_t k, const char* rest, const char* icon = "") {
    return noPassword(static_cast<int>(k), "Row %d, column %d %s%s", static_cast<int>(k / 4 + 1),
                      static_cast<int>(k % 4 + 1), rest, icon);
}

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
        if (cellIcons[k] == 1)
            return cellFault(k, "is blank in every password");
        return cellFault(k, "is never ", iconPhrases[cells[k]]);
    }

    std::size_t index = 0;
    while (index < levelValues.size() && levelValues[index] != record[0])
        ++index;
    if (index == levelValues.size())
        return noPassword(-1, "%s",
                          "No level has these icons in row 2, column 2, row 3, column 4 and row 4, "
                          "columns 1 and 3");

    // The sum's low 16 bits, and the code sum that gives them.
    const int level = static_cast<int>(index) + 1;
    const int sum = record[2] | record[3] << 8;
    const int codeSum = levelValues[index] + emptyNameTerms - sum;
    if (!reachableCodeSum(codeSum))
        return noPassword(-1, "No name gives this grid for level %d", level);
    return {level, -1, Reason{}, codeSum2Name(codeSum), false};
}

Verdict checkGrid(const Icons& icons, const Name& typed) {
    const Cells cells = icons2Cells(icons);
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k] == notAnIcon)
            return cellFault(k, "is not blank, A, W or H");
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
