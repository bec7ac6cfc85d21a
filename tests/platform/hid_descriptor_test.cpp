#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/HidDescriptor.h"

namespace kor {
namespace {

using Bytes = std::vector<std::uint8_t>;

HidDescriptorInfo parse(const Bytes& bytes) {
    return parseHidDescriptor(bytes);
}

// What a test states about one top-level collection.
struct Expected {
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint16_t inputLength;  // caps, with the id byte
    std::uint16_t featureLength;
};

void expectCollections(const HidDescriptorInfo& info, const std::vector<Expected>& expected) {
    ASSERT_EQ(info.collections.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("collection " + std::to_string(i));
        const HidCollectionInfo& c = info.collections[i];
        EXPECT_EQ(c.usagePage, expected[i].usagePage);
        EXPECT_EQ(c.usage, expected[i].usage);
        EXPECT_EQ(c.caps.usagePage, expected[i].usagePage);
        EXPECT_EQ(c.caps.usage, expected[i].usage);
        EXPECT_EQ(c.caps.inputReportLength, expected[i].inputLength);
        EXPECT_EQ(c.caps.featureReportLength, expected[i].featureLength);
    }
}

// A three-button boot mouse without report ids: 3 button bits, 5 padding bits, X and Y.
const Bytes BOOT_MOUSE = {
    0x05, 0x01,  // Usage Page (Generic Desktop)
    0x09, 0x02,  // Usage (Mouse)
    0xA1, 0x01,  // Collection (Application)
    0x09, 0x01,  //   Usage (Pointer)
    0xA1, 0x00,  //   Collection (Physical)
    0x05, 0x09,  //     Usage Page (Button)
    0x19, 0x01,  //     Usage Minimum (1)
    0x29, 0x03,  //     Usage Maximum (3)
    0x15, 0x00,  //     Logical Minimum (0)
    0x25, 0x01,  //     Logical Maximum (1)
    0x95, 0x03,  //     Report Count (3)
    0x75, 0x01,  //     Report Size (1)
    0x81, 0x02,  //     Input (Data, Var, Abs)
    0x95, 0x01,  //     Report Count (1)
    0x75, 0x05,  //     Report Size (5)
    0x81, 0x01,  //     Input (Const)
    0x05, 0x01,  //     Usage Page (Generic Desktop)
    0x09, 0x30,  //     Usage (X)
    0x09, 0x31,  //     Usage (Y)
    0x15, 0x81,  //     Logical Minimum (-127)
    0x25, 0x7F,  //     Logical Maximum (127)
    0x75, 0x08,  //     Report Size (8)
    0x95, 0x02,  //     Report Count (2)
    0x81, 0x06,  //     Input (Data, Var, Rel)
    0xC0,        //   End Collection
    0xC0,        // End Collection
};

// A keyboard (report 1: 8 input bytes, 1 output byte of LEDs) and a consumer control
// (report 2: one 16-bit usage).
const Bytes KEYBOARD_WITH_IDS = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x05, 0x07,        //   Usage Page (Keyboard)
    0x19, 0xE0,        //   Usage Minimum (Left Control)
    0x29, 0xE7,        //   Usage Maximum (Right GUI)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Var, Abs): modifiers
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x01,        //   Input (Const): reserved
    0x05, 0x08,        //   Usage Page (LEDs)
    0x19, 0x01,        //   Usage Minimum (1)
    0x29, 0x05,        //   Usage Maximum (5)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x05,        //   Report Count (5)
    0x91, 0x02,        //   Output (Data, Var, Abs)
    0x75, 0x03,        //   Report Size (3)
    0x95, 0x01,        //   Report Count (1)
    0x91, 0x01,        //   Output (Const)
    0x05, 0x07,        //   Usage Page (Keyboard)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x00,  //   Usage Maximum (255)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x06,        //   Report Count (6)
    0x81, 0x00,        //   Input (Data, Array): six keys
    0xC0,              // End Collection
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x02,        //   Report ID (2)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0x3C, 0x02,  //   Usage Maximum (0x23C)
    0x26, 0x3C, 0x02,  //   Logical Maximum (0x23C)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array)
    0xC0,              // End Collection
};

// A gaming mouse: mouse, keyboard and consumer collections, then the vendor input collection
// (0xFF00, report 6, 7 data bytes) and the vendor feature collection (0xFF01, report 7, 7 data
// bytes). A long item sits between the standard and the vendor collections.
// clang-format off
const Bytes GAMING_MOUSE = {
    // Mouse, report 1: 5 buttons + 3 padding bits, X and Y of 16 bits, wheel.
    0x05, 0x01,
    0x09, 0x02,
    0xA1, 0x01,
    0x85, 0x01,
    0x09, 0x01,
    0xA1, 0x00,
    0x05, 0x09,
    0x19, 0x01,
    0x29, 0x05,
    0x15, 0x00,
    0x25, 0x01,
    0x75, 0x01,
    0x95, 0x05,
    0x81, 0x02,
    0x75, 0x03,
    0x95, 0x01,
    0x81, 0x01,
    0x05, 0x01,
    0x09, 0x30,
    0x09, 0x31,
    0x16, 0x01, 0x80,
    0x26, 0xFF, 0x7F,
    0x75, 0x10,
    0x95, 0x02,
    0x81, 0x06,
    0x09, 0x38,
    0x15, 0x81,
    0x25, 0x7F,
    0x75, 0x08,
    0x95, 0x01,
    0x81, 0x06,
    0xC0,
    0xC0,
    // Keyboard, report 2: 8 input bytes and an LED output byte.
    0x05, 0x01,
    0x09, 0x06,
    0xA1, 0x01,
    0x85, 0x02,
    0x05, 0x07,
    0x19, 0xE0,
    0x29, 0xE7,
    0x15, 0x00,
    0x25, 0x01,
    0x75, 0x01,
    0x95, 0x08,
    0x81, 0x02,
    0x75, 0x08,
    0x95, 0x01,
    0x81, 0x01,
    0x05, 0x08,
    0x19, 0x01,
    0x29, 0x05,
    0x75, 0x01,
    0x95, 0x08,
    0x91, 0x02,
    0x05, 0x07,
    0x19, 0x00,
    0x29, 0xFF,
    0x26, 0xFF, 0x00,
    0x75, 0x08,
    0x95, 0x06,
    0x81, 0x00,
    0xC0,
    // Consumer, report 3: one 16-bit usage.
    0x05, 0x0C,
    0x09, 0x01,
    0xA1, 0x01,
    0x85, 0x03,
    0x19, 0x00,
    0x2A, 0x3C, 0x02,
    0x26, 0x3C, 0x02,
    0x75, 0x10,
    0x95, 0x01,
    0x81, 0x00,
    0xC0,
    // A long item (tag 0x10, three data bytes): skipped.
    0xFE, 0x03, 0x10, 0xAA, 0xBB, 0xCC,
    // Vendor input collection, report 6.
    0x06, 0x00, 0xFF,
    0x09, 0x01,
    0xA1, 0x01,
    0x85, 0x06,
    0x15, 0x00,
    0x26, 0xFF, 0x00,
    0x75, 0x08,
    0x95, 0x07,
    0x09, 0x01,
    0x81, 0x02,
    0xC0,
    // Vendor feature collection, report 7.
    0x06, 0x01, 0xFF,
    0x09, 0x01,
    0xA1, 0x01,
    0x85, 0x07,
    0x15, 0x00,
    0x26, 0xFF, 0x00,
    0x75, 0x08,
    0x95, 0x07,
    0x09, 0x01,
    0xB1, 0x02,
    0xC0,
};
// clang-format on

TEST(HidDescriptor, BootMouseCountsTheIdByteWithoutReportIds) {
    const HidDescriptorInfo info = parse(BOOT_MOUSE);
    EXPECT_TRUE(info.wellFormed);
    EXPECT_FALSE(info.usesReportIds);
    expectCollections(info, {{0x01, 0x02, 4, 0}});
    ASSERT_EQ(info.collections[0].reports.size(), 1u);
    const HidReportInfo& r = info.collections[0].reports[0];
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.inputBytes, 3u);
    EXPECT_EQ(r.outputBytes, 0u);
    EXPECT_EQ(r.featureBytes, 0u);
}

