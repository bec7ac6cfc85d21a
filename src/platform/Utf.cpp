/*
 * Converts between UTF-8 and UTF-16 without ever failing: utf8SequenceLength checks one UTF-8
 * character at a position, utf8ToUtf16 walks text with it, and utf16ToUtf8 pairs surrogates and
 * encodes through appendUtf8. Each broken byte and each unpaired surrogate becomes one U+FFFD.
 */
#include "platform/Utf.h"

namespace kor {

// Writes the shortest form of a code point up to U+10FFFF; e.g. U+00E9 gives 0xC3 0xA9 (0xC0 |
// 0xE9 >> 6, then 0x80 | 0x29).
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

// The lead byte picks the length, and lo..hi bounds only the second byte: this refuses overlong
// forms after 0xE0 and 0xF0, surrogates after 0xED and code points past U+10FFFF after 0xF4. Needs
// i < s.size().
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return len;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, isHighSurrogate(u) || isLowSurrogate(u) ? REPLACEMENT_CHARACTER : u);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = utf8SequenceLength(text, i);
        // A broken byte yields one U+FFFD and the scan resumes at the next byte.
        if (len == 0) {
            out += static_cast<char16_t>(REPLACEMENT_CHARACTER);
            ++i;
            continue;
        }
        const auto byte = [&](std::size_t k) {
            return char32_t(static_cast<unsigned char>(text[k]));
        };
        // 0x7F >> len keeps the lead byte's payload bits: 5 for two-byte, 4 for three-byte and 3
        // for four-byte sequences.
        char32_t cp = len == 1 ? byte(i) : byte(i) & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

}  // namespace kor
