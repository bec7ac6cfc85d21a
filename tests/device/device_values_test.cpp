/*
 * Checks the fixed tables in DeviceValues against literal expectations. It covers the DPI for each
 * step code, the consumer usage for each index, how out-of-range DPI levels and LED modes are
 * clamped, and the device value with its DPI and report-rate tracking flags for every function
 * code, the default buttons included.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "config/FunctionCodes.h"
#include "device/DeviceValues.h"

namespace kor {
namespace {

TEST(DeviceValues, DpiOfEachStepCodeAndUnknownCodes) {
    const std::array<int, DPI_STEPS> dpi = {200,  400,  600,  800,  1000, 1200,
                                            1600, 2000, 2400, 3200, 4000, 4800};
    // Pairs each step code with the DPI at the same index, so the two lists must stay in the same
    // order.
    for (std::size_t i = 0; i < DPI_STEP_CODES.size(); ++i) {
        EXPECT_EQ(DpiOfCode(DPI_STEP_CODES[i]), dpi[i]) << "step " << i;
    }
    // Codes outside the step table, negative and large ones included, fall back to 200, the lowest
    // step.
    for (int code : {0, 8, 10, 12, 16, 255, -1, 1000}) {
        EXPECT_EQ(DpiOfCode(code), 200) << "code " << code;
    }
    // The reset levels 3, 6, 8, 10.
    EXPECT_EQ(DpiOfCode(dpiStepCodeOf(3)), 800);
    EXPECT_EQ(DpiOfCode(dpiStepCodeOf(6)), 1600);
    EXPECT_EQ(DpiOfCode(dpiStepCodeOf(8)), 2400);
    EXPECT_EQ(DpiOfCode(dpiStepCodeOf(10)), 4000);
}

TEST(DeviceValues, ConsumerUsageOfIndex) {
    struct Case {
        int index;
        std::uint16_t usage;
    };
    // Indices 0 to 10 have a usage; every index from 11 up and every negative one, down to
    // INT_MIN, gives 0.
    const Case cases[] = {{0, 0x0223}, {9, 0x0192}, {3, 0x00E9}, {10, 0x00B7},
                          {11, 0},     {255, 0},    {-1, 0},     {INT_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(ConsumerUsageOf(c.index), c.usage) << c.index;
    // Code 30 sends the calculator usage, code 21 the home usage.
    EXPECT_EQ(ConsumerUsageOf(30 - 21), 0x192);
    EXPECT_EQ(ConsumerUsageOf(21 - 21), 0x223);
}

TEST(DeviceValues, OutOfRangeStepsAndLedModesSendTheNearestValidCode) {
    struct Case {
        int value;
        std::uint8_t dpiCode;
        std::uint8_t ledCode;
    };
    // dpiStepCodeOf clamps the level into the table: 0 gives the first code 1, and every value
    // from 11 up gives the last code 15. ledCodeOf maps 0, 1 and 2 to 0, 3 and 6, and every mode
    // from 3 up to 7.
    const Case cases[] = {{0, 1, 0},   {1, 2, 3},   {2, 3, 6},    {3, 4, 7},   {4, 5, 7},
                          {11, 15, 7}, {12, 15, 7}, {200, 15, 7}, {255, 15, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(dpiStepCodeOf(c.value), c.dpiCode) << c.value;
        EXPECT_EQ(ledCodeOf(c.value), c.ledCode) << c.value;
    }
}

TEST(DeviceValues, DeviceValueOfEveryFunctionCode) {
    struct Case {
        std::int32_t code;
        DeviceFunction expected;
    };
    // The fields are in the order deviceValue, dpiTracking, rateTracking. Codes 0 to 5 keep their
    // number, 11 to 17 become 7 to 13, 6, 15 and 16 track DPI and 14 tracks the report rate.
    std::vector<Case> cases = {
        {0, {0, false, false}},   {1, {1, false, false}},      {5, {5, false, false}},
        {6, {6, true, false}},    {11, {7, false, false}},     {12, {8, false, false}},
        {13, {9, false, false}},  {14, {10, false, true}},     {15, {11, true, false}},
        {16, {12, true, false}},  {17, {13, false, false}},    {-5, {0, false, false}},
        {261, {0, false, false}}, {INT_MIN, {0, false, false}}};
    // Codes the mouse leaves to the program (or that mean nothing) send 0.
    for (int code : {7, 8, 9, 10, 18, 19, 20, 21, 30, 31, 38, 39, 40, 41, 52, 53, 1000}) {
        cases.push_back({code, {0, false, false}});
    }
    for (const auto& c : cases) EXPECT_EQ(deviceValueOf(c.code), c.expected) << c.code;
}

TEST(DeviceValues, DefaultButtonsGiveTheirDeviceValuesAndDpiTracking) {
    // Only the last two buttons, 5 and 6, default to DPI functions (device values 12 and 11), so
    // only they track DPI.
    const std::array<std::uint8_t, BUTTON_COUNT> values = {1, 3, 2, 5, 4, 12, 11};
    for (std::size_t i = 0; i < BUTTON_COUNT; ++i) {
        const auto f = deviceValueOf(DEFAULT_BUTTON_FUNCTIONS[i]);
        EXPECT_EQ(f.deviceValue, values[i]) << i;
        EXPECT_EQ(f.dpiTracking, i >= 5) << i;
        EXPECT_FALSE(f.rateTracking) << i;
    }
}

}  // namespace
}  // namespace kor