TEST(HidDescriptor, KeyboardWithReportIds) {
    const HidDescriptorInfo info = parse(KEYBOARD_WITH_IDS);
    EXPECT_TRUE(info.wellFormed);
    EXPECT_TRUE(info.usesReportIds);
    expectCollections(info, {{0x01, 0x06, 9, 0}, {0x0C, 0x01, 3, 0}});
    ASSERT_EQ(info.collections[0].reports.size(), 1u);
    EXPECT_EQ(info.collections[0].reports[0].id, 1);
    EXPECT_EQ(info.collections[0].reports[0].inputBytes, 8u);
    EXPECT_EQ(info.collections[0].reports[0].outputBytes, 1u);
    ASSERT_EQ(info.collections[1].reports.size(), 1u);
    EXPECT_EQ(info.collections[1].reports[0].id, 2);
    EXPECT_EQ(info.collections[1].reports[0].inputBytes, 2u);
}

TEST(HidDescriptor, GamingMouseCollectionsInOrder) {
    const HidDescriptorInfo info = parse(GAMING_MOUSE);
    EXPECT_TRUE(info.wellFormed);
    EXPECT_TRUE(info.usesReportIds);
    expectCollections(info, {{0x01, 0x02, 7, 0},
                             {0x01, 0x06, 9, 0},
                             {0x0C, 0x01, 3, 0},
                             {0xFF00, 0x01, 8, 0},
                             {0xFF01, 0x01, 0, 8}});
    const std::vector<std::uint8_t> ids = {1, 2, 3, 6, 7};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(info.collections[i].reports.size(), 1u) << i;
        EXPECT_EQ(info.collections[i].reports[0].id, ids[i]);
    }
    EXPECT_TRUE(info.collections[3].hasInputReport(6));
    EXPECT_FALSE(info.collections[3].hasInputReport(7));
    EXPECT_FALSE(info.collections[4].hasInputReport(7));  // feature only
    EXPECT_EQ(info.collections[4].reports[0].featureBytes, 7u);
}

