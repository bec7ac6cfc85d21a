/*
 * Turns the main window's pointer moves, presses and releases into edits of the shared
 * MouseSettings and an ordered list of Steps for the window to carry out. Each call first
 * hit-tests the pointer against all three skin item tables and records the hovers in state_. It
 * then acts on the page shown: a press picks a page tab, a setting, a popup or a window drag, and
 * a release acts on the frame items of the main table. goToPage emits the create, destroy, paint
 * and LED preview steps that a move between pages needs. The settings and layouts are held by
 * reference, so both must outlive the controller.
 */
#include "ui/logic/PageController.h"

#include "config/SettingsRules.h"

namespace kor {

namespace {

// Both bounds are inclusive, so every item range below includes its LAST constant.
bool inRange(int v, int first, int last) {
    return v >= first && v <= last;
}

void invalidateWhole(Steps& steps) {
    steps.push_back({StepKind::Invalidate, 0, PaintArea::Whole});
}

}  // namespace

// Main leaves the switch and returns mainHover, the same index that release uses for the frame
// items on every page.
int ControllerState::pageHover() const {
    switch (page) {
        case Page::Macro:
            return advancedHover;
        case Page::Colour:
            return colourHover;
        case Page::Main:
            break;
    }
    return mainHover;
}

PageController::PageController(MouseSettings& settings, const SkinLayouts& layouts)
    : settings_(settings), layouts_(layouts) {}

Steps PageController::mouseMove(WindowPoint p) {
    Steps steps;
    trackHover(p, steps);
    return steps;
}

// All three tables are tested whatever page is shown. The main table is tested only up to a
// page-dependent last index, so the main page reacts to more of its items than the macro and
// colour pages do.
void PageController::trackHover(WindowPoint p, Steps& steps) {
    const int mainLast =
        state_.page == Page::Main ? mainitem::HIT_LAST_MAIN_PAGE : mainitem::HIT_LAST_OTHER_PAGES;
    state_.mainHover = HitTest(p, layouts_.mainItems, mainLast);
    state_.colourHover = HitTest(p, layouts_.colourItems, colouritem::HIT_LAST);
    state_.advancedHover = HitTest(p, layouts_.advancedItems, advanceditem::HIT_LAST);

    // On the macro page the child controls are left out of the repaint.
    const PaintArea area = state_.page == Page::Macro ? PaintArea::MacroPage : PaintArea::Whole;
    // Each table is compared with the hover it last repainted for, so one call gives up to three
    // Invalidate and PaintNow pairs. For example, moving from a main item onto an advanced item
    // changes two indices and yields four steps. Storing the new hover in *last keeps a pointer
    // that stays still from repainting again.
    const std::pair<int, int*> indices[] = {{state_.mainHover, &state_.lastMainHover},
                                            {state_.colourHover, &state_.lastColourHover},
                                            {state_.advancedHover, &state_.lastAdvancedHover}};
    for (const auto& [hover, last] : indices) {
        if (hover == *last) continue;
        steps.push_back({StepKind::Invalidate, 0, area});
        steps.push_back({StepKind::PaintNow});
        *last = hover;
    }
}

Steps PageController::press(WindowPoint p) {
    Steps steps;
    trackHover(p, steps);
    // A hover in any of the three tables counts, even one from a page not shown. The single
    // whole-window repaint for the pressed look also covers the branches below that only change a
    // setting and push no repaint of their own.
    if (state_.mainHover != NO_ITEM || state_.colourHover != NO_ITEM ||
        state_.advancedHover != NO_ITEM) {
        state_.itemPressed = true;
        invalidateWhole(steps);
    }
    switch (state_.page) {
        case Page::Main:
            pressMainPage(steps);
            break;
        case Page::Macro:
            pressMacroPage(p, steps);
            break;
        case Page::Colour:
            pressColourPage(steps);
            break;
    }
    return steps;
}

void PageController::pressMainPage(Steps& steps) {
    using namespace mainitem;
    // This is pushed before any item's step, so an open function popup closes even when the press
    // lands on empty space or reopens the popup for another button.
    steps.push_back({StepKind::CloseFunctionPopup});
    const int item = state_.mainHover;
    MouseSettings& s = settings_;
    if (item == SAVE) {
        steps.push_back({StepKind::SaveProfile});
        invalidateWhole(steps);
    } else if (item == PAGE_TAB_MACRO) {
        goToPage(Page::Macro, steps);
    } else if (item == PAGE_TAB_COLOUR) {
        goToPage(Page::Colour, steps);
    } else if (item == IMPORT_SETTINGS) {
        steps.push_back({StepKind::ImportSettings});
        invalidateWhole(steps);
    } else if (item == EXPORT_SETTINGS) {
        steps.push_back({StepKind::ExportSettings});
    } else if (inRange(item, BUTTON_ROW_FIRST, BUTTON_ROW_LAST)) {
        steps.push_back({StepKind::OpenFunctionPopup, item});
    } else if (inRange(item, WHEEL_MODE_FIRST, WHEEL_MODE_LAST)) {
        // The wheel, DPI, pointer speed, wheel speed and LED choices store the item's offset
        // within its range; for example, the third wheel mode item stores 2.
        s.WHEEL_STATUS = item - WHEEL_MODE_FIRST;
    } else if (inRange(item, DPI_ENABLE_FIRST, DPI_ENABLE_LAST)) {
        toggleDpiLevel(s, item - DPI_ENABLE_FIRST);
    } else if (inRange(item, DPI_SELECT_FIRST, DPI_SELECT_LAST)) {
        selectDpiLevel(s, item - DPI_SELECT_FIRST);
    } else if (inRange(item, DPI_GRID_FIRST, DPI_GRID_LAST)) {
        // The grid is laid out level by level with DPI_STEPS cells per level, so cell level *
        // DPI_STEPS + step sets DPI_SET[level] to step. For example, cell DPI_STEPS + 1 sets level
        // 1 to step 1.
        const int cell = item - DPI_GRID_FIRST;
        s.DPI_SET[static_cast<std::size_t>(cell / mainitem::DPI_STEPS)] =
            static_cast<std::uint8_t>(cell % mainitem::DPI_STEPS);
        invalidateWhole(steps);
    } else if (item == NO_ITEM) {
        steps.push_back({StepKind::StartWindowMove});
    }
}

void PageController::pressMacroPage(WindowPoint p, Steps& steps) {
    using namespace advanceditem;
    // The page tabs belong to the main table, so they are checked before the advanced items. The
    // return passes on goToPage's void result.
    if (state_.mainHover == mainitem::PAGE_TAB_MAIN) return goToPage(Page::Main, steps);
    if (state_.mainHover == mainitem::PAGE_TAB_COLOUR) return goToPage(Page::Colour, steps);
    const int item = state_.advancedHover;
    MouseSettings& s = settings_;
    // Items IMPORT_MACROS to LOOP_MODE are handed to the window with their index, because they
    // open the macro editor or start recording.
    if (inRange(item, IMPORT_MACROS, LOOP_MODE)) {
        steps.push_back({StepKind::MacroPageItem, item});
    } else if (inRange(item, POINTER_SPEED_FIRST, POINTER_SPEED_LAST)) {
        s.DPI_SPEED = static_cast<std::uint8_t>(item - POINTER_SPEED_FIRST);
    } else if (inRange(item, WHEEL_SPEED_FIRST, WHEEL_SPEED_LAST)) {
        s.WHEEL_SPEED = static_cast<std::uint8_t>(item - WHEEL_SPEED_FIRST);
    } else if (item == FIRE_TIME_BAR) {
        // The press's x is made relative to the bar's left edge and passed with the bar's width,
        // so the settings rule can turn the position into a fire time.
        const SkinItem& bar = layouts_.advancedItems[FIRE_TIME_BAR];
        setFireTimeFromBar(s, p.x - bar.x, bar.width);
        invalidateWhole(steps);
    } else if (item == FIRE_TIME_UP) {
        fireTimeUp(s);
        invalidateWhole(steps);
    } else if (item == FIRE_TIME_DOWN) {
        fireTimeDown(s);
        invalidateWhole(steps);
    } else if (item == NO_ITEM && state_.mainHover == NO_ITEM) {
        steps.push_back({StepKind::StartWindowMove});
    }
}

void PageController::pressColourPage(Steps& steps) {
    if (state_.mainHover == mainitem::PAGE_TAB_MAIN) return goToPage(Page::Main, steps);
    if (state_.mainHover == mainitem::PAGE_TAB_MACRO) return goToPage(Page::Macro, steps);
    const int item = state_.colourHover;
    if (inRange(item, colouritem::LED_MODE_FIRST, colouritem::LED_MODE_LAST)) {
        settings_.LED_STATUS = static_cast<std::uint8_t>(item - colouritem::LED_MODE_FIRST);
    } else if (item == NO_ITEM && state_.mainHover == NO_ITEM) {
        steps.push_back({StepKind::StartWindowMove});
    }
}

// A move from a page to itself does nothing, so a tab for the page already shown emits no steps.
void PageController::goToPage(Page to, Steps& steps) {
    const Page from = state_.page;
    if (from == to) return;
    state_.page = to;
    // The LED preview is stopped before the new page's steps, whichever page comes next.
    if (from == Page::Colour) steps.push_back({StepKind::StopLedPreview});
    switch (to) {
        case Page::Macro:
            // Here the macro area is painted without the child controls, the controls are created
            // and painted, the list is filled and painted again. Returning early skips the destroy
            // step and the whole-window repaint; these are only reached when this is not the
            // target page.
            steps.push_back({StepKind::Invalidate, 0, PaintArea::MacroPage});
            steps.push_back({StepKind::CreateMacroControls});
            steps.push_back({StepKind::PaintNow});
            steps.push_back({StepKind::RebuildMacroList});
            steps.push_back({StepKind::PaintNow});
            return;
        case Page::Colour:
            steps.push_back({StepKind::StartLedPreview});
            break;
        case Page::Main:
            break;
    }
    // This runs for Main and Colour. For example, Macro to Colour gives StartLedPreview,
    // DestroyMacroControls, then a whole-window Invalidate.
    if (from == Page::Macro) steps.push_back({StepKind::DestroyMacroControls});
    invalidateWhole(steps);
}

Steps PageController::release(WindowPoint p) {
    Steps steps;
    trackHover(p, steps);
    // The press ends before the repaint, so the whole window redraws without the pressed look.
    state_.itemPressed = false;
    invalidateWhole(steps);
    // Frame items act on release rather than on press, on whichever page is shown, using the main
    // hover just tracked at the release point.
    releaseFrameItem(steps);
    return steps;
}

void PageController::releaseFrameItem(Steps& steps) {
    using namespace mainitem;
    const int item = state_.mainHover;
    if (item == LEAVE) {
        // The hover is cleared before the window hides, so it is not shown again with a stale
        // highlight; Minimise and Close do the same.
        clearMainHover();
        steps.push_back({StepKind::LeaveToApplied});
        invalidateWhole(steps);
    } else if (item == APPLY) {
        steps.push_back({StepKind::Apply});
    } else if (inRange(item, PROFILE_TAB_FIRST, PROFILE_TAB_LAST)) {
        // Tabs map to profiles counted from 1, so PROFILE_TAB_FIRST + 2 selects profile 3.
        steps.push_back({StepKind::SelectProfile, item - PROFILE_TAB_FIRST + 1});
        invalidateWhole(steps);
    } else if (item == MINIMISE) {
        clearMainHover();
        steps.push_back({StepKind::Minimise});
    } else if (item == CLOSE) {
        clearMainHover();
        steps.push_back({StepKind::CloseToTray});
    } else if (item == RESET) {
        steps.push_back({StepKind::ResetToDefaults});
    } else if (item == LANGUAGE_CHINESE) {
        // 0 asks for Chinese and 1 for English, matching the language numbers that contextMenuId
        // and trayMenuId take.
        steps.push_back({StepKind::SwitchLanguage, 0});
    } else if (item == LANGUAGE_ENGLISH) {
        steps.push_back({StepKind::SwitchLanguage, 1});
    } else if (item == WEB_SITE) {
        steps.push_back({StepKind::OpenWebSite});
    }
}

}  // namespace kor
