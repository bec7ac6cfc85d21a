// The macro page controls' key helpers: the ages of key events from their own timestamps and the
// scan codes of key events made without one.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <cstdint>

#include "ui/MacroPageControls.h"

namespace kor {
namespace {

TEST(KeyAges, AgeIsHowMuchLaterThanTheQuickestKeyAKeyArrives) {
    struct Step {
        std::uint64_t timestamp;  // the display server's
        std::uint64_t now;        // this program's
        int age;
    };
    // The server's clock runs 5000 ms behind, with 32-bit wrap-around on the way.
    constexpr std::uint64_t WRAP = 1ull << 32;
    const Step steps[] = {
        {1000, 6003, 0},              // the first sets the base
        {1100, 6110, 7},              // 7 ms later than the base
        {1200, 6201, 0},              // quicker than any before: the new base
        {1300, 6301 + 1500, 1000},    // 1.5 s late counts as 1 s
        {0, 9000, 0},                 // no timestamp: no age
        {WRAP - 10, WRAP + 4991, 0},  // the server's 32-bit time about to wrap
        {5, WRAP + 5010, 4},          // and wrapped
    };
    KeyAges ages;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.timestamp);
        EXPECT_EQ(ages.ageOf(s.timestamp, s.now), s.age);
    }
    ages.reset();
    EXPECT_EQ(ages.ageOf(2000, 90000), 0);
    EXPECT_EQ(ages.ageOf(2010, 90013), 3);
}

TEST(NativeScanCodes, EventsWithoutOneGetThoseOfTheKeysTheWindowActsOn) {
    struct Case {
        Qt::Key key;
        std::uint32_t scan;  // given
        std::uint32_t expected;
    };
    const Case cases[] = {{Qt::Key_Return, 0, 36},   {Qt::Key_Enter, 0, 104},
                          {Qt::Key_Escape, 0, 9},    {Qt::Key_F10, 0, 76},
                          {Qt::Key_A, 0, 0},         {Qt::Key_A, 38, 38},
                          {Qt::Key_Return, 104, 104}};
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.scan, 0, 0);
        EXPECT_EQ(nativeScanCodeOf(event), c.expected) << c.key;
    }
}

}  // namespace
}  // namespace kor
