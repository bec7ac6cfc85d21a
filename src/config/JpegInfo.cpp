#include "config/JpegInfo.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace kor {

namespace {

constexpr std::uint8_t MARKER = 0xFF;
constexpr std::uint8_t SOI = 0xD8;
constexpr std::uint8_t EOI = 0xD9;
constexpr std::uint8_t SOS = 0xDA;
constexpr std::uint8_t TEM = 0x01;
constexpr std::uint8_t DHT = 0xC4;
constexpr std::uint8_t JPG = 0xC8;
constexpr std::uint8_t DAC = 0xCC;

// A frame header (length, precision, height, width, component count) is at least 8 bytes.
constexpr std::size_t SOF_MIN_LENGTH = 8;

// Headers larger than this are not plausible for a skin picture; only this much is read.
constexpr std::uintmax_t MAX_READ_BYTES = 64u << 20;

bool isFrameHeader(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != DHT && marker != JPG && marker != DAC;
}

// Markers that stand alone, without a length.
bool isStandalone(std::uint8_t marker) {
    return marker == TEM || (marker >= 0xD0 && marker <= 0xD7);
}

std::uint32_t be16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 8) | bytes[at + 1];
}

}  // namespace

std::optional<JpegSize> readJpegSize(std::span<const std::uint8_t> bytes) {
    const std::size_t size = bytes.size();
    if (size < 2 || bytes[0] != MARKER || bytes[1] != SOI) return std::nullopt;
    std::size_t pos = 2;
    while (pos < size) {
        if (bytes[pos] != MARKER) return std::nullopt;
        while (pos < size && bytes[pos] == MARKER) ++pos;  // fill bytes
        if (pos >= size) return std::nullopt;
        const std::uint8_t marker = bytes[pos++];
        if (isStandalone(marker)) continue;
        // Image data, the end or a second start before any frame header: no size to read.
        if (marker == 0x00 || marker == SOI || marker == EOI || marker == SOS) return std::nullopt;

        if (size - pos < 2) return std::nullopt;
        const std::size_t length = be16(bytes, pos);
        if (length < 2 || size - pos < length) return std::nullopt;
        if (isFrameHeader(marker)) {
            if (length < SOF_MIN_LENGTH) return std::nullopt;
            const JpegSize found{static_cast<std::int32_t>(be16(bytes, pos + 5)),
                                 static_cast<std::int32_t>(be16(bytes, pos + 3))};
            // A zero height would be given later by a DNL segment; such files are not read.
            if (found.width == 0 || found.height == 0) return std::nullopt;
            return found;
        }
        pos += length;
    }
    return std::nullopt;
}

std::optional<JpegSize> readJpegSizeOfFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(fileSize, MAX_READ_BYTES)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return readJpegSize(bytes);
}

}  // namespace kor
