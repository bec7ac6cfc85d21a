#pragma once

#include <string_view>

#include "config/SkinLayout.h"
#include "ui/logic/PageController.h"
#include "ui/logic/Prompts.h"

namespace kor {

// What the window logic asks of the window itself (the Qt widget, or a test's recorder). All
// calls come on the window's thread.
class WindowHost {
  public:
    virtual ~WindowHost() = default;

    virtual void setTitle(std::string_view title) = 0;
    // Adds the About box's item (after a separator) to the window's system menu.
    virtual void addAboutItem(std::string_view text) = 0;
    // Once at start-up, after the layouts are loaded: the fonts, the drawing size and the two
    // regions from the mask picture; the window takes its shape.
    virtual void prepareSkin(const SkinLayouts& layouts) = 0;
    // The language changed: pictures decoded for the old one are dropped.
    virtual void skinChanged() = 0;

    virtual void invalidate(PaintArea area) = 0;
    virtual void paintNow() = 0;
    // Lets the system move the window with the pointer (the left button is down).
    virtual void startWindowMove() = 0;

    virtual void minimise() = 0;
    virtual void hideWindow() = 0;
    virtual void showRestored() = 0;
    // The screen point of a point of the window.
    virtual ScreenPoint toScreen(WindowPoint p) const = 0;

    // The macro page's child controls: the repeat-count and name edits, the macro list and the
    // event list, at the rectangles of the layouts; made (empty) when the page is entered,
    // destroyed when it is left.
    virtual void createMacroControls(const SkinLayouts& layouts) = 0;
    virtual void destroyMacroControls() = 0;
    // The controls catch up with what the macro editor shows now, and the keyboard is captured
    // exactly while it records. Called after every change the logic makes to the editor.
    virtual void updateMacroControls() = 0;

    // The function popup of a button row item (25 ... 31) at a screen point, and closing it.
    virtual void showFunctionPopup(int item, ScreenPoint at) = 0;
    virtual void closeFunctionPopup() = 0;

    // The end of the orderly end: the window goes and the program's run returns.
    virtual void destroyWindow() = 0;
};

}  // namespace kor