TEST(HidDescriptor, LongItemsAreSkippedWhole) {
    // The long item's data bytes look like Collection/End Collection items; they must not count.
    const Bytes withLong = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85,
                            0x06, 0xFE, 0x04, 0x20, 0xA1, 0x01, 0x81, 0x02,  // long item
                            0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0xC0};
    const HidDescriptorInfo info = parse(withLong);
    EXPECT_TRUE(info.wellFormed);
    expectCollections(info, {{0xFF00, 0x01, 4, 0}});
}

TEST(HidDescriptor, PushAndPopRestoreReportIdAndSizes) {
    const Bytes bytes = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,  //
                         0x85, 0x01, 0x75, 0x08, 0x95, 0x02,  // id 1, 2 x 8 bits
                         0xA4,                                // Push
                         0x85, 0x02, 0x95, 0x05, 0x81, 0x02,  // id 2: 5 bytes
                         0xB4,                                // Pop
                         0x81, 0x02,                          // id 1 again: 2 bytes
                         0xC0};
    const HidDescriptorInfo info = parse(bytes);
    EXPECT_TRUE(info.wellFormed);
    expectCollections(info, {{0x01, 0x02, 6, 0}});
    const auto& reports = info.collections[0].reports;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].id, 1);
    EXPECT_EQ(reports[0].inputBytes, 2u);
    EXPECT_EQ(reports[1].id, 2);
    EXPECT_EQ(reports[1].inputBytes, 5u);
}

TEST(HidDescriptor, UsageOfCollection) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t page;
        std::uint16_t usage;
    };
    const Case cases[] = {
        {"four-byte usage carries its page",
         {0x05, 0x01, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01, 0xC0},
         0xFF00,
         0x01},
        {"page given after the usage applies", {0x09, 0x02, 0x05, 0x01, 0xA1, 0x01, 0xC0}, 1, 2},
        {"first usage names the collection",
         {0x05, 0x0C, 0x09, 0x01, 0x09, 0xE9, 0xA1, 0x01, 0xC0},
         0x0C,
         0x01},
        {"usage minimum when there is no usage",
         {0x05, 0x01, 0x19, 0x04, 0x29, 0x05, 0xA1, 0x01, 0xC0},
         1,
         4},
        {"usages do not outlive their main item",
         {0x05, 0x01, 0x09, 0x02, 0x81, 0x02, 0xA1, 0x01, 0xC0},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HidDescriptorInfo info = parse(c.bytes);
        ASSERT_EQ(info.collections.size(), 1u);
        EXPECT_EQ(info.collections[0].usagePage, c.page);
        EXPECT_EQ(info.collections[0].usage, c.usage);
    }
}

