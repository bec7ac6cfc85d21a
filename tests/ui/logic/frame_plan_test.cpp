// What each frame shows, planned without Qt: looks of hovered, pressed and chosen items, the
// DPI grid, the fire-time bar, the LED preview and the labels; values from hand-edited files
// never reach outside a table.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/SettingsRules.h"
#include "device/DeviceValues.h"
#include "grid_layouts.h"
#include "ui/logic/FramePlan.h"

namespace kor {
namespace {

// Each test starts from the grid layouts, reset-default settings, profile 1 and language 1
// (English labels, as the macro page test shows), then changes only the inputs it checks; cases
// inside one test share these inputs, so a field set by one case stays set for the next.
class FramePlanTest : public ::testing::Test {
  protected:
    FramePlanTest() : layouts(test::gridLayouts()) {
        // planFrame reads the tables through this pointer, so the fixture's own layouts must live
        // as long as `in`; they are declared first and so built first.
        in.layouts = &layouts;
        putResetDefaults(in.settings);
        in.currentProfile = 1;
        in.language = 1;
    }

    // Expected ops and labels are matched on the item's exact rectangle, so this must copy all
    // four values unchanged.
    FrameRect rect(const SkinItem& item) const { return {item.x, item.y, item.width, item.height}; }
    // An expected copy of the whole item; the trailing empty value is what planned copies carry,
    // so equality with them holds.
    FrameOp copyOf(const SkinItem& item, FramePicture picture) const {
        return {FrameOp::Kind::Copy, picture, rect(item), {}};
    }
    FrameOp mainCopy(int i, FramePicture p) const {
        return copyOf(layouts.mainItems[static_cast<std::size_t>(i)], p);
    }
    // Exact equality: a copy with the right picture but a narrower rectangle, such as the
    // fire-time bar's part, does not match a whole-item copy.
    static bool has(const FramePlan& plan, const FrameOp& op) {
        return std::find(plan.ops.begin(), plan.ops.end(), op) != plan.ops.end();
    }
    // The ops that copy or fill inside one item's rectangle.
    static int opsAt(const FramePlan& plan, FrameRect r) {
        return static_cast<int>(
            std::count_if(plan.ops.begin(), plan.ops.end(), [&](const FrameOp& op) {
                return op.rect.x >= r.x && op.rect.y >= r.y && op.rect.x < r.x + r.width &&
                       op.rect.y < r.y + r.height;
            }));
    }
    // Returns the first label planned for exactly this item's rectangle; a missing label is
    // reported as a test failure.
    const FrameLabel& label(const FramePlan& plan, const SkinItem& item) const {
        const auto found = std::find_if(plan.labels.begin(), plan.labels.end(),
                                        [&](const FrameLabel& l) { return l.item == rect(item); });
        EXPECT_NE(found, plan.labels.end());
        return *found;
    }

