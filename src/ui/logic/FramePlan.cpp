/*
 * Turns the window's state into a FramePlan: copies from the page's over or down picture for
 * hovered, pressed and selected items, fills for the DPI grid, and labels. planFrame runs one
 * Planner in a fixed order: the current page's items, then the frame items shared by all pages,
 * then the labels. Because ops are drawn in order, later copies cover earlier ones where
 * rectangles overlap. The Planner reads only FrameInputs and the skin layouts. Item indexes that
 * come from settings or hover state go through copy(), which checks them against their table.
 */
#include "ui/logic/FramePlan.h"

#include <algorithm>
#include <cstddef>

#include "config/FunctionCodes.h"
#include "config/SettingsRules.h"
#include "device/DeviceValues.h"
#include "macro/MacroEditor.h"

namespace kor {

namespace {

FrameRect rectOf(const SkinItem& item) {
    return {item.x, item.y, item.width, item.height};
}

// The label of a button row holding function `code`: the function's name for codes 0 ... 40,
// the user macro slot's name for 41 ... 52, nothing otherwise.
std::string buttonRowText(const FrameInputs& in, std::int32_t code) {
    // Codes are range-checked before any table is read, so any code outside the two ranges gives
    // an empty label instead of an out-of-range read.
    if (code >= NO_FUNCTION && code <= COMMAND_PROMPT_CODE) {
        return in.layouts->functionNames[static_cast<std::size_t>(code)];
    }
    if (isUserMacroCode(code)) {
        return in.userMacroNames[static_cast<std::size_t>(code - FIRST_USER_MACRO_CODE)];
    }
    return {};
}

// Builds the ops of one frame; every item index is checked against its table, so a value from
// a hand-edited file never reaches outside one.
class Planner {
  public:
    Planner(const FrameInputs& in, FramePlan& plan)
        : in_(in), layouts_(*in.layouts), s_(in.settings), plan_(plan) {}

    template <std::size_t N>
    void copy(const std::array<SkinItem, N>& table, int index, FramePicture picture) {
        // A negative index, or one at or past N, adds no op: in a table of 10 items, index 9 is
        // copied and index 10 is dropped.
        if (index < 0 || index >= static_cast<int>(N)) return;
        plan_.ops.push_back(
            {FrameOp::Kind::Copy, picture, rectOf(table[static_cast<std::size_t>(index)]), {}});
    }

    void pageItems() {
        const ControllerState& c = in_.controller;
        // A hovered item is drawn from the down picture while the press holds it and from the over
        // picture otherwise; the page's own selections are copied after it and cover it.
        const FramePicture hoverLook = c.itemPressed ? FramePicture::Down : FramePicture::Over;
        switch (c.page) {
            case Page::Main:
                if (c.mainHover != NO_ITEM) copy(layouts_.mainItems, c.mainHover, hoverLook);
                mainPage();
                break;
            case Page::Macro:
                // The fire-time bar is not drawn whole while pressed: only up to its value.
                if (c.advancedHover != NO_ITEM &&
                    !(c.itemPressed && c.advancedHover == advanceditem::FIRE_TIME_BAR)) {
                    copy(layouts_.advancedItems, c.advancedHover, hoverLook);
                }
                macroPage();
                break;
            case Page::Colour:
                if (c.colourHover != NO_ITEM) copy(layouts_.colourItems, c.colourHover, hoverLook);
                colourPage();
                break;
        }
    }

    void mainPage() {
        using namespace mainitem;
        const int level = s_.DPI_LEVEL;
        // Only a level in 0 ... 3 gets its select item pressed; any other level from a hand-edited
        // file shows none.
        if (isDpiLevel(level)) copy(layouts_.mainItems, dpiSelect(level), Down);
        for (int l = 0; l < DPI_LEVELS; ++l) {
            const auto L = static_cast<std::size_t>(l);
            // A step above 11 from a hand-edited file is used as 11, as the mouse is sent.
            const int last = usedDpiStep(s_.DPI_SET[L]);
            // Cells 0 ... last are filled, so a level whose step is 3 fills four cells in its row.
            for (int step = 0; step <= last; ++step) {
                const SkinItem& cell =
                    layouts_.mainItems[static_cast<std::size_t>(dpiGridCell(l, step))];
                // The fill leaves one pixel at the left, top and right of each cell and none at
                // the bottom: a 20 by 10 cell at (100, 50) is filled at (101, 51), 18 wide and 9
                // high.
                plan_.ops.push_back({FrameOp::Kind::Fill,
                                     FramePicture::Normal,
                                     {cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 1},
                                     LEVEL_COLOURS[L]});
            }
            // Only the value 1 marks a level as enabled; any other value leaves its item
            // unpressed.
            if (s_.DPI_SET_EN[L] == 1) copy(layouts_.mainItems, dpiEnable(l), Down);
        }
        // Any non-zero wheel status selects the last wheel-mode item; zero selects the first.
        copy(layouts_.mainItems, s_.WHEEL_STATUS != 0 ? WHEEL_MODE_LAST : WHEEL_MODE_FIRST, Down);
        const int hover = in_.controller.mainHover;
        if (hover >= BUTTON_ROW_FIRST && hover <= BUTTON_ROW_LAST) {
            // A hovered button row also gets its separate highlight item from the over picture, on
            // top of the hover copy made earlier.
            copy(layouts_.mainItems, rowHighlight(hover), FramePicture::Over);
        }
    }

