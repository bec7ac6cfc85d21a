/*
 * Turns a HID report descriptor into its top-level collections, each with per-report-id byte
 * lengths and the caps the program sizes its buffers from. parseHidDescriptor runs a fresh Parser,
 * whose run() walks the items and hands each main, global and local item to its handler. Global
 * items update the state that data items measure with. Local items only name the next collection.
 * Input, Output and Feature items add size × count bits to the current report id of the open
 * top-level collection. Closing that collection, or reaching the end, turns the bits into bytes
 * and caps. Defects only clear wellFormed, so parsing always yields a result.
 */
#include "platform/HidDescriptor.h"

#include <algorithm>
#include <array>

namespace kor {

namespace {

// Item types of the short item prefix.
constexpr unsigned TYPE_MAIN = 0;
constexpr unsigned TYPE_GLOBAL = 1;
constexpr unsigned TYPE_LOCAL = 2;

// Main item tags.
constexpr unsigned MAIN_INPUT = 0x8;
constexpr unsigned MAIN_OUTPUT = 0x9;
constexpr unsigned MAIN_COLLECTION = 0xA;
constexpr unsigned MAIN_FEATURE = 0xB;
constexpr unsigned MAIN_END_COLLECTION = 0xC;

// Global item tags.
constexpr unsigned GLOBAL_USAGE_PAGE = 0x0;
constexpr unsigned GLOBAL_REPORT_SIZE = 0x7;
constexpr unsigned GLOBAL_REPORT_ID = 0x8;
constexpr unsigned GLOBAL_REPORT_COUNT = 0x9;
constexpr unsigned GLOBAL_PUSH = 0xA;
constexpr unsigned GLOBAL_POP = 0xB;

// Local item tags.
constexpr unsigned LOCAL_USAGE = 0x0;
constexpr unsigned LOCAL_USAGE_MINIMUM = 0x1;

constexpr std::uint8_t LONG_ITEM_PREFIX = 0xFE;
// In bits, so a capped report is exactly HID_MAX_REPORT_BYTES after bitsToBytes.
constexpr std::uint64_t MAX_REPORT_BITS = std::uint64_t{HID_MAX_REPORT_BYTES} * 8;

struct GlobalState {
    std::uint16_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// Bit totals of one report id. used marks an id that had at least one data item, even with zero
// bits, so it still gets a HidReportInfo.
struct ReportBits {
    bool used = false;
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    std::uint64_t feature = 0;
};

// Rounds up: 9 bits give 2 bytes, 24 give 3. At most MAX_REPORT_BITS comes in, so the result fits.
std::uint32_t bitsToBytes(std::uint64_t bits) {
    return static_cast<std::uint32_t>((bits + 7) / 8);
}

class Parser {
  public:
    HidDescriptorInfo run(std::span<const std::uint8_t> bytes) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::uint8_t prefix = bytes[pos];
            if (prefix == LONG_ITEM_PREFIX) {
                // Long item: size byte, tag byte, data. No long item tags are defined; skip it.
                if (bytes.size() - pos < 3) return truncated();
                // The long item's data length comes from its second byte. The 3 counts the prefix,
                // size and tag bytes.
                const std::size_t dataSize = bytes[pos + 1];
                if (bytes.size() - pos - 3 < dataSize) return truncated();
                pos += 3 + dataSize;
                continue;
            }
            const unsigned sizeCode = prefix & 0x3u;
            // Size code 3 means four data bytes, not three. Codes 0 to 2 are the byte count
            // itself.
            const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
            // pos < size here, so size - pos - 1 cannot wrap. An item whose data runs past the end
            // stops the parse.
            if (bytes.size() - pos - 1 < dataSize) return truncated();
            std::uint32_t data = 0;
            for (std::size_t i = 0; i < dataSize; ++i) {
                // Little-endian: the bytes 0x34 0x12 give 0x1234.
                data |= std::uint32_t{bytes[pos + 1 + i]} << (8 * i);
            }
            const unsigned type = (prefix >> 2) & 0x3u;
            const unsigned tag = (prefix >> 4) & 0xFu;
            switch (type) {
                case TYPE_MAIN:
                    mainItem(tag);
                    break;
                case TYPE_GLOBAL:
                    globalItem(tag, data);
                    break;
                case TYPE_LOCAL:
                    localItem(tag, data, dataSize);
                    break;
                default:
                    break;  // reserved item type: skipped
            }
            pos += 1 + dataSize;
        }
        return finish();
    }

