#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kor {

// UTF-8 <-> UTF-16, the two encodings the program's texts travel in (files and the interface
// use UTF-8; macro names and the original buffers count UTF-16 units). Broken text never
// fails: each byte or unit that is not part of a well-formed character becomes U+FFFD.

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

inline constexpr bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline constexpr bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t codePoint);

// Length of the well-formed UTF-8 sequence at text[i] (1 ... 4), or 0 when the bytes there
// are not one (overlong forms and surrogates count as broken).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace kor
