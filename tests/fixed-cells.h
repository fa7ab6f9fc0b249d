// What the arithmetic fixes in every password grid, for the tests and the
// fuzzing harness to hold the engine to.
#pragma once

#include <array>
#include <cstddef>

namespace quillmap {

// The first cell that breaks the rules for a grid of level value
// `levelValue` (16 icon letters in row order), or nullptr when all hold:
// rows 1 to 4 hold blanks at row 1 columns 2 and 3, row 2 column 3, row 3
// columns 1 and 3 and row 4 column 4; row 2 column 1 is never blank; row 2
// column 4 is never an Axe; row 4 column 3 is an Axe exactly for the level
// values 64 and above.
inline const char* fixedCellFault(const char* icons, int levelValue) {
    constexpr std::array<std::size_t, 6> blanks = {1, 2, 6, 8, 10, 15};
    for (const std::size_t blank : blanks)
        if (icons[blank] != ' ')
            return "a cell that is blank in every password is not blank";
    if (icons[4] == ' ')
        return "row 2, column 1 is blank";
    if (icons[7] == 'A')
        return "row 2, column 4 is an Axe";
    if (icons[14] != (levelValue >= 64 ? 'A' : ' '))
        return "row 4, column 3 does not follow the level value";
    return nullptr;
}

} // namespace quillmap
