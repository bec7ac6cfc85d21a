// Feeds arbitrary bytes to the JPEG header reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "config/JpegInfo.h"

// Any size the reader reports must lie in 1 ... 65535; a value outside that range aborts, which
// the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto found = kor::readJpegSize(std::span<const std::uint8_t>(data, size));
    if (found && (found->width <= 0 || found->height <= 0 || found->width > 0xFFFF ||
                  found->height > 0xFFFF)) {
        std::abort();
    }
    return 0;
}
