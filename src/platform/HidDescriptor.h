#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/HidBus.h"

namespace kor {

// Lengths of one report of a collection, in bytes without the report id byte (bits rounded
// up). A type the report does not have is 0.
struct HidReportInfo {
    std::uint8_t id = 0;  // 0: the descriptor uses no report ids
    std::uint32_t inputBytes = 0;
    std::uint32_t outputBytes = 0;
    std::uint32_t featureBytes = 0;
};

// One top-level collection of a report descriptor.
struct HidCollectionInfo {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::vector<HidReportInfo> reports;  // by ascending id
    // Usage page, usage, and the longest input and feature report plus one byte for the id
    // (counted also without report ids); 0 for a type the collection has no report of.
    HidCaps caps;

    // True when the collection has an input report with this id.
    bool hasInputReport(std::uint8_t id) const;
};

struct HidDescriptorInfo {
    std::vector<HidCollectionInfo> collections;  // in descriptor order
    bool usesReportIds = false;                  // reports start with their id byte
    // False when something had to be cut, capped or ignored: a truncated item, an unbalanced
    // collection, a push or pop beyond the stack, an invalid report id, a data item outside
    // any collection, a report longer than the cap.
    bool wellFormed = true;
};

// Longest report this parser keeps track of; longer ones are capped to it, so that the length
// with the id byte still fits in 16 bits.
inline constexpr std::uint32_t HID_MAX_REPORT_BYTES = 0xFFFE;
// Depth of the global item stack (push/pop).
inline constexpr std::size_t HID_MAX_GLOBAL_STACK = 16;

// Parses a HID report descriptor. Never fails: bad input yields what could be read.
HidDescriptorInfo parseHidDescriptor(std::span<const std::uint8_t> bytes);

}  // namespace kor