    void macroPage() {
        using namespace advanceditem;
        if (in_.recordingActive) copy(layouts_.advancedItems, RECORD, Down);
        // A pointer speed step above 9 is used as 9; a wheel step outside the ten has no item.
        copy(layouts_.advancedItems,
             POINTER_SPEED_FIRST +
                 std::min<int>(s_.DPI_SPEED, POINTER_SPEED_LAST - POINTER_SPEED_FIRST),
             Down);
        if (s_.WHEEL_SPEED <= WHEEL_SPEED_LAST - WHEEL_SPEED_FIRST) {
            copy(layouts_.advancedItems, WHEEL_SPEED_FIRST + s_.WHEEL_SPEED, Down);
        }
        const SkinItem& bar = layouts_.advancedItems[FIRE_TIME_BAR];
        const auto fire = static_cast<std::int64_t>(usedFireTime(s_.FIRE_TIME));
        // The bar is copied in proportion to the used fire time, rounded toward zero. The 64-bit
        // product keeps fire time times width from overflowing, and a negative bar width counts as
        // 0. For example, a 200-pixel bar at half of FIRE_TIME_MAX copies 100 pixels.
        const auto width = static_cast<std::int32_t>(fire * std::max(bar.width, 0) / FIRE_TIME_MAX);
        // A width of 0, as with a fire time of 0 or a share under one pixel, adds no op.
        if (width > 0) {
            plan_.ops.push_back({FrameOp::Kind::Copy, Down, {bar.x, bar.y, width, bar.height}, {}});
        }
        if (s_.MACRO_MODE2 != 0) copy(layouts_.advancedItems, LOOP_MODE, Down);
        if (in_.selectedMacroRepeats) copy(layouts_.advancedItems, REPEAT_MODE, Down);
    }

    void colourPage() {
        using namespace colouritem;
        // A mode above 3 from a hand-edited file is used as mode 3, as the mouse is sent.
        copy(layouts_.colourItems, LED_MODE_FIRST + usedLedMode(s_.LED_STATUS), Down);
        const LedPreviewLook look = in_.preview;
        // Off uses the gray picture, and lit colours 0, 2 and 3 come from the blue, over and down
        // pictures.
        if (look.off) {
            copy(layouts_.colourItems, LED_PREVIEW, FramePicture::PreviewOff);
        } else if (look.colour == 0) {
            copy(layouts_.colourItems, LED_PREVIEW, FramePicture::PreviewBlue);
        } else if (look.colour == 2) {
            copy(layouts_.colourItems, LED_PREVIEW, FramePicture::Over);
        } else if (look.colour == 3) {
            copy(layouts_.colourItems, LED_PREVIEW, Down);
        }  // colour 1: the background's pink stays
    }

    void frameItems() {
        using namespace mainitem;
        const ControllerState& c = in_.controller;
        const int currentTab = profileTab(in_.currentProfile);
        // The page tabs are taken to follow PAGE_TAB_MAIN in the order of Page's values.
        const int pageTab = PAGE_TAB_MAIN + static_cast<int>(c.page);
        for (int i = FRAME_FIRST; i <= FRAME_LAST; ++i) {
            // Each frame item gets at most one copy, and the first match wins. The current
            // profile's tab stays down even when hovered; next comes the hover look, then the
            // current page's tab, then the selected language.
            if (i == currentTab) {
                copy(layouts_.mainItems, i, Down);
            } else if (i == c.mainHover) {
                copy(layouts_.mainItems, i, c.itemPressed ? Down : FramePicture::Over);
            } else if (i == pageTab) {
                copy(layouts_.mainItems, i, Down);
            } else if ((i == LANGUAGE_CHINESE && in_.language == 0) ||
                       (i == LANGUAGE_ENGLISH && in_.language == 1)) {
                copy(layouts_.mainItems, i, Down);
            }
        }
    }