    SkinLayouts layouts;
    FrameInputs in;
};

// Filled cells are min(step + 1, 12): step 0 fills 1, step 11 fills 12, step 200 still 12. Since
// the first fill {101, 41, 8, 9} lies in a 10 x 10 cell with its bottom edge equal, that cell
// starts at (100, 40): the fill spans x 101 to 109 and y 41 to 50.
TEST_F(FramePlanTest, GridRowsFillOneCellMoreThanTheirStepInTheLevelColour) {
    struct Case {
        int level;
        int step;
        int filled;
        FrameRect firstFill;  // inside the row's first cell, a 10 x 10 item of the grid layout
    };
    // A step above 11 from a hand-edited file fills the row, no more.
    for (const Case c : {Case{2, 0, 1, {101, 41, 8, 9}}, Case{2, 11, 12, {101, 41, 8, 9}},
                         Case{1, 5, 6, {181, 31, 8, 9}}, Case{3, 200, 12, {21, 51, 8, 9}}}) {
        // DPI_SET holds one step per level; both level-2 cases overwrite the same entry, and other
        // levels keep their earlier values.
        in.settings.DPI_SET[static_cast<std::size_t>(c.level)] = static_cast<std::uint8_t>(c.step);
        const FramePlan plan = planFrame(in);
        int fills = 0;
        for (const FrameOp& op : plan.ops) {
            // Fills are told apart by colour, so other levels' rows, filled in their own colours,
            // are not counted.
            if (op.kind != FrameOp::Kind::Fill ||
                op.colour != LEVEL_COLOURS[static_cast<std::size_t>(c.level)])
                continue;
            // Only the first fill's rectangle is fixed exactly; later fills are checked just
            // against their own cell's edges.
            if (fills == 0) {
                EXPECT_EQ(op.rect, c.firstFill) << c.level << " " << c.step;
            }
            ++fills;
            // Fill k lies inside cell k of the row, leaving its left, top and right edges.
            const SkinItem& cell =
                layouts
                    .mainItems[static_cast<std::size_t>(mainitem::dpiGridCell(c.level, fills - 1))];
            EXPECT_GT(op.rect.x, cell.x);
            EXPECT_GT(op.rect.y, cell.y);
            EXPECT_LT(op.rect.x + op.rect.width, cell.x + cell.width);
            EXPECT_EQ(op.rect.y + op.rect.height, cell.y + cell.height);
        }
        EXPECT_EQ(fills, c.filled) << c.level << " " << c.step;
    }
}

TEST_F(FramePlanTest, ChosenItemsOfTheMainPageShowDown) {
    using namespace mainitem;
    in.settings.DPI_LEVEL = 2;
    // Level 2 chooses selector 2, the enable list turns on levels 0, 2 and 3, and WHEEL_STATUS 1
    // chooses the last wheel mode item.
    in.settings.DPI_SET_EN = {1, 0, 1, 1};
    in.settings.WHEEL_STATUS = 1;
    const FramePlan plan = planFrame(in);
    EXPECT_TRUE(has(plan, mainCopy(dpiSelect(2), FramePicture::Down)));
    EXPECT_FALSE(has(plan, mainCopy(dpiSelect(0), FramePicture::Down)));
    EXPECT_TRUE(has(plan, mainCopy(dpiEnable(0), FramePicture::Down)));
    EXPECT_FALSE(has(plan, mainCopy(dpiEnable(1), FramePicture::Down)));
    EXPECT_TRUE(has(plan, mainCopy(WHEEL_MODE_LAST, FramePicture::Down)));
    EXPECT_FALSE(has(plan, mainCopy(WHEEL_MODE_FIRST, FramePicture::Down)));
}

// A hand-edited DPI_LEVEL outside 0 ... 3 shows no selector, no colour and no readout.
TEST_F(FramePlanTest, DpiLevelOutsideTheLevelsShowsNoSelector) {
    // Values on both sides, including one far below the int16 range, must neither light a selector
    // nor reach past the tables.
    for (const int level : {-1, 4, 200, -70000}) {
        in.settings.DPI_LEVEL = level;
        for (const Page page : {Page::Main, Page::Colour}) {
            in.controller.page = page;
            const FramePlan plan = planFrame(in);
            // No selector, nor the item a selector index past level 3 would reach.
            for (int i = mainitem::DPI_SELECT_FIRST; i < mainitem::DPI_GRID_FIRST; ++i) {
                EXPECT_FALSE(has(plan, mainCopy(i, FramePicture::Down))) << level;
            }
            for (const FrameOp& op : plan.ops) {
                // Every copy is of an item of the tables (or the fire-time bar's part).
                EXPECT_GE(op.rect.x, 0) << level;
                EXPECT_LT(op.rect.y, 320) << level;
            }
            if (page == Page::Colour) {
                // The readout appears only on the colour page; an unknown level gives it empty
                // text.
                EXPECT_EQ(label(plan, layouts.colourItems[colouritem::DPI_READOUT]).text, "")
                    << level;
            }
        }
    }
}

TEST_F(FramePlanTest, HoveredItemShowsOverAndDownWhilePressed) {
    using namespace mainitem;
    // Pressing replaces the hover look rather than adding to it: Down is planned and Over is not.
    in.controller.mainHover = 60;
    EXPECT_TRUE(has(planFrame(in), mainCopy(60, FramePicture::Over)));
    in.controller.itemPressed = true;
    EXPECT_TRUE(has(planFrame(in), mainCopy(60, FramePicture::Down)));
    EXPECT_FALSE(has(planFrame(in), mainCopy(60, FramePicture::Over)));

    // A hovered button row lights its highlight area; its label turns red.
    in.controller.itemPressed = false;
    in.controller.mainHover = buttonRow(2);
    const FramePlan plan = planFrame(in);
    EXPECT_TRUE(has(plan, mainCopy(rowHighlight(buttonRow(2)), FramePicture::Over)));
    EXPECT_EQ(label(plan, layouts.mainItems[buttonRow(2)]).colour, LABEL_RED);
    EXPECT_EQ(label(plan, layouts.mainItems[buttonRow(3)]).colour, LABEL_WHITE);
}

TEST_F(FramePlanTest, FrameItemsFollowTheirFirstMatchingRule) {
    using namespace mainitem;
    struct Case {
        const char* what;
        int currentProfile;
        int hover;
        bool pressed;
        int item;
        std::optional<FramePicture> look;
    };
    // A look of nothing means no copy lands exactly on the item, so the page background shows
    // through.
    const Case cases[] = {
        {"current tab, hovered", 2, profileTab(2), false, profileTab(2), FramePicture::Down},
        {"other tab, hovered", 2, profileTab(4), false, profileTab(4), FramePicture::Over},
        {"other tab, pressed", 2, profileTab(4), true, profileTab(4), FramePicture::Down},
        {"other tab", 2, NO_ITEM, false, profileTab(4), std::nullopt},
        {"profile 0: apply down", 0, NO_ITEM, false, APPLY, FramePicture::Down},
        {"page tab", 1, NO_ITEM, false, PAGE_TAB_MAIN, FramePicture::Down},
        {"language", 1, NO_ITEM, false, LANGUAGE_ENGLISH, FramePicture::Down},
        {"other language", 1, NO_ITEM, false, LANGUAGE_CHINESE, std::nullopt},
    };
    for (const Case& c : cases) {
        // Every case sets all three inputs, so no state leaks between the cases.
        in.currentProfile = c.currentProfile;
        in.controller.mainHover = c.hover;
        in.controller.itemPressed = c.pressed;
        const FramePlan plan = planFrame(in);
        const FrameRect r = rect(layouts.mainItems[static_cast<std::size_t>(c.item)]);
        // The last copy onto the item is what shows (a hovered frame item is copied with
        // the page's hover look first).
        std::optional<FramePicture> shown;
        for (const FrameOp& op : plan.ops) {
            // Ops are drawn in order, so the picture of the last exact-rectangle copy is the one
            // seen.
            if (op.rect == r) shown = op.picture;
        }
        EXPECT_EQ(shown, c.look) << c.what;
    }
}

TEST_F(FramePlanTest, FireTimeBarShowsItsValueAndNeverTheWholeBarWhilePressed) {
    using namespace advanceditem;
    in.controller.page = Page::Macro;
    const SkinItem& bar = layouts.advancedItems[FIRE_TIME_BAR];
    struct Case {
        int fireTime;
        int width;  // 0: no part drawn
    };
    // Hand-edited values outside 0 ... 300 draw as the nearest end.
    for (const Case c : {Case{0, 0}, Case{150, 50}, Case{299, 99}, Case{300, 100}, Case{-5, 0},
                         Case{100000, 100}}) {
        in.settings.FIRE_TIME = c.fireTime;
        const FramePlan plan = planFrame(in);
        const FrameOp part{
            FrameOp::Kind::Copy, FramePicture::Down, {bar.x, bar.y, c.width, bar.height}, {}};
        EXPECT_EQ(has(plan, part), c.width > 0) << c.fireTime;
        // Exactly one op starts on the bar when a part is drawn, so no whole-bar copy is laid
        // under or over it.
        EXPECT_EQ(opsAt(plan, rect(bar)), c.width > 0 ? 1 : 0) << c.fireTime;
        // The readout shows the raw value even when the bar clamps it, so "-5ms" and "100000ms"
        // appear as written.
        EXPECT_EQ(label(plan, layouts.advancedItems[FIRE_TIME_READOUT]).text,
                  std::to_string(c.fireTime) + "ms");
    }
    in.settings.FIRE_TIME = 60;
    in.controller.advancedHover = FIRE_TIME_BAR;
    EXPECT_TRUE(has(planFrame(in), copyOf(bar, FramePicture::Over)));
    in.controller.itemPressed = true;
    // While pressed the whole-bar hover look is dropped and only the 20-pixel part for 60 ms
    // remains.
    EXPECT_EQ(opsAt(planFrame(in), rect(bar)), 1);  // only the part up to 60
}

TEST_F(FramePlanTest, MacroPageShowsSpeedsModesAndItsLabels) {
    using namespace advanceditem;
    in.controller.page = Page::Macro;
    in.settings.DPI_SPEED = 3;
    in.settings.WHEEL_SPEED = 7;
    in.settings.MACRO_MODE2 = 1;
    // A repeating selected macro lights REPEAT_MODE and MACRO_MODE2 1 lights LOOP_MODE; the counts
    // feed the arrow labels.
    in.selectedMacroRepeats = true;
    in.downCount = 4;
    in.upCount = 2;
    in.controller.advancedHover = 12;
    FramePlan plan = planFrame(in);
    const auto item = [&](int i) { return layouts.advancedItems[static_cast<std::size_t>(i)]; };
    EXPECT_TRUE(has(plan, copyOf(item(POINTER_SPEED_FIRST + 3), FramePicture::Down)));
    EXPECT_TRUE(has(plan, copyOf(item(WHEEL_SPEED_FIRST + 7), FramePicture::Down)));
    EXPECT_TRUE(has(plan, copyOf(item(LOOP_MODE), FramePicture::Down)));
    EXPECT_TRUE(has(plan, copyOf(item(REPEAT_MODE), FramePicture::Down)));
    EXPECT_FALSE(has(plan, copyOf(item(RECORD), FramePicture::Down)));
    EXPECT_EQ(label(plan, item(RECORD)).text, "Record");
    EXPECT_EQ(label(plan, item(DOWN_COUNT)).text, "[↓]4");
    EXPECT_EQ(label(plan, item(UP_COUNT)).text, "[↑]2");
    // Hovering advanced item 12 turns its label red while its neighbour 13 stays white.
    EXPECT_EQ(label(plan, item(12)).colour, LABEL_RED);
    EXPECT_EQ(label(plan, item(13)).colour, LABEL_WHITE);
    EXPECT_EQ(plan.labels.size(), 72u);

    in.language = 0;
    // Recording shows RECORD down and switches its label to the stop text; language 0 gives the
    // Chinese text.
    in.recordingActive = true;
    plan = planFrame(in);
    EXPECT_EQ(label(plan, item(RECORD)).text, "停止");
    EXPECT_TRUE(has(plan, copyOf(item(RECORD), FramePicture::Down)));

    // Steps from a hand-edited file: pointer speed above 9 shows step 9, a wheel step outside
    // the ten shows none.
    in.settings.DPI_SPEED = 40;
    in.settings.WHEEL_SPEED = 40;
    plan = planFrame(in);
    EXPECT_TRUE(has(plan, copyOf(item(POINTER_SPEED_LAST), FramePicture::Down)));
    for (int i = WHEEL_SPEED_FIRST; i <= WHEEL_SPEED_LAST; ++i) {
        EXPECT_FALSE(has(plan, copyOf(item(i), FramePicture::Down)));
    }
}

TEST_F(FramePlanTest, ButtonRowsShowFunctionOrUserMacroNames) {
    in.userMacroNames[0] = "first macro";
    in.userMacroNames[11] = "last macro";
    struct Case {
        std::int32_t code;
        std::string text;
    };
    // Codes 1 to 40 name a function ("f" plus the code); 41 to 52 pick user macro names 0 to 11
    // (code minus 41); 0, 53 and negatives show empty text. Row labels stay left-inset in every
    // case.
    for (const Case& c : {Case{41, "first macro"}, Case{52, "last macro"}, Case{0, ""},
                          Case{1, "f1"}, Case{40, "f40"}, Case{53, ""}, Case{-3, ""}}) {
        in.settings.K[4] = c.code;
        const FrameLabel& row = label(planFrame(in), layouts.mainItems[mainitem::buttonRow(4)]);
        EXPECT_EQ(row.text, c.text) << c.code;
        EXPECT_EQ(row.align, LabelAlign::LeftInset);
    }
    const FramePlan plan = planFrame(in);
    // The label count does not depend on the code, so a row with empty text still gets a label.
    EXPECT_EQ(plan.labels.size(), 54u);
    EXPECT_EQ(label(plan, layouts.mainItems[50]).text, "m50");
    EXPECT_EQ(label(plan, layouts.mainItems[50]).align, LabelAlign::Centred);
}

TEST_F(FramePlanTest, ColourPageShowsModePreviewAndAppliedDpi) {
    using namespace colouritem;
    in.controller.page = Page::Colour;
    in.settings.DPI_LEVEL = 1;
    // The readout takes the applied code at DPI_LEVEL (entry 1 here), not the settings' steps, and
    // shows it converted to DPI.
    in.appliedDpiCodes = {1, DPI_STEP_CODES[7], 3, 4};
    const auto preview = layouts.colourItems[LED_PREVIEW];
    struct Case {
        LedPreviewLook look;
        std::optional<FramePicture> picture;  // nothing: the background's pink
    };
    // The look's colour picks the picture; for colour 0 the second field chooses between off and
    // blue, and colour 1 draws nothing over the pink background.
    const Case cases[] = {{{0, true}, FramePicture::PreviewOff},
                          {{0, false}, FramePicture::PreviewBlue},
                          {{1, false}, std::nullopt},
                          {{2, false}, FramePicture::Over},
                          {{3, false}, FramePicture::Down}};
    for (const Case& c : cases) {
        in.preview = c.look;
        const FramePlan plan = planFrame(in);
        EXPECT_EQ(opsAt(plan, rect(preview)), c.picture ? 1 : 0) << c.look.colour;
        if (c.picture) {
            EXPECT_TRUE(has(plan, copyOf(preview, *c.picture))) << c.look.colour;
        }
        EXPECT_EQ(label(plan, layouts.colourItems[DPI_READOUT]).text,
                  std::to_string(DpiOfCode(DPI_STEP_CODES[7])));
        EXPECT_EQ(plan.labels.size(), 33u);
    }
    // A mode above 3 from a hand-edited file shows mode 3 chosen.
    in.settings.LED_STATUS = 9;
    // LED_STATUS is clamped, so 9 lights the colour page's item 3, the last mode.
    EXPECT_TRUE(has(planFrame(in), copyOf(layouts.colourItems[3], FramePicture::Down)));
}

}  // namespace
}  // namespace kor