TEST(HidDescriptor, BitsRoundUpPerReport) {
    // 13 one-bit inputs and 9 one-bit features in report 5.
    const Bytes bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05, 0x75,
                         0x01, 0x95, 0x0D, 0x81, 0x02, 0x95, 0x09, 0xB1, 0x02, 0xC0};
    const HidDescriptorInfo info = parse(bytes);
    expectCollections(info, {{0xFF00, 0x01, 3, 3}});
    EXPECT_EQ(info.collections[0].reports[0].inputBytes, 2u);
    EXPECT_EQ(info.collections[0].reports[0].featureBytes, 2u);
}

TEST(HidDescriptor, MalformedInputGetsWhatCouldBeRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<Expected> collections;
        bool wellFormed;
    };
    // A vendor collection with 4 input bytes, closed.
    const Bytes vendor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                          0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xC0};
    auto with = [&vendor](Bytes tail) {
        Bytes b = vendor;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}, true},
        {"a single prefix byte without its data", {0x26}, {}, false},
        {"truncated short item", with({0x26, 0xFF}), {{0xFF00, 1, 5, 0}}, false},
        {"truncated four-byte item", with({0x27, 0xFF, 0xFF, 0xFF}), {{0xFF00, 1, 5, 0}}, false},
        {"truncated long item", with({0xFE, 0x10, 0x00, 0x01, 0x02}), {{0xFF00, 1, 5, 0}}, false},
        {"long item without its header", with({0xFE, 0x01}), {{0xFF00, 1, 5, 0}}, false},
        {"end collection without a collection",
         {0xC0, 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0},
         {{1, 2, 3, 0}},
         false},
        {"collection never closed",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xA1, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0},
         {{1, 2, 3, 0}},
         false},
        {"data item outside every collection",
         {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x95, 0x01, 0x81,
          0x02, 0xC0},
         {{1, 6, 2, 0}},
         false},
        {"report id 0 is ignored",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xC0},
         {{1, 2, 3, 0}},
         false},
        {"report id above 255 is ignored",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x86, 0x00, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02,
          0xC0},
         {{1, 2, 3, 0}},
         false},
        {"absurd size and count are capped",
         {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x77, 0xFF, 0xFF, 0xFF, 0xFF,
          0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02, 0xB1, 0x02, 0xC0},
         {{0xFF00, 1, 0xFFFF, 0xFFFF}},
         false},
        {"many items adding up past the cap",
         [] {
             Bytes b = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x76, 0x00, 0x10, 0x95, 0x10};
             for (int i = 0; i < 300; ++i) b.insert(b.end(), {0x81, 0x02});
             b.push_back(0xC0);
             return b;
         }(),
         {{0xFF00, 1, 0xFFFF, 0}},
         false},
        {"pop on an empty stack", with({0xB4}), {{0xFF00, 1, 5, 0}}, false},
        {"sixteen pushes fit", with(Bytes(HID_MAX_GLOBAL_STACK, 0xA4)), {{0xFF00, 1, 5, 0}}, true},
        {"a seventeenth push overflows",
         with(Bytes(HID_MAX_GLOBAL_STACK + 1, 0xA4)),
         {{0xFF00, 1, 5, 0}},
         false},
        {"reserved item type is skipped", with({0x0D, 0x55}), {{0xFF00, 1, 5, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HidDescriptorInfo info = parse(c.bytes);
        expectCollections(info, c.collections);
        EXPECT_EQ(info.wellFormed, c.wellFormed);
    }
}

TEST(HidDescriptor, CuttingADescriptorKeepsTheCollectionsBeforeTheCut) {
    const HidDescriptorInfo full = parse(GAMING_MOUSE);
    ASSERT_EQ(full.collections.size(), 5u);
    for (std::size_t n = 0; n < GAMING_MOUSE.size(); ++n) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const Bytes cut(GAMING_MOUSE.begin(), GAMING_MOUSE.begin() + static_cast<long>(n));
        const HidDescriptorInfo info = parse(cut);
        ASSERT_LE(info.collections.size(), full.collections.size());
        // Every collection but the last one found was closed before the cut.
        for (std::size_t i = 0; i + 1 < info.collections.size(); ++i) {
            EXPECT_EQ(info.collections[i].caps.inputReportLength,
                      full.collections[i].caps.inputReportLength);
            EXPECT_EQ(info.collections[i].caps.featureReportLength,
                      full.collections[i].caps.featureReportLength);
        }
    }
}

}  // namespace
}  // namespace kor