    void labels() {
        const Page page = in_.controller.page;
        // Labels up to FRAME_LAST come from the main table on every page. Later labels on the
        // macro or colour page index that page's own table from 0, so label FRAME_LAST + 1 is its
        // item 0.
        const int count = page == Page::Main    ? mainitem::LABEL_COUNT
                          : page == Page::Macro ? advanceditem::LABEL_COUNT
                                                : colouritem::LABEL_COUNT;
        for (int k = 0; k < count; ++k) {
            if (k <= mainitem::FRAME_LAST || page == Page::Main) {
                mainLabel(k);
            } else if (page == Page::Macro) {
                macroLabel(k - mainitem::FRAME_LAST - 1);
            } else {
                colourLabel(k - mainitem::FRAME_LAST - 1);
            }
        }
    }

    void mainLabel(int k) {
        const SkinItem& item = layouts_.mainItems[static_cast<std::size_t>(k)];
        // The button rows come after the frame's items: labels() asks for them on the main
        // page only.
        if (k >= mainitem::BUTTON_ROW_FIRST && k <= mainitem::BUTTON_ROW_LAST) {
            const auto button = static_cast<std::size_t>(k - mainitem::BUTTON_ROW_FIRST);
            // The row shows the name for the code assigned to its button in K, and turns red while
            // hovered.
            plan_.labels.push_back({buttonRowText(in_, s_.K[button]), rectOf(item),
                                    LabelAlign::LeftInset,
                                    k == in_.controller.mainHover ? LABEL_RED : LABEL_WHITE});
            return;
        }
        plan_.labels.push_back({item.label, rectOf(item), LabelAlign::Centred, LABEL_WHITE});
    }

    void macroLabel(int i) {
        using namespace advanceditem;
        const SkinItem& item = layouts_.advancedItems[static_cast<std::size_t>(i)];
        std::string text;
        if (i == RECORD) {
            text = recordCaption(in_.recordingActive, in_.language);
        } else if (i == FIRE_TIME_READOUT) {
            // The readout shows the stored fire time with "ms" appended, so a stored 150 reads
            // 150ms; the bar is drawn from usedFireTime instead.
            text = std::to_string(s_.FIRE_TIME.load()) + "ms";
        } else if (i == DOWN_COUNT) {
            text = downCountLabel(in_.downCount);
        } else if (i == UP_COUNT) {
            text = upCountLabel(in_.upCount);
        } else {
            text = item.label;
        }
        plan_.labels.push_back({std::move(text), rectOf(item), LabelAlign::Centred,
                                i == in_.controller.advancedHover ? LABEL_RED : LABEL_WHITE});
    }

    void colourLabel(int i) {
        const SkinItem& item = layouts_.colourItems[static_cast<std::size_t>(i)];
        std::string text = item.label;
        if (i == colouritem::DPI_READOUT) {
            // The DPI of the applied code of the current level; none for a level outside 0 ... 3.
            const int level = s_.DPI_LEVEL;
            // The readout converts the applied code of the level, not the value being edited.
            text = isDpiLevel(level) ? std::to_string(DpiOfCode(
                                           in_.appliedDpiCodes[static_cast<std::size_t>(level)]))
                                     : std::string();
        }
        plan_.labels.push_back({std::move(text), rectOf(item), LabelAlign::Centred, LABEL_WHITE});
    }

  private:
    static constexpr FramePicture Down = FramePicture::Down;

    const FrameInputs& in_;
    const SkinLayouts& layouts_;
    const MouseSettings& s_;
    FramePlan& plan_;
};

}  // namespace

std::string_view pictureFileOf(Page page, FramePicture picture) {
    const PagePictures pictures = pagePictures(page);
    switch (picture) {
        case FramePicture::Over:
            return pictures.over;
        case FramePicture::Down:
            return pictures.down;
        // The preview pictures are the colour page's files, whatever page is passed.
        case FramePicture::PreviewOff:
            return picture::COLOUR_NORMAL_GRAY;
        case FramePicture::PreviewBlue:
            return picture::COLOUR_OVER_BLUE;
        case FramePicture::Normal:
            break;
    }
    // Normal, like any value not handled above, gives the page's normal picture.
    return pictures.normal;
}

FramePlan planFrame(const FrameInputs& in) {
    FramePlan plan;
    plan.page = in.controller.page;
    // Reserving only sets capacity; a frame with more ops than this still grows the vector.
    plan.ops.reserve(96);
    plan.labels.reserve(advanceditem::LABEL_COUNT);
    Planner planner(in, plan);
    // The call order matters: the frame items and labels come after the page's items, so they are
    // drawn on top.
    planner.pageItems();
    planner.frameItems();
    planner.labels();
    return plan;
}

}  // namespace kor
