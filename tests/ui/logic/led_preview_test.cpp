// The colour page's LED preview: its looks and periods per applied LED mode, and its thread in
// virtual time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "ui/logic/LedPreview.h"

namespace kor {
namespace {

using namespace std::chrono_literals;

struct Expected {
    LedPreviewLook look;
    Duration hold;
    Duration period;
};

class LedPreviewTest : public ::testing::Test {
  protected:
    void expectSteps(const std::vector<Expected>& steps, const char* what) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const LedPreview::Timing t = preview.step();
            EXPECT_EQ(preview.look(), steps[i].look) << what << " step " << i;
            EXPECT_EQ(t.hold, steps[i].hold) << what << " step " << i;
            EXPECT_EQ(t.period, steps[i].period) << what << " step " << i;
        }
    }

    SettingsModel model;
    LedPreview preview{model};
};

TEST_F(LedPreviewTest, ModesZeroAndOneAlternateAndStepThroughTheColours) {
    model.settings.DPI_LEVEL = 2;
    model.appliedLedMode = 0;
    preview.begin();
    EXPECT_EQ(preview.look(), (LedPreviewLook{2, false}));
    const Duration slow = LED_PERIOD_SLOW;
    expectSteps({{{3, true}, {}, slow},
                 {{3, false}, {}, slow},
                 {{0, true}, {}, slow},
                 {{0, false}, {}, slow}},
                "mode 0");
    model.appliedLedMode = 1;
    expectSteps({{{1, true}, {}, LED_PERIOD_FAST}}, "mode 1");
    // A new level shows its colour for the hold first.
    model.settings.DPI_LEVEL = 3;
    expectSteps({{{3, false}, LED_LEVEL_HOLD, LED_PERIOD_FAST}, {{0, true}, {}, LED_PERIOD_FAST}},
                "level change");
}

TEST_F(LedPreviewTest, ModesTwoAndThreeFollowTheLevel) {
    model.settings.DPI_LEVEL = 1;
    model.appliedLedMode = 2;
    preview.begin();
    expectSteps({{{1, false}, {}, LED_PERIOD_SLOW}, {{1, false}, {}, LED_PERIOD_SLOW}}, "mode 2");
    model.settings.DPI_LEVEL = 3;
    expectSteps({{{3, false}, {}, LED_PERIOD_SLOW}}, "mode 2, new level");
    model.appliedLedMode = 3;
    expectSteps({{{3, true}, {}, LED_PERIOD_SLOW}}, "mode 3");
    // A mode above 3 counts as 3.
    model.appliedLedMode = 9;
    model.settings.DPI_LEVEL = 0;
    expectSteps({{{0, true}, {}, LED_PERIOD_SLOW}}, "mode 9");
}

// A hand-edited level outside 0 ... 3 has no colour: dark where the level's colour would show,
// and the colour index never leaves 0 ... 3.
TEST_F(LedPreviewTest, LevelOutsideTheLevelsKeepsTheColourInRange) {
    model.settings.DPI_LEVEL = 7;
    model.appliedLedMode = 2;
    preview.begin();
    expectSteps({{{0, true}, {}, LED_PERIOD_SLOW}}, "mode 2");
    model.appliedLedMode = 0;
    model.settings.DPI_LEVEL = -4;
    expectSteps({{{0, true}, LED_LEVEL_HOLD, LED_PERIOD_SLOW}}, "mode 0, new level");
    for (int i = 0; i < 10; ++i) {
        preview.step();
        EXPECT_GE(preview.look().colour, 0);
        EXPECT_LT(preview.look().colour, 4);
    }
}

// The thread in virtual time: a repaint per look, the next look after the period, and stop()
// ends it at once without the period passing.
TEST(ThreadedLedPreview, WorkerStepsInVirtualTimeAndStopsAtOnce) {
    SettingsModel model;
    model.appliedLedMode = 0;
    VirtualClock clock(VirtualClock::Mode::Manual);
    LedPreview preview(model);
    std::atomic<int> repaints{0};
    LedPreviewWorker worker(preview, clock, [&] { ++repaints; });
    worker.start();
    EXPECT_TRUE(worker.running());
    clock.waitForSleepers(1);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(preview.look(), (LedPreviewLook{1, true}));
    clock.advance(LED_PERIOD_SLOW - 1ms);
    EXPECT_EQ(repaints, 1);
    clock.advance(1ms);
    // The thread wakes, steps and sleeps again.
    while (repaints < 2) std::this_thread::yield();
    clock.waitForSleepers(1);
    EXPECT_EQ(preview.look(), (LedPreviewLook{1, false}));
    const Duration before = clock.now();
    worker.stop();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(clock.now(), before);
    worker.start();  // a new run after a stop
    clock.waitForSleepers(1);
    EXPECT_EQ(repaints, 3);
    worker.stop();
}

}  // namespace
}  // namespace kor