  private:
    HidDescriptorInfo truncated() {
        info_.wellFormed = false;
        return finish();
    }

    HidDescriptorInfo finish() {
        // A descriptor that ends inside a collection still reports that collection. depth_ > 0
        // means openTopLevel pushed one, so closeTopLevel has a back() to fill.
        if (depth_ != 0) {
            // Collections left open: keep what the top-level one declared so far.
            info_.wellFormed = false;
            closeTopLevel();
        }
        return std::move(info_);
    }

    void mainItem(unsigned tag) {
        switch (tag) {
            case MAIN_COLLECTION:
                // Only the outermost collection becomes a HidCollectionInfo. Nested ones only
                // change depth_.
                if (depth_ == 0) openTopLevel();
                ++depth_;
                break;
            case MAIN_END_COLLECTION:
                // An unmatched End Collection is counted as a defect and otherwise ignored.
                if (depth_ == 0) {
                    info_.wellFormed = false;
                } else if (--depth_ == 0) {
                    closeTopLevel();
                }
                break;
            case MAIN_INPUT:
                addBits(&ReportBits::input);
                break;
            case MAIN_OUTPUT:
                addBits(&ReportBits::output);
                break;
            case MAIN_FEATURE:
                addBits(&ReportBits::feature);
                break;
            default:
                break;  // reserved main item
        }
        // Local items apply to the next main item only.
        haveUsage_ = false;
        usageHasPage_ = false;
    }

    void globalItem(unsigned tag, std::uint32_t data) {
        switch (tag) {
            case GLOBAL_USAGE_PAGE:
                globals_.usagePage = static_cast<std::uint16_t>(data);
                break;
            case GLOBAL_REPORT_SIZE:
                globals_.reportSize = data;
                break;
            case GLOBAL_REPORT_COUNT:
                globals_.reportCount = data;
                break;
            case GLOBAL_REPORT_ID:
                // Report id 0 is reserved for "no ids", and ids must fit one byte. Data items
                // before any valid Report ID count under id 0.
                if (data == 0 || data > 0xFF) {
                    info_.wellFormed = false;  // invalid id: the previous one stays
                } else {
                    globals_.reportId = static_cast<std::uint8_t>(data);
                    info_.usesReportIds = true;
                }
                break;
            case GLOBAL_PUSH:
                // The push is dropped past HID_MAX_GLOBAL_STACK entries. A later pop then restores
                // an older state, which is why wellFormed is cleared.
                if (stack_.size() >= HID_MAX_GLOBAL_STACK) {
                    info_.wellFormed = false;
                } else {
                    stack_.push_back(globals_);
                }
                break;
            case GLOBAL_POP:
                if (stack_.empty()) {
                    info_.wellFormed = false;
                } else {
                    globals_ = stack_.back();
                    stack_.pop_back();
                }
                break;
            default:
                break;  // logical/physical ranges, units: no effect on lengths
        }
    }

    void localItem(unsigned tag, std::uint32_t data, std::size_t dataSize) {
        // Only the first Usage or Usage Minimum since the last main item counts. Later ones and
        // other local items are ignored.
        if ((tag != LOCAL_USAGE && tag != LOCAL_USAGE_MINIMUM) || haveUsage_) return;
        // The first usage names a collection; a four-byte usage carries its own page.
        haveUsage_ = true;
        usage_ = static_cast<std::uint16_t>(data & 0xFFFFu);
        // A four-byte usage 0x000D0005 gives page 0x000D and usage 0x0005. This overrides the
        // global usage page for the collection.
        usageHasPage_ = dataSize == 4;
        usagePageOfUsage_ = static_cast<std::uint16_t>(data >> 16);
    }

