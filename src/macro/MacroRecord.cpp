/*
 * Converts a macro record's fixed 20-unit name field to and from UTF-16 text, turns the whole
 * record into its 1064-byte image and back, and reads user macro names as UTF-8. Names are read up
 * to the first zero unit, at most 19 units.
 */
#include "macro/MacroRecord.h"

#include <algorithm>
#include <bit>

namespace kor {

std::u16string MacroRecord::nameText() const {
    std::u16string text;
    for (std::size_t i = 0; i < MACRO_NAME_MAX_UNITS; ++i) {
        const char16_t u = name[i];
        if (u == 0) break;
        text += u;
    }
    // Only a cut at the limit can strand a high surrogate: 19 nonzero units ending in one yield
    // 18.
    if (text.size() == MACRO_NAME_MAX_UNITS && isHighSurrogate(text.back())) text.pop_back();
    return text;
}

void MacroRecord::setName(std::u16string_view text) {
    name = {};
    std::size_t n = 0;
    while (n < text.size() && n < MACRO_NAME_MAX_UNITS && text[n] != 0) ++n;
    // Cutting between the two halves of a pair would leave half a character behind.
    if (n == MACRO_NAME_MAX_UNITS && n < text.size() && isHighSurrogate(text[n - 1]) &&
        isLowSurrogate(text[n]))
        --n;
    // Since n is at most 19 and the field was zeroed, unit 19 stays a terminator.
    for (std::size_t i = 0; i < n; ++i) name[i] = static_cast<std::uint16_t>(text[i]);
}

std::array<std::uint8_t, MACRO_RECORD_SIZE> MacroRecord::toBytes() const {
    return std::bit_cast<std::array<std::uint8_t, MACRO_RECORD_SIZE>>(*this);
}

MacroRecord MacroRecord::fromBytes(const std::array<std::uint8_t, MACRO_RECORD_SIZE>& bytes) {
    return std::bit_cast<MacroRecord>(bytes);
}

std::string userMacroName(const UserMacros& m, std::size_t slot) {
    if (slot >= m.records.size()) return {};
    return utf16ToUtf8(m.records[slot].nameText());
}

std::vector<std::string> definedMacroNames(const UserMacros& m) {
    // Clamping in int maps a file's count of -3 to 0 and of 20 to 12.
    const auto count = static_cast<std::size_t>(
        std::clamp(static_cast<int>(m.count), 0, static_cast<int>(UserMacros::CAPACITY)));
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.push_back(userMacroName(m, i));
    return names;
}

}  // namespace kor
