#pragma once

#include <cstdint>

namespace kor {

// A colour of the window's and the menus' drawing rules, 8 bits a channel. No Qt here: the
// painters turn it into their colour type.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

}  // namespace kor
