// The page controller without a window: hit tests, hover repaints, and what presses and
// releases do on each page.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/SettingsRules.h"
#include "grid_layouts.h"
#include "ui/logic/PageController.h"

namespace kor {
namespace {

using test::centreOf;
using test::EMPTY_SPOT;

class PageControllerTest : public ::testing::Test {
  protected:
    PageControllerTest() : layouts(test::gridLayouts()), controller(settings, layouts) {
        putResetDefaults(settings);
    }

    WindowPoint main(int i) const {
        return centreOf(layouts.mainItems[static_cast<std::size_t>(i)]);
    }
    WindowPoint colour(int i) const {
        return centreOf(layouts.colourItems[static_cast<std::size_t>(i)]);
    }
    WindowPoint macro(int i) const {
        return centreOf(layouts.advancedItems[static_cast<std::size_t>(i)]);
    }
    // A press and a release at one point; the steps of both.
    Steps click(WindowPoint p) {
        Steps steps = controller.press(p);
        const Steps up = controller.release(p);
        steps.insert(steps.end(), up.begin(), up.end());
        return steps;
    }
    void goTo(int tab) { click(main(tab)); }
    static bool has(const Steps& steps, Step step) {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }

    MouseSettings settings;
    SkinLayouts layouts;
    PageController controller;
};

TEST_F(PageControllerTest, HitTestFindsTheLowestItemAndStopsAtTheLastOne) {
    layouts.mainItems[5] = layouts.mainItems[3];  // two items in one place
    EXPECT_EQ(HitTest(main(3), layouts.mainItems, 114), 3);
    EXPECT_EQ(HitTest(main(60), layouts.mainItems, 114), 60);
    EXPECT_EQ(HitTest(main(60), layouts.mainItems, 19), NO_ITEM);
    EXPECT_EQ(HitTest(EMPTY_SPOT, layouts.mainItems, 114), NO_ITEM);
    // A last index past the table's end stops at the end.
    EXPECT_EQ(HitTest(main(123), layouts.mainItems, 1000), 123);
}

TEST_F(PageControllerTest, MainTableIsHitOnlyInTheFrameOffTheMainPage) {
    controller.mouseMove(main(60));
    EXPECT_EQ(controller.state().mainHover, 60);
    goTo(mainitem::PAGE_TAB_MACRO);
    controller.mouseMove(main(60));
    EXPECT_EQ(controller.state().mainHover, NO_ITEM);
    controller.mouseMove(main(mainitem::RESET));
    EXPECT_EQ(controller.state().mainHover, mainitem::RESET);
}

// Each index that changes asks for one repaint of its own; a move that changes none asks for
// nothing. On the macro page the repaint leaves the child controls out.
TEST_F(PageControllerTest, HoverRepaintsOnlyWhenAnIndexChanges) {
    const Step whole{StepKind::Invalidate, 0, PaintArea::Whole};
    const Step paint{StepKind::PaintNow};
    EXPECT_EQ(controller.mouseMove(EMPTY_SPOT), Steps{});
    EXPECT_EQ(controller.mouseMove(main(30)), (Steps{whole, paint}));
    EXPECT_EQ(controller.mouseMove({main(30).x + 1, main(30).y}), Steps{});
    EXPECT_EQ(controller.mouseMove(main(31)), (Steps{whole, paint}));
    // From a main item straight onto a colour item: two indices change.
    EXPECT_EQ(controller.mouseMove(colour(2)), (Steps{whole, paint, whole, paint}));
    EXPECT_EQ(controller.mouseMove(EMPTY_SPOT), (Steps{whole, paint}));

    goTo(mainitem::PAGE_TAB_MACRO);
    controller.mouseMove(EMPTY_SPOT);
    const Step macroArea{StepKind::Invalidate, 0, PaintArea::MacroPage};
    EXPECT_EQ(controller.mouseMove(macro(12)), (Steps{macroArea, paint}));
}

TEST_F(PageControllerTest, MainPagePressesEditTheSettings) {
    using namespace mainitem;
    click(main(WHEEL_MODE_LAST));
    EXPECT_EQ(settings.WHEEL_STATUS, 1);
    click(main(WHEEL_MODE_FIRST));
    EXPECT_EQ(settings.WHEEL_STATUS, 0);

    click(main(dpiGridCell(2, 0)));
    EXPECT_EQ(settings.DPI_SET[2], 0);
    click(main(dpiGridCell(3, 11)));
    EXPECT_EQ(settings.DPI_SET[3], 11);

    // Levels 0 and 2 enabled, 2 current: switching 2 off moves on past 3 to 0.
    settings.DPI_SET_EN = {1, 0, 1, 0};
    settings.DPI_LEVEL = 2;
    click(main(dpiEnable(2)));
    EXPECT_EQ(settings.DPI_LEVEL, 0);
    EXPECT_EQ(settings.DPI_SET_EN[2], 0);
    // A disabled level cannot be selected; an enabled one can.
    click(main(dpiSelect(3)));
    EXPECT_EQ(settings.DPI_LEVEL, 0);
    click(main(dpiEnable(3)));
    click(main(dpiSelect(3)));
    EXPECT_EQ(settings.DPI_LEVEL, 3);
}

TEST_F(PageControllerTest, MainPagePressSteps) {
    using namespace mainitem;
    struct Case {
        int item;  // NO_ITEM: empty window area
        Step expected;
    };
    const Case cases[] = {
        {SAVE, {StepKind::SaveProfile}},
        {IMPORT_SETTINGS, {StepKind::ImportSettings}},
        {EXPORT_SETTINGS, {StepKind::ExportSettings}},
        {buttonRow(0), {StepKind::OpenFunctionPopup, buttonRow(0)}},
        {BUTTON_ROW_LAST, {StepKind::OpenFunctionPopup, BUTTON_ROW_LAST}},
        {NO_ITEM, {StepKind::StartWindowMove}},
    };
    for (const Case& c : cases) {
        const Steps steps = controller.press(c.item == NO_ITEM ? EMPTY_SPOT : main(c.item));
        controller.release(EMPTY_SPOT);
        // Every main page press first closes an open function popup.
        ASSERT_FALSE(steps.empty());
        EXPECT_TRUE(has(steps, {StepKind::CloseFunctionPopup})) << c.item;
        EXPECT_TRUE(has(steps, c.expected)) << c.item;
    }
    // Items without an action do nothing but the pressed look.
    controller.mouseMove(main(21));
    const Steps label = controller.press(main(21));
    EXPECT_EQ(label, (Steps{{StepKind::Invalidate}, {StepKind::CloseFunctionPopup}}));
    EXPECT_TRUE(controller.state().itemPressed);
    controller.release(main(21));
    EXPECT_FALSE(controller.state().itemPressed);
}

TEST_F(PageControllerTest, MacroPagePressesSetSpeedsAndFireTime) {
    using namespace advanceditem;
    goTo(mainitem::PAGE_TAB_MACRO);
    click(macro(POINTER_SPEED_FIRST + 7));
    EXPECT_EQ(settings.DPI_SPEED, 7);
    click(macro(WHEEL_SPEED_LAST));
    EXPECT_EQ(settings.WHEEL_SPEED, 9);

    const SkinItem& bar = layouts.advancedItems[FIRE_TIME_BAR];
    struct Case {
        int x;
        int fireTime;
    };
    // Left edge 0; the last pixel of a 100-pixel bar 99 * 300 / 100.
    for (const Case c : {Case{bar.x, 0}, Case{bar.x + 50, 150}, Case{bar.x + 99, 297}}) {
        click({c.x, bar.y + 1});
        EXPECT_EQ(settings.FIRE_TIME, c.fireTime) << c.x;
    }
    settings.FIRE_TIME = 300;
    click(macro(FIRE_TIME_UP));
    EXPECT_EQ(settings.FIRE_TIME, 300);
    settings.FIRE_TIME = 0;
    click(macro(FIRE_TIME_DOWN));
    EXPECT_EQ(settings.FIRE_TIME, 0);
    click(macro(FIRE_TIME_UP));
    EXPECT_EQ(settings.FIRE_TIME, 1);

    // Items 0 ... 7 go to the macro editor.
    for (int item = IMPORT_MACROS; item <= LOOP_MODE; ++item) {
        EXPECT_TRUE(has(click(macro(item)), {StepKind::MacroPageItem, item})) << item;
    }
    // Dragging only where neither a frame item nor a macro page item is.
    EXPECT_TRUE(has(controller.press(EMPTY_SPOT), {StepKind::StartWindowMove}));
    controller.release(EMPTY_SPOT);
    EXPECT_FALSE(has(controller.press(main(mainitem::RESET)), {StepKind::StartWindowMove}));
    controller.release(EMPTY_SPOT);
}

TEST_F(PageControllerTest, ColourPagePressesSetTheLedMode) {
    goTo(mainitem::PAGE_TAB_COLOUR);
    click(colour(2));
    EXPECT_EQ(settings.LED_STATUS, 2);
    click(colour(colouritem::HIT_LAST));  // no action
    EXPECT_EQ(settings.LED_STATUS, 2);
    EXPECT_TRUE(has(controller.press(EMPTY_SPOT), {StepKind::StartWindowMove}));
}

TEST_F(PageControllerTest, PageMovesCreateAndDestroyTheControlsAndRunThePreview) {
    using namespace mainitem;
    const Step whole{StepKind::Invalidate};
    const Step toMacro[] = {{StepKind::Invalidate, 0, PaintArea::MacroPage},
                            {StepKind::CreateMacroControls},
                            {StepKind::PaintNow},
                            {StepKind::RebuildMacroList},
                            {StepKind::PaintNow}};
    struct Case {
        int tab;
        Page page;
        Steps tail;  // the page move's steps, after the pressed look
    };
    const Case cases[] = {
        {PAGE_TAB_MACRO, Page::Macro, Steps(std::begin(toMacro), std::end(toMacro))},
        {PAGE_TAB_COLOUR,
         Page::Colour,
         {{StepKind::StartLedPreview}, {StepKind::DestroyMacroControls}, whole}},
        {PAGE_TAB_MACRO, Page::Macro,
         [&] {
             Steps s{{StepKind::StopLedPreview}};
             s.insert(s.end(), std::begin(toMacro), std::end(toMacro));
             return s;
         }()},
        {PAGE_TAB_MAIN, Page::Main, {{StepKind::DestroyMacroControls}, whole}},
        {PAGE_TAB_COLOUR, Page::Colour, {{StepKind::StartLedPreview}, whole}},
        {PAGE_TAB_MAIN, Page::Main, {{StepKind::StopLedPreview}, whole}},
    };
    for (const Case& c : cases) {
        controller.mouseMove(main(c.tab));
        Steps steps = controller.press(main(c.tab));
        controller.release(main(c.tab));
        // First the pressed look, and on the main page the closing of a function popup.
        ASSERT_EQ(steps.front(), whole);
        steps.erase(steps.begin());
        if (steps.front().kind == StepKind::CloseFunctionPopup) steps.erase(steps.begin());
        EXPECT_EQ(steps, c.tail) << c.tab;
        EXPECT_EQ(controller.state().page, c.page) << c.tab;
    }
}

TEST_F(PageControllerTest, ReleaseActsOnTheFrameItemUnderThePointer) {
    using namespace mainitem;
    struct Case {
        int item;
        Step expected;
        bool hoverCleared;
    };
    const Case cases[] = {
        {LEAVE, {StepKind::LeaveToApplied}, true},
        {APPLY, {StepKind::Apply}, false},
        {profileTab(3), {StepKind::SelectProfile, 3}, false},
        {MINIMISE, {StepKind::Minimise}, true},
        {CLOSE, {StepKind::CloseToTray}, true},
        {RESET, {StepKind::ResetToDefaults}, false},
        {LANGUAGE_CHINESE, {StepKind::SwitchLanguage, 0}, false},
        {LANGUAGE_ENGLISH, {StepKind::SwitchLanguage, 1}, false},
        {WEB_SITE, {StepKind::OpenWebSite}, false},
    };
    for (const Case& c : cases) {
        // Pressed elsewhere, released on the item.
        controller.press(main(21));
        const Steps steps = controller.release(main(c.item));
        EXPECT_TRUE(has(steps, c.expected)) << c.item;
        EXPECT_EQ(controller.state().mainHover == NO_ITEM, c.hoverCleared) << c.item;
    }
    // Released on the item it was pressed on, but the pointer left it: nothing.
    controller.press(main(APPLY));
    EXPECT_FALSE(has(controller.release(EMPTY_SPOT), {StepKind::Apply}));
}

}  // namespace
}  // namespace kor
