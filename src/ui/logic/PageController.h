#pragma once

#include <vector>

#include "config/MouseSettings.h"
#include "config/SkinItems.h"
#include "config/SkinLayout.h"
#include "config/SkinPictures.h"

namespace kor {

struct WindowPoint {
    int x = 0;
    int y = 0;
};

// What a repaint covers: the whole window, on the macro page the window without its three child
// controls (advancedPaintRegion), or only the colour page's LED preview.
enum class PaintArea { Whole, MacroPage, LedPreview };

// What a move, press or release asks of the window, in order. The controller edits the
// settings itself; everything that touches files, dialogs, the tray or the window is a step.
enum class StepKind {
    Invalidate,           // area
    PaintNow,             // paint what is invalid at once
    StartWindowMove,      // drag the window with the pointer
    CloseFunctionPopup,   // when one is open
    OpenFunctionPopup,    // value: the button row item 25 ... 31
    SaveProfile,          // the working settings into the current profile
    ImportSettings,       // file dialog, then the chosen file's exchange profile
    ExportSettings,       // file dialog, then the working settings as the exchange profile
    Apply,                // ApplySettings
    LeaveToApplied,       // back to the applied settings (DPI level kept), then to the tray
    SelectProfile,        // value: profile 1 ... 5
    Minimise,             //
    CloseToTray,          // hide the window, keep the tray icon
    ResetToDefaults,      //
    SwitchLanguage,       // value: 0 Chinese, 1 English
    OpenWebSite,          //
    CreateMacroControls,  // the macro page's four child controls
    DestroyMacroControls,
    RebuildMacroList,
    StartLedPreview,
    StopLedPreview,
    MacroPageItem,  // value: macro page item 0 ... 7 (macro editor and recording)
};

struct Step {
    StepKind kind;
    int value = 0;
    PaintArea area = PaintArea::Whole;
    bool operator==(const Step&) const = default;
};
using Steps = std::vector<Step>;

// The controller's state: the page shown, the item under the pointer in each table (NO_ITEM:
// none), the hover each index last caused a repaint for, and whether the left button is held.
struct ControllerState {
    Page page = Page::Main;
    int mainHover = NO_ITEM;
    int colourHover = NO_ITEM;
    int advancedHover = NO_ITEM;
    int lastMainHover = NO_ITEM;
    int lastColourHover = NO_ITEM;
    int lastAdvancedHover = NO_ITEM;
    bool itemPressed = false;

    // The hover index of the page shown.
    int pageHover() const;
};

// The first item of items[0 ... last] containing the point, or NO_ITEM.
template <std::size_t N>
int HitTest(WindowPoint p, const std::array<SkinItem, N>& items, int last) {
    for (int i = 0; i <= last && i < static_cast<int>(N); ++i) {
        if (items[static_cast<std::size_t>(i)].contains(p.x, p.y)) return i;
    }
    return NO_ITEM;
}

// The main window's input: hover tracking over the three item tables, the pressed look, the
// three pages and the moves between them, and what a press or release on each item does.
class PageController {
  public:
    PageController(MouseSettings& settings, const SkinLayouts& layouts);

    const ControllerState& state() const { return state_; }

    // Hover tracking: one invalidation and immediate paint for each index that changed.
    Steps mouseMove(WindowPoint p);
    // Left button down and up. Both first track the hover at the point, as a move there would.
    Steps press(WindowPoint p);
    Steps release(WindowPoint p);

    // Forgets the hover of the main table (the window was hidden or minimised from an item).
    void clearMainHover() { state_.mainHover = NO_ITEM; }
    // The left button came up where this window did not see it (over a modal dialog the
    // press opened): the pressed look ends.
    void endPress() { state_.itemPressed = false; }

  private:
    void trackHover(WindowPoint p, Steps& steps);
    void pressMainPage(Steps& steps);
    void pressMacroPage(WindowPoint p, Steps& steps);
    void pressColourPage(Steps& steps);
    void goToPage(Page to, Steps& steps);
    void releaseFrameItem(Steps& steps);

    MouseSettings& settings_;
    const SkinLayouts& layouts_;
    ControllerState state_;
};

}  // namespace kor
