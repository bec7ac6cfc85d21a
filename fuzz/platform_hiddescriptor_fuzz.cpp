// Feeds arbitrary bytes to the HID report-descriptor parser and checks what it returns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/HidDescriptor.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kor::HidDescriptorInfo info = kor::parseHidDescriptor(std::span(data, size));
    // Each collection opens with at least one byte, so there are never more than bytes.
    check(info.collections.size() <= size);
    for (const kor::HidCollectionInfo& c : info.collections) {
        std::uint32_t longestInput = 0;
        std::uint32_t longestFeature = 0;
        std::size_t lastId = 0;
        bool first = true;
        for (const kor::HidReportInfo& r : c.reports) {
            check(first || r.id > lastId);  // ascending, no duplicates
            check(r.id == 0 || info.usesReportIds);
            check(r.inputBytes <= kor::HID_MAX_REPORT_BYTES);
            check(r.outputBytes <= kor::HID_MAX_REPORT_BYTES);
            check(r.featureBytes <= kor::HID_MAX_REPORT_BYTES);
            if (r.inputBytes > longestInput) longestInput = r.inputBytes;
            if (r.featureBytes > longestFeature) longestFeature = r.featureBytes;
            lastId = r.id;
            first = false;
        }
        check(c.caps.inputReportLength == (longestInput ? longestInput + 1 : 0));
        check(c.caps.featureReportLength == (longestFeature ? longestFeature + 1 : 0));
        check(c.caps.usagePage == c.usagePage && c.caps.usage == c.usage);
    }
    return 0;
}
