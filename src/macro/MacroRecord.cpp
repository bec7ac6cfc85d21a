#include "macro/MacroRecord.h"

#include <bit>

namespace kor {

namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

constexpr bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string MacroRecord::nameText() const {
    std::u16string text;
    for (std::size_t i = 0; i < MACRO_NAME_MAX_UNITS; ++i) {
        const char16_t u = name[i];
        if (u == 0) break;
        text += u;
    }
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
    for (std::size_t i = 0; i < n; ++i) name[i] = static_cast<std::uint16_t>(text[i]);
}

std::array<std::uint8_t, MACRO_RECORD_SIZE> MacroRecord::toBytes() const {
    return std::bit_cast<std::array<std::uint8_t, MACRO_RECORD_SIZE>>(*this);
}

MacroRecord MacroRecord::fromBytes(const std::array<std::uint8_t, MACRO_RECORD_SIZE>& bytes) {
    return std::bit_cast<MacroRecord>(bytes);
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            ++i;
        } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
            appendUtf8(out, REPLACEMENT);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, min = 0x10000;
        } else {
            out += REPLACEMENT;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += REPLACEMENT;
            i = j;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i = j;
    }
    return out;
}

}  // namespace kor
