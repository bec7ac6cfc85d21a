// The demo's "Virtual mouse" window on the emulated bus in virtual time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "demo/DemoLauncher.h"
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

// Times may count from an earlier origin (the demo's start), so reports sent before the window
// opened have their place in the log.
TEST(VirtualMouseWindow, TimesCountFromTheGivenOrigin) {
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    const Duration origin = clock.now();
    clock.advance(2s);
    bus.q5().receiveFeature(std::vector<std::uint8_t>{7, 0x20, 0, 0});
    clock.advance(1s);
    VirtualMouseWindow window(bus, clock, nullptr, origin);
    window.poll();
    EXPECT_TRUE(hasLine(window, "t=2000.000 feature 07 20 00 00"))
        << window.logText().toStdString();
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

// kor-demo's launcher starts what the program asks for and shows it in the window, from the
// playback thread; once the window has gone it only starts.
TEST(DemoLauncher, LaunchesAndShowsThemInTheWindow) {
    struct Recording : Launcher {
        void launchCalculator() override { launched.push_back("calc"); }
        void launchCommandPrompt() override { launched.push_back("prompt"); }
        void openUrl(const std::string& url) override { launched.push_back(url); }
        std::vector<std::string> launched;
    } real;
    DemoLauncher launcher(real);
    VirtualClock clock;
    EmulatedHidBus bus(clock);
    {
        VirtualMouseWindow window(bus, clock);
        launcher.setWindow(&window);
        std::thread player([&] {
            launcher.launchCalculator();
            launcher.launchCommandPrompt();
            launcher.openUrl("file:///guide.html");
        });
        player.join();
        QCoreApplication::processEvents();
        for (const char* line : {"t=0.000 launch calculator", "t=0.000 launch command prompt",
                                 "t=0.000 launch web page file:///guide.html"}) {
            EXPECT_TRUE(hasLine(window, QString::fromLatin1(line)))
                << window.logText().toStdString();
        }
        launcher.setWindow(nullptr);
    }
    launcher.launchCalculator();
    QCoreApplication::processEvents();
    EXPECT_EQ(real.launched,
              (std::vector<std::string>{"calc", "prompt", "file:///guide.html", "calc"}));
}

TEST(DemoLauncher, VirtualMouseWindowGoesBesideTheMainWindow) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize beside(560, 420);
    struct Case {
        QRect main;
        QRect within;
        QPoint mainAt;
        QPoint besideAt;
        int besideWidth = 560;
    };
    const std::vector<Case> cases = {
        // Room on the right.
        {QRect(100, 200, 800, 600), screen, {100, 200}, {912, 200}},
        // Room only on the left.
        {QRect(700, 200, 800, 600), screen, {700, 200}, {128, 200}},
        // Room on neither side, but for both: the main window moves over.
        {QRect(400, 200, 800, 600), screen, {114, 200}, {926, 200}},
        // Too narrow for both: the main window goes to the left edge, beside takes the rest.
        {QRect(240, 150, 800, 600), QRect(0, 0, 1280, 900), {0, 150}, {812, 150}, 468},
        // Narrower than that: beside keeps to the right edge.
        {QRect(100, 150, 800, 600), QRect(0, 0, 1024, 768), {100, 150}, {464, 150}},
        // The main window low on the screen: beside stays on it.
        {QRect(100, 800, 800, 600), screen, {100, 800}, {912, 580}},
        // A screen that does not start at 0.
        {QRect(1700, 100, 800, 600), QRect(1600, 0, 1600, 1000), {1700, 100}, {2512, 100}},
    };
    for (const Case& c : cases) {
        const SideBySide placed = placeBeside(c.main, beside, 400, c.within, 12);
        EXPECT_EQ(placed.main, c.mainAt) << c.main.x();
        EXPECT_EQ(placed.beside, c.besideAt) << c.main.x();
        EXPECT_EQ(placed.besideWidth, c.besideWidth) << c.main.x();
    }
}

}  // namespace
}  // namespace kor
