#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kor::testing {

// The header of a baseline JPEG: SOI, an APP0 (JFIF) segment, a DHT segment, a frame header of
// the given marker with three components, and EOI. Enough for a size reader.
inline std::vector<std::uint8_t> jpegHeader(int width, int height, std::uint8_t sof = 0xC0) {
    const auto hi = [](int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
    const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    std::vector<std::uint8_t> bytes = {
        0xFF, 0xD8,                                                    // SOI
        0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,  // APP0
        0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00,
        // DHT shares the SOF marker range and carries bytes that look like a size.
        0xFF, 0xC4, 0x00, 0x08, 0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0xFF, sof, 0x00, 0x11, 0x08,
        hi(height), lo(height), hi(width), lo(width), 0x03,                // SOF
        0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9,  // EOI
    };
    return bytes;
}

inline std::string asText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace kor::testing
