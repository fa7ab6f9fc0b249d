/*
 * Turns name bytes into codes, sums them with a level value into a four-byte record, then spreads
 * the record's bit pairs over the grid as letters; no state is kept between calls.
 */
#include "password.h"

#include <cstddef>

namespace quillmap {

std::uint8_t char2Code(char c) {
    // The ranges compare the byte as a signed character, so bytes
    // 0x80..0xFF are negative and fall below every range.
    const auto s = static_cast<signed char>(c);
    if (s >= '1' && s <= '9')
        return static_cast<std::uint8_t>(s - 47);
    if (s >= 'A' && s <= 'Z')
        return static_cast<std::uint8_t>(s - 54);
    if (s >= 'a' && s <= 'z')
        return static_cast<std::uint8_t>(s - 86);
    return 0;
}

NameCodes name2Codes(const Name& name) {
    NameCodes codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = char2Code(name[i]);
    return codes;
}

Record checksum(int level, const NameCodes& nameCodes) {
    std::int32_t sum = level;
    for (std::size_t i = nameCodes.size(); i-- > 0;)
        sum += static_cast<signed char>(nameCodes[i]) ^ 0xFF;
    // The empty name at level value 8 sums to 8 + 2040 = 0x800, giving bytes 8, 0, 0, 8.
    return {static_cast<std::uint8_t>(level & 0xFF), 0, static_cast<std::uint8_t>(sum & 0xFF),
            static_cast<std::uint8_t>((sum & 0xFF00) >> 8)};
}

Cells record2Cells(const Record& record) {
    Cells cells{};
    for (std::size_t k = 0; k < cells.size(); ++k)
        cells[k] = byte2Cell(record[cellMap[2 * k]], k);
    return cells;
}

Icons id2Icon(const Cells& cells) {
    Icons icons{};
    for (std::size_t k = 0; k < cells.size(); ++k)
        icons[k] = iconLetters[cells[k] & 3];
    return icons;
}

Icons levelIcons(std::size_t index, const NameCodes& nameCodes) {
    // The subscript is unchecked, so index must be below 15.
    return id2Icon(record2Cells(checksum(levelValues[index], nameCodes)));
}

} // namespace quillmap
