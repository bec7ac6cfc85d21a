#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace kor {

struct JpegSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const JpegSize&) const = default;
};

// The picture size from a JPEG header: start of image, then the segments up to the first frame
// header (SOF0 ... SOF15; DHT, JPG and DAC share those marker numbers but are skipped). Nothing
// for anything that is not such a header, a truncated one, or a zero width or height. Never
// reads outside bytes.
std::optional<JpegSize> readJpegSize(std::span<const std::uint8_t> bytes);

// The same for a file; nothing when the file cannot be read.
std::optional<JpegSize> readJpegSizeOfFile(const std::filesystem::path& file);

}  // namespace kor
