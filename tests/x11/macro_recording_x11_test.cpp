// kor-demo on a virtual X server, driven by real X input (xdotool): a macro added on the macro
// page and recorded from keys typed through the keyboard grab, which no other client can take
// while the recording lasts; the macro file it writes then plays on the virtual mouse with the
// recorded keys and delays. Real time: the test waits for another process, never for a clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "XKeyboard.h"
#include "config/SkinItems.h"
#include "macro/KeyNames.h"
#include "support/DemoUnderX.h"

namespace kor {
namespace {

using test::DemoUnderX;

bool xdotool(const QStringList& args) {
    return DemoUnderX::run("xdotool", args).has_value();
}

QStringList clickAt(std::pair<int, int> at) {
    return {"mousemove", QString::number(at.first), QString::number(at.second), "click", "1"};
}

TEST(X11MacroRecording, KeysTypedThroughTheGrabBecomeTheMacroWithTheirGaps) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    test::XKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());

    DemoUnderX demo;
    ASSERT_TRUE(demo.start());
    const int before = demo.macros().count;
    ASSERT_LT(before, 12);

    // The macro page; a name typed into the name edit; Add.
    const SkinLayouts& l = demo.layouts();
    ASSERT_TRUE(xdotool(clickAt(demo.mainItem(mainitem::PAGE_TAB_MACRO))));
    QStringList typing = clickAt(demo.control(l.macroNameEditRect));
    typing << "key"
           << "ctrl+a"
           << "type"
           << "--delay"
           << "20"
           << "typed";
    ASSERT_TRUE(xdotool(typing));
    ASSERT_TRUE(xdotool(clickAt(demo.macroItem(advanceditem::ADD_MACRO))));
    ASSERT_TRUE(demo.waitForMacros([&](const UserMacros& m) {
        return m.count == before + 1 &&
               m.records[static_cast<std::size_t>(before)].nameText() == u"typed";
    }));

    // Record: A, left Shift and B, each pressed and released, typed through XTest with gaps.
    // The reference is when the X server had handled each key (measured here), not the gap
    // asked for, so a late wake-up of this test on a busy machine does not count against the
    // program.
    ASSERT_TRUE(xdotool(clickAt(demo.macroItem(advanceditem::RECORD))));
    const int gaps[] = {150, 300, 120, 200, 100};
    const char* const sequence[] = {"a", "a", "Shift_L", "Shift_L", "b", "b"};
    std::vector<std::chrono::steady_clock::time_point> sent;
    for (std::size_t k = 0; k < 6; ++k) {
        ASSERT_TRUE(keyboard.key(sequence[k], k % 2 == 0));
        sent.push_back(std::chrono::steady_clock::now());
        if (k < 5) std::this_thread::sleep_for(std::chrono::milliseconds(gaps[k]));
    }
    // While it records, no other client may take the keyboard.
    EXPECT_FALSE(keyboard.free());

    ASSERT_TRUE(xdotool(clickAt(demo.macroItem(advanceditem::RECORD))));
    const auto recorded = [&](const UserMacros& m) {
        return m.records[static_cast<std::size_t>(before)].eventCount >= 6;
    };
    ASSERT_TRUE(demo.waitForMacros(recorded));
    const MacroRecord r = demo.macros().records[static_cast<std::size_t>(before)];
    std::string events;
    for (int k = 0; k < r.eventCount; ++k) {
        events += std::to_string(r.events[static_cast<std::size_t>(k)].code) + "/" +
                  std::to_string(r.events[static_cast<std::size_t>(k)].type) + " " +
                  std::to_string(r.delay(static_cast<std::size_t>(k))) + "ms, ";
    }
    ASSERT_EQ(r.eventCount, 6) << events;
    const std::uint8_t codes[] = {4, 4, 225, 225, 5, 5};
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.events[k].code, codes[k]);
        EXPECT_EQ(r.events[k].type, k % 2 == 0 ? EVENT_DOWN : EVENT_UP);
        // Close to the real gap between the keys; bench_ui_recording measures the precision.
        if (k < 5) {
            const auto gap =
                std::chrono::duration_cast<std::chrono::milliseconds>(sent[k + 1] - sent[k]);
            EXPECT_NEAR(r.delay(k), gap.count(), 15);
        }
    }
    EXPECT_EQ(r.delay(5), 30);

    // Bound to a button of the virtual mouse and pressed, the macro the file holds reaches the
    // host with its keys and delays (korctl plays it in virtual time).
    const std::optional<std::string> played = DemoUnderX::run(
        KOR_OUT_DIR "/korctl", {"play", QString::number(before), "--emulate", "--folder",
                                QString::fromStdString(demo.folder().string())});
    ASSERT_TRUE(played);
    std::vector<double> times;
    std::string keyLines;
    std::istringstream lines(*played);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" key ") == std::string::npos) continue;
        times.push_back(std::stod(line.substr(2)));
        keyLines += line.substr(line.find(" key ") + 1) + "; ";
    }
    EXPECT_EQ(keyLines,
              "key down A; key up A; key down LSHIFT; key up LSHIFT; key down B; key up B; ");
    ASSERT_EQ(times.size(), 6u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(times[k + 1] - times[k], std::max<int>(r.delay(k), 15)) << k;
    }

    // Stopped: the keyboard is free again.
    const QDeadlineTimer deadline(10000);
    bool free = keyboard.free();
    while (!free && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        free = keyboard.free();
    }
    EXPECT_TRUE(free);
    EXPECT_TRUE(demo.running());
}

}  // namespace
}  // namespace kor

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
