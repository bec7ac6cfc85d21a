// The demo's "Virtual mouse" window on the emulated bus in virtual time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "demo/VirtualMouseWindow.h"
#include "platform/Clock.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"

namespace kor {
namespace {

using namespace std::chrono_literals;

bool hasLine(const VirtualMouseWindow& w, const QString& line) {
    return w.logText().split('\n').contains(line);
}

TEST(VirtualMouseWindow, HeldButtonsReachTheHostAndTheLogShowsThem) {
    VirtualClock clock;
    clock.advance(5s);  // the log counts from the window's opening
    EmulatedHidBus bus(clock);
    VirtualMouseWindow window(bus, clock);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Virtual mouse"));
    window.show();

    QTest::mousePress(window.buttonWidget(0), Qt::LeftButton);
    EXPECT_EQ(bus.q5().hostLog(),
              (std::vector<HostEvent>{
                  {5s, HostEventKind::ButtonDown, static_cast<std::uint16_t>(HostButton::Left)}}));
    EXPECT_TRUE(hasLine(window, "t=0.000 button down left")) << window.logText().toStdString();
    // Sliding off the button keeps it held.
    QTest::mouseMove(window.buttonWidget(0), QPoint(-50, -50));
    EXPECT_TRUE(window.buttonWidget(0)->held());
    clock.advance(15ms);
    QTest::mouseRelease(window.buttonWidget(0), Qt::LeftButton, {}, QPoint(-50, -50));
    EXPECT_FALSE(window.buttonWidget(0)->held());
    EXPECT_TRUE(hasLine(window, "t=15.000 button up left")) << window.logText().toStdString();

    // What the program sends shows as a feature report, and the key it makes as its name.
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x15, 4, 0, 0, 0, 0, 0});
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x99});
    window.poll();
    EXPECT_TRUE(hasLine(window, "t=15.000 feature 07 15 04 00 00 00 00 00"));
    EXPECT_TRUE(hasLine(window, "t=15.000 key down A"));
    EXPECT_TRUE(hasLine(window, "t=15.000 feature 07 99 (ignored)"));
    // Each line once, however often the log is read.
    window.poll();
    window.poll();
    EXPECT_EQ(window.logText().count(QStringLiteral("key down A")), 1);
    // The report comes before the key it made.
    EXPECT_LT(window.logText().indexOf(QStringLiteral("feature 07 15")),
              window.logText().indexOf(QStringLiteral("key down A")));
}

TEST(VirtualMouseWindow, UnplugAndPlugTheMouse) {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    VirtualMouseWindow window(bus, clock);
    window.show();
    const auto listed = [&] {
        const auto paths = bus.interfaces();
        return std::find(paths.begin(), paths.end(), bus.q5InputPath()) != paths.end();
    };
    ASSERT_TRUE(listed());
    QTest::mouseClick(window.plugWidget(), Qt::LeftButton);
    EXPECT_FALSE(listed());
    EXPECT_FALSE(bus.q5().powered());
    EXPECT_FALSE(window.buttonWidget(3)->isEnabled());
    EXPECT_TRUE(hasLine(window, "t=0.000 mouse unplugged"));
    QTest::mouseClick(window.plugWidget(), Qt::LeftButton);
    EXPECT_TRUE(listed());
    EXPECT_TRUE(window.buttonWidget(3)->isEnabled());
    EXPECT_TRUE(hasLine(window, "t=0.000 mouse plugged in"));
}

TEST(VirtualMouseWindow, ReadsTheLogsLessOftenWhileTheMouseIsQuiet) {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    VirtualMouseWindow window(bus, clock);
    EXPECT_EQ(window.pollInterval(), VirtualMouseWindow::POLL_INTERVAL_MS);
    for (int i = 0; i < VirtualMouseWindow::QUIET_POLLS; ++i) window.pollTick();
    EXPECT_EQ(window.pollInterval(), VirtualMouseWindow::QUIET_POLL_INTERVAL_MS);
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x17, 0x00, 0xE9});
    window.pollTick();
    EXPECT_EQ(window.pollInterval(), VirtualMouseWindow::POLL_INTERVAL_MS);
    EXPECT_TRUE(hasLine(window, "t=0.000 consumer 0x00E9")) << window.logText().toStdString();
}

TEST(VirtualMouseWindow, LaunchesFromAnyThreadAppearInTheLog) {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    VirtualMouseWindow window(bus, clock);
    std::thread player([&] { window.noteLaunch(QStringLiteral("calculator")); });
    player.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasLine(window, "t=0.000 launch calculator")) << window.logText().toStdString();
}

}  // namespace
}  // namespace kor
