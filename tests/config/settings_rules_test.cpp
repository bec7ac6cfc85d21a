/*
 * Tests the mouse-settings rules: tables that map stored numbers to pointer speed, wheel lines and
 * the next USB speed step, and clamps for the DPI step, LED mode and fire time. It also covers the
 * reset defaults and the editing operations on button functions, DPI levels and fire time. Small
 * helpers copy the button and DPI-enable arrays of MouseSettings into std::array, so a whole row
 * compares in one EXPECT_EQ. Each table-driven case starts from a fresh MouseSettings, sets only
 * the fields the rule reads, calls one operation and checks the result, naming the case in the
 * failure message.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FunctionCodes.h"
#include "config/SettingsRules.h"

namespace kor {
namespace {

using Buttons = std::array<std::int32_t, BUTTON_COUNT>;
using Levels = std::array<std::uint8_t, DPI_LEVEL_COUNT>;

// Copies the first BUTTON_COUNT entries of K so a whole button row compares as one value.
Buttons buttonsOf(const MouseSettings& s) {
    Buttons b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = s.K[i];
    return b;
}

// The reverse of buttonsOf: writes a row of codes into K.
void setButtons(MouseSettings& s, const Buttons& b) {
    for (std::size_t i = 0; i < b.size(); ++i) s.K[i] = b[i];
}

// Same copy for the DPI level enable flags.
Levels enabledOf(const MouseSettings& s) {
    Levels l{};
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = s.DPI_SET_EN[i];
    return l;
}

TEST(SettingsTables, PointerSpeedWheelLinesAndUsbStep) {
    const std::array<int, 10> speeds = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    // A stored value from 0 to 9 indexes the table. Anything else, including negative values, gets
    // the top speed of 18.
    for (int v = 0; v < 10; ++v) EXPECT_EQ(pointerSpeedOf(v), speeds[std::size_t(v)]) << v;
    for (int v : {10, 200, 255, -1}) EXPECT_EQ(pointerSpeedOf(v), 18) << v;

    EXPECT_EQ(wheelLinesOf(0), 1);
    EXPECT_EQ(wheelLinesOf(2), 3);
    EXPECT_EQ(wheelLinesOf(9), 10);
    // The expected lines are value + 1, so 255 + 1 wraps to 0 in 8 bits instead of giving 256.
    EXPECT_EQ(wheelLinesOf(255), 0);  // 8-bit arithmetic

    const std::array<std::pair<int, int>, 6> steps = {
        {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {7, 8}, {255, 0}}};
    for (auto [from, to] : steps) {
        EXPECT_EQ(nextUsbSpeed(static_cast<std::uint8_t>(from)), to) << from;
    }
}

TEST(SettingsTables, OutOfRangeStepsLedModesAndFireTimesUseTheNearestValidValue) {
    // Out-of-range values are pulled to the nearest valid one: step 15 becomes 11, step −1 becomes
    // 0, and LED mode 9 becomes 3.
    EXPECT_EQ(usedDpiStep(15), 11);
    EXPECT_EQ(usedDpiStep(-1), 0);
    EXPECT_EQ(usedLedMode(9), 3);
    EXPECT_EQ(usedLedMode(2), 2);
    // Fire time is clamped to 0 to 300, and INT_MIN and INT_MAX must not overflow.
    const std::pair<int, int> fireTimes[] = {{-999, 0},  {-1, 0},    {0, 0},       {7, 7},
                                             {300, 300}, {301, 300}, {INT_MIN, 0}, {INT_MAX, 300}};
    for (auto [stored, used] : fireTimes) EXPECT_EQ(usedFireTime(stored), used) << stored;
}

TEST(SettingsTables, DpiLevelsAreZeroToThree) {
    for (const int level : {0, 1, 2, 3}) EXPECT_TRUE(isDpiLevel(level)) << level;
    for (const int level : {-1, 4, 255, INT_MIN, INT_MAX}) EXPECT_FALSE(isDpiLevel(level)) << level;
}

TEST(SettingsRules, ResetDefaultsKeepMacroMode) {
    for (int macroMode : {0, 1, 7}) {
        MouseSettings s;
        setButtons(s, {9, 9, 9, 9, 9, 9, 9});
        s.DPI_LEVEL = 3;
        s.WHEEL_STATUS = 1;
        s.MACRO_MODE2 = macroMode;
        for (auto& v : s.DPI_SET) v = 200;
        for (auto& v : s.DPI_SET_EN) v = 0;
        s.LED_STATUS = 3;
        s.DPI_SPEED = 9;
        s.WHEEL_SPEED = 9;
        s.USB_SPEED = 0;
        s.FIRE_TIME = 300;

        // Every field set above is expected to be overwritten except MACRO_MODE2, which shows up
        // unchanged at index 9 of the values.
        putResetDefaults(s);
        // The full row of values in the order profileValues returns them, with PROFILE_KEY_COUNT
        // entries.
        const std::array<int, PROFILE_KEY_COUNT> expected = {
            1, 3, 2, 5, 4, 16, 15, 0, 0, macroMode, 3, 1, 6, 1, 8, 1, 10, 1, 0, 4, 2, 2, 50};
        EXPECT_EQ(profileValues(s), expected);
    }
}

TEST(SettingsRules, DefaultSettingsAreTheResetDefaultsWithMacroModeOff) {
    const std::array<int, PROFILE_KEY_COUNT> expected = {1, 3, 2, 5, 4,  16, 15, 0, 0, 0, 3, 1,
                                                         6, 1, 8, 1, 10, 1,  0,  4, 2, 2, 50};
    // The defaults must equal the reset row with macro mode 0 at index 9.
    EXPECT_EQ(profileValues(defaultSettings()), expected);
}

struct AssignCase {
    const char* name;
    Buttons before;
    int button;
    std::int32_t code;
    Buttons after;
};

// Code 1 is the left click. If the button held the only one, the new code goes in and the next
// button is overwritten with 1. Button 6 has no next button, so it keeps code 1 and the new code
// is dropped. With no left click anywhere, the next button also gets 1. Buttons outside 0 to 6
// change nothing.
TEST(SettingsRules, AssignFunctionKeepsALeftClick) {
    const AssignCase cases[] = {
        {"only left click on 0 gets 2: button 1 takes it",
         {1, 3, 2, 5, 4, 16, 15},
         0,
         2,
         {2, 1, 2, 5, 4, 16, 15}},
        {"only left click on 3 gets 2: button 4 takes it",
         {0, 0, 0, 1, 0, 0, 0},
         3,
         2,
         {0, 0, 0, 2, 1, 0, 0}},
        {"only left click on 6: button 6 keeps it",
         {0, 0, 0, 0, 0, 0, 1},
         6,
         5,
         {0, 0, 0, 0, 0, 0, 1}},
        {"another left click remains", {1, 0, 0, 0, 1, 0, 0}, 0, 3, {3, 0, 0, 0, 1, 0, 0}},
        {"assigning the left click itself", {1, 3, 2, 5, 4, 16, 15}, 2, 1, {1, 3, 1, 5, 4, 16, 15}},
        {"no left click anywhere (missing file)",
         {0, 0, 0, 0, 0, 0, 0},
         2,
         3,
         {0, 0, 3, 1, 0, 0, 0}},
        {"the next button's own function is overwritten",
         {1, 16, 2, 5, 4, 16, 15},
         0,
         43,
         {43, 1, 2, 5, 4, 16, 15}},
        {"button outside 0 ... 6 is ignored", {0, 0, 0, 0, 0, 0, 0}, 7, 3, {0, 0, 0, 0, 0, 0, 0}},
        {"negative button is ignored", {1, 0, 0, 0, 0, 0, 0}, -1, 3, {1, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        MouseSettings s;
        setButtons(s, c.before);
        assignFunction(s, c.button, c.code);
        EXPECT_EQ(buttonsOf(s), c.after) << c.name;
    }
}

// The answer is true whenever no other button holds code 1, even if the asked button does not hold
// it either, as the all-zero row with button 3 shows.
TEST(SettingsRules, IsOnlyLeftClickAsksWhenNoOtherButtonHoldsIt) {
    struct Case {
        Buttons buttons;
        int button;
        bool only;
    };
    const Case cases[] = {
        {{1, 3, 2, 5, 4, 16, 15}, 0, true}, {{1, 3, 2, 5, 4, 16, 15}, 1, false},
        {{1, 0, 0, 0, 0, 0, 1}, 0, false},  {{1, 0, 0, 0, 0, 0, 1}, 6, false},
        {{0, 0, 0, 0, 0, 0, 1}, 6, true},   {{0, 0, 0, 0, 0, 0, 0}, 3, true},
    };
    for (const auto& c : cases) {
        MouseSettings s;
        setButtons(s, c.buttons);
        EXPECT_EQ(isOnlyLeftClick(s, c.button), c.only) << "button " << c.button;
    }
}

struct ToggleCase {
    const char* name;
    Levels enabledBefore;
    int levelBefore;
    int toggled;
    Levels enabledAfter;
    int levelAfter;
};

// Toggling flips one enable flag, but the last enabled level stays on. If the current level ends
// up disabled, DPI_LEVEL moves up to the next enabled level and wraps from 3 to 0. For example,
// with {1,0,1,0} and current level 2, disabling 2 skips the disabled level 3 and lands on 0.
TEST(SettingsRules, DpiLevelSwitchKeepsAnEnabledCurrentLevel) {
    const ToggleCase cases[] = {
        {"enable a disabled level", {1, 0, 0, 0}, 0, 3, {1, 0, 0, 1}, 0},
        {"disable a level that is not current", {1, 1, 0, 0}, 0, 1, {1, 0, 0, 0}, 0},
        {"current level moves to the next enabled", {1, 1, 1, 1}, 1, 1, {1, 0, 1, 1}, 2},
        {"move skips disabled levels and wraps", {1, 0, 1, 0}, 2, 2, {1, 0, 0, 0}, 0},
        {"level 3 is followed by 0", {1, 0, 0, 1}, 3, 3, {1, 0, 0, 0}, 0},
        {"the last enabled level stays on", {0, 1, 0, 0}, 1, 1, {0, 1, 0, 0}, 1},
        {"last enabled level while a disabled level is current",
         {0, 1, 0, 0},
         0,
         1,
         {0, 1, 0, 0},
         1},
        {"level outside 0 ... 3 is ignored", {1, 0, 0, 0}, 0, 4, {1, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        MouseSettings s;
        for (std::size_t j = 0; j < DPI_LEVEL_COUNT; ++j) s.DPI_SET_EN[j] = c.enabledBefore[j];
        s.DPI_LEVEL = c.levelBefore;
        toggleDpiLevel(s, c.toggled);
        EXPECT_EQ(enabledOf(s), c.enabledAfter) << c.name;
        EXPECT_EQ(s.DPI_LEVEL, c.levelAfter) << c.name;
    }
}

// The expectation that level 1 is refused relies on a default MouseSettings having level 1
// disabled. Level 4 is outside 0 to 3 and is also ignored.
TEST(SettingsRules, SelectDpiLevelOnlyOnEnabledLevels) {
    MouseSettings s;
    s.DPI_SET_EN[2] = 1;
    s.DPI_LEVEL = 0;
    selectDpiLevel(s, 1);
    EXPECT_EQ(s.DPI_LEVEL, 0);
    selectDpiLevel(s, 2);
    EXPECT_EQ(s.DPI_LEVEL, 2);
    selectDpiLevel(s, 4);
    EXPECT_EQ(s.DPI_LEVEL, 2);
}

// A stored value outside the range is clamped before the step and again after it. So 500 down
// gives 299, −7 up gives 1, and 300 up stays 300.
TEST(SettingsRules, FireTimeStepsStayWithinRange) {
    struct Case {
        std::int32_t before;
        bool up;
        std::int32_t after;
    };
    const Case cases[] = {{50, true, 51},   {299, true, 300},     {300, true, 300},
                          {50, false, 49},  {1, false, 0},        {0, false, 0},
                          {500, true, 300}, {500, false, 299},    {-7, false, 0},
                          {-7, true, 1},    {INT_MAX, true, 300}, {INT_MIN, false, 0}};
    for (const auto& c : cases) {
        MouseSettings s;
        s.FIRE_TIME = c.before;
        if (c.up) {
            fireTimeUp(s);
        } else {
            fireTimeDown(s);
        }
        EXPECT_EQ(s.FIRE_TIME, c.after) << c.before << (c.up ? " up" : " down");
    }
}

// The expected values fit offset × 300 / width with integer division, with the offset held within
// 0 to width − 1. For example, 399 of 400 gives 299 (299.25 cut), and 150 of 100 is held to 99,
// giving 297.
TEST(SettingsRules, FireTimeBarClick) {
    struct Case {
        int offset;
        int width;
        std::int32_t fireTime;
    };
    const Case cases[] = {{0, 100, 0},     {99, 100, 297}, {50, 100, 150}, {299, 300, 299},
                          {399, 400, 299}, {-3, 100, 0},   {150, 100, 297}};
    for (const auto& c : cases) {
        MouseSettings s;
        s.FIRE_TIME = 77;
        setFireTimeFromBar(s, c.offset, c.width);
        EXPECT_EQ(s.FIRE_TIME, c.fireTime) << c.offset << "/" << c.width;
    }
    MouseSettings s;
    s.FIRE_TIME = 77;
    setFireTimeFromBar(s, 0, 0);  // no bar: nothing changes
    EXPECT_EQ(s.FIRE_TIME, 77);
}

}  // namespace
}  // namespace kor