    void openTopLevel() {
        HidCollectionInfo c;
        c.usagePage = usageHasPage_ ? usagePageOfUsage_ : globals_.usagePage;
        c.usage = haveUsage_ ? usage_ : 0;
        info_.collections.push_back(std::move(c));
        // Lengths restart for each top-level collection. Global state such as the report id
        // carries over.
        bits_.fill(ReportBits{});
    }

    void closeTopLevel() {
        HidCollectionInfo& c = info_.collections.back();
        std::uint32_t longestInput = 0;
        std::uint32_t longestFeature = 0;
        // Walking the array by index yields the reports in ascending id order, as
        // HidCollectionInfo promises.
        for (std::size_t id = 0; id < bits_.size(); ++id) {
            const ReportBits& b = bits_[id];
            if (!b.used) continue;
            HidReportInfo r;
            r.id = static_cast<std::uint8_t>(id);
            r.inputBytes = bitsToBytes(b.input);
            r.outputBytes = bitsToBytes(b.output);
            r.featureBytes = bitsToBytes(b.feature);
            longestInput = std::max(longestInput, r.inputBytes);
            longestFeature = std::max(longestFeature, r.featureBytes);
            c.reports.push_back(r);
        }
        // The caps count the report id byte; the caps are at most 0xFFFF by the bit cap.
        c.caps.usagePage = c.usagePage;
        c.caps.usage = c.usage;
        // For example, 8-bit size × 3 count input bits under id 1 give inputBytes 3 and
        // inputReportLength 4. Without any input report the length stays 0.
        c.caps.inputReportLength = static_cast<std::uint16_t>(longestInput ? longestInput + 1 : 0);
        c.caps.featureReportLength =
            static_cast<std::uint16_t>(longestFeature ? longestFeature + 1 : 0);
    }

    void addBits(std::uint64_t ReportBits::*field) {
        if (depth_ == 0) {
            info_.wellFormed = false;  // a data item outside every collection belongs to none
            return;
        }
        // depth_ > 0 guarantees openTopLevel has reset bits_ for the current collection.
        ReportBits& b = bits_[globals_.reportId];
        b.used = true;
        // Both factors are below 2^32, so the product fits; the sum stays below the cap.
        const std::uint64_t item =
            std::uint64_t{globals_.reportSize} * std::uint64_t{globals_.reportCount};
        // The item is capped before the add, so the sum is at most twice the cap. An overlong
        // report is both clamped and flagged.
        const std::uint64_t total = b.*field + std::min(item, MAX_REPORT_BITS);
        if (item > MAX_REPORT_BITS || total > MAX_REPORT_BITS) info_.wellFormed = false;
        b.*field = std::min(total, MAX_REPORT_BITS);
    }

    HidDescriptorInfo info_;
    GlobalState globals_;
    std::vector<GlobalState> stack_;
    bool haveUsage_ = false;
    bool usageHasPage_ = false;
    std::uint16_t usage_ = 0;
    std::uint16_t usagePageOfUsage_ = 0;
    std::size_t depth_ = 0;
    std::array<ReportBits, 256> bits_{};  // per report id, of the open top-level collection
};

}  // namespace

// An id with only output or feature bits does not count as an input report.
bool HidCollectionInfo::hasInputReport(std::uint8_t id) const {
    return std::any_of(reports.begin(), reports.end(),
                       [id](const HidReportInfo& r) { return r.id == id && r.inputBytes > 0; });
}

HidDescriptorInfo parseHidDescriptor(std::span<const std::uint8_t> bytes) {
    // A new Parser per call, so no state is shared between descriptors or threads.
    return Parser{}.run(bytes);
}

}  // namespace kor
