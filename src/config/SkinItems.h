#pragma once

// Item numbers of the skin layout tables: the contract between the layout files and the code
// that draws the items and reacts to them.

namespace kor {

// Hover index meaning "no item".
inline constexpr int NO_ITEM = 255;

// Table sizes.
inline constexpr int MAIN_ITEM_COUNT = 124;
inline constexpr int FUNCTION_NAME_COUNT = 55;  // indexed by function code; entry 0 empty
inline constexpr int ADVANCED_ITEM_COUNT = 52;
inline constexpr int COLOUR_ITEM_COUNT = 13;
inline constexpr int WARNING_ITEM_COUNT = 3;

namespace mainitem {

// Window frame, shown on all three pages.
inline constexpr int SAVE = 0;
inline constexpr int FRAME_LABEL = 1;
inline constexpr int LEAVE = 2;
inline constexpr int APPLY = 3;
inline constexpr int PROFILE_TAB_FIRST = 4;  // tabs of profiles 1 ... 5: items 4 ... 8
inline constexpr int PROFILE_TAB_LAST = 8;
inline constexpr int PAGE_TAB_MAIN = 9;
inline constexpr int PAGE_TAB_MACRO = 10;
inline constexpr int PAGE_TAB_COLOUR = 11;
inline constexpr int MINIMISE = 12;
inline constexpr int CLOSE = 13;
inline constexpr int IMPORT_SETTINGS = 14;
inline constexpr int EXPORT_SETTINGS = 15;
inline constexpr int RESET = 16;
inline constexpr int LANGUAGE_CHINESE = 17;
inline constexpr int LANGUAGE_ENGLISH = 18;
inline constexpr int WEB_SITE = 19;
inline constexpr int FRAME_FIRST = 0;
inline constexpr int FRAME_LAST = 19;

// Main page.
inline constexpr int BUTTON_ROW_FIRST = 25;  // rows of mouse buttons 0 ... 6: items 25 ... 31
inline constexpr int BUTTON_ROW_LAST = 31;
inline constexpr int WHEEL_MODE_FIRST = 41;  // WHEEL_STATUS 0 and 1: items 41, 42
inline constexpr int WHEEL_MODE_LAST = 42;
inline constexpr int DPI_ENABLE_FIRST = 46;  // enable switches of DPI levels 0 ... 3
inline constexpr int DPI_ENABLE_LAST = 49;
inline constexpr int DPI_SELECT_FIRST = 54;  // selectors of DPI levels 0 ... 3
inline constexpr int DPI_SELECT_LAST = 57;
inline constexpr int DPI_LEVELS = 4;
inline constexpr int DPI_STEPS = 12;
inline constexpr int DPI_GRID_FIRST = 66;  // 66 + 12 * level + step
inline constexpr int DPI_GRID_LAST = DPI_GRID_FIRST + DPI_LEVELS * DPI_STEPS - 1;  // 113
inline constexpr int ROW_HIGHLIGHT_FIRST = 115;  // highlights of button rows 25 ... 31
inline constexpr int ROW_HIGHLIGHT_LAST = 121;
inline constexpr int ROW_HIGHLIGHT_OFFSET = ROW_HIGHLIGHT_FIRST - BUTTON_ROW_FIRST;  // 90
// Loaded but never drawn nor hit: a skin may leave them empty.
inline constexpr int UNUSED_FIRST = 122;
inline constexpr int UNUSED_LAST = 123;

// Last item hit-tested on the main page, and on the other pages (the frame only).
inline constexpr int HIT_LAST_MAIN_PAGE = 114;
inline constexpr int HIT_LAST_OTHER_PAGES = FRAME_LAST;
// Labels drawn on the main page: items 0 ... 53.
inline constexpr int LABEL_COUNT = 54;

constexpr int profileTab(int profile) {
    return PROFILE_TAB_FIRST + profile - 1;
}
constexpr int buttonRow(int button) {
    return BUTTON_ROW_FIRST + button;
}
constexpr int rowHighlight(int buttonRowItem) {
    return buttonRowItem + ROW_HIGHLIGHT_OFFSET;
}
constexpr int dpiEnable(int level) {
    return DPI_ENABLE_FIRST + level;
}
constexpr int dpiSelect(int level) {
    return DPI_SELECT_FIRST + level;
}
constexpr int dpiGridCell(int level, int step) {
    return DPI_GRID_FIRST + DPI_STEPS * level + step;
}

}  // namespace mainitem

namespace advanceditem {

inline constexpr int IMPORT_MACROS = 0;
inline constexpr int EXPORT_MACROS = 1;
inline constexpr int ADD_MACRO = 2;
inline constexpr int DELETE_MACRO = 3;
inline constexpr int RECORD = 4;  // label becomes "Record"/"Stop" or "录制"/"停止"
inline constexpr int SET_REPEAT_COUNT = 5;
inline constexpr int REPEAT_MODE = 6;
inline constexpr int LOOP_MODE = 7;
inline constexpr int POINTER_SPEED_FIRST = 8;  // DPI_SPEED 0 ... 9: items 8 ... 17
inline constexpr int POINTER_SPEED_LAST = 17;
inline constexpr int WHEEL_SPEED_FIRST = 18;  // WHEEL_SPEED 0 ... 9: items 18 ... 27
inline constexpr int WHEEL_SPEED_LAST = 27;
inline constexpr int FIRE_TIME_BAR = 30;
inline constexpr int FIRE_TIME_UP = 31;
inline constexpr int FIRE_TIME_DOWN = 32;
inline constexpr int FIRE_TIME_READOUT = 33;  // label becomes the value followed by "ms"
inline constexpr int DOWN_COUNT = 43;         // label "[↓]" and a number
inline constexpr int UP_COUNT = 44;           // label "[↑]" and a number

// Last item hit-tested on the macro page.
inline constexpr int HIT_LAST = 37;
// Labels drawn on the macro page: frame items 0 ... 19, then items 0 ... 51 of this table.
inline constexpr int LABEL_COUNT = 72;

// Rectangles of the child controls: section and key in the macro page layout.
inline constexpr int REPEAT_COUNT_EDIT_KEY = 3;  // "EDIT"
inline constexpr int MACRO_NAME_EDIT_KEY = 4;    // "EDIT"
inline constexpr int MACRO_LIST_KEY = 1;         // "MACRODISPLAY"
inline constexpr int EVENT_LIST_KEY = 2;         // "MACRODISPLAY"

}  // namespace advanceditem

namespace colouritem {

inline constexpr int LED_MODE_FIRST = 0;  // LED_STATUS 0 ... 3: items 0 ... 3
inline constexpr int LED_MODE_LAST = 3;
inline constexpr int DPI_READOUT = 9;  // label becomes the DPI of the current level
inline constexpr int LED_PREVIEW = 11;

// Last item hit-tested on the colour page.
inline constexpr int HIT_LAST = 4;
// Labels drawn on the colour page: frame items 0 ... 19, then items 0 ... 12 of this table.
inline constexpr int LABEL_COUNT = 33;

}  // namespace colouritem

namespace warningitem {

inline constexpr int CONFIRM = 0;  // ends the dialog with IDOK
inline constexpr int REFUSE = 1;   // ends the dialog with IDCANCEL
inline constexpr int MESSAGE = 2;  // text only

}  // namespace warningitem

}  // namespace kor
