#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/MacroRecord.h"
#include "macro/MacroRecorder.h"

namespace kor {

class Clock;
class MacroStorage;
class MessageSink;
struct SettingsModel;

// The macro page's decisions: the macro list editor and recording, without widgets.
//
// The page has four controls: the macro list, the event list (with an in-place editor for
// delays and a context menu), the name edit and the repeat-count edit. MacroEditor holds what
// they show (MacroPageView) and performs every operation of the page on the user macro table.
// A front end drives it like this:
//
//   - it keeps `shown`, a copy of the view as its widgets show it. When the user changes a
//     widget (selects a line, types), it writes that change into `shown` and reports it
//     (macroSelectionChanged, eventSelectionChanged, nameEdited, repeatEdited, editTextChanged);
//   - after every call it applies changesBetween(shown, view()) to the widgets and sets
//     shown = view(); a refused change (say, selecting another macro while recording) so puts
//     the widget back;
//   - it takes takeFocusRequest() after each call and moves the keyboard focus;
//   - repaints the skinned page when the changes say so (counters, Record/Stop, the repeat and
//     loop looks);
//   - grabs the keyboard while view().recording is set, and calls stop() when it loses the grab,
//     hides the window or ends the program.
//
// Every completed change of the table reaches the macro file of the language through
// MacroStorage::save: adding, deleting, a recording (when it stops), the context-menu
// insertions and deletions, a changed delay, the repeat count and the repeat and loop toggles
// when they change a record, and an import. Changes made while recording are saved when the
// recording stops.
//
// While recording, only Record/Stop acts on the macros: selecting another macro, adding,
// deleting, importing, exporting, the context menu and the delay editor do nothing (the list
// keeps showing the macro being recorded). The repeat items act as usual. Leaving the page,
// hiding the window, the end of the program and a lost keyboard grab stop the recording and
// keep what was recorded (stop()).
//
// Records are changed only through MacroTable::edit(), so the playback thread's snapshots are
// always whole records. Everything here runs on the window's thread.

// What the four controls show, plus the page's counters.
struct MacroPageView {
    // The name edit takes at most this many UTF-16 units (QLineEdit::setMaxLength).
    static constexpr int NAME_MAX_UNITS = static_cast<int>(MACRO_NAME_MAX_UNITS);

    std::vector<std::string> macroLines;  // UTF-8 names of the defined macros
    int macroSelection = -1;              // -1: none
    std::vector<std::string> eventLines;  // event and delay lines, UTF-8
    int eventSelection = -1;              // -1: none
    std::string nameText;                 // macroNameEdit
    std::string repeatText;               // repeatCountEdit
    bool repeatEditEnabled = true;
    int downCount = 0;  // presses shown, painted as "[↓]" + number
    int upCount = 0;    // releases shown, painted as "[↑]" + number
    bool recording = false;
    int editingLine = -1;     // the in-place editor is open on this event-list line
    std::string editingText;  // the text it opened with (whole text selected)
    // Counts the repaints the page asks for; a change means "repaint the skinned page".
    std::uint32_t paintSerial = 0;

    bool operator==(const MacroPageView&) const = default;
};

// A list's new content relative to what it shows: keep the first `keep` lines, remove the
// rest, then add `append`. Appending while recording touches only the new lines.
struct LinesUpdate {
    std::size_t keep = 0;
    std::vector<std::string> append;
    bool operator==(const LinesUpdate&) const = default;
};
LinesUpdate linesUpdate(const std::vector<std::string>& shown, const std::vector<std::string>& now);

// What to do to the widgets to go from `shown` to `now`. A selection is given whenever its
// list changed too (a list rebuilt loses its selection). editingLine: -1 closes the in-place
// editor, a line opens it there with editingText.
struct MacroPageChanges {
    std::optional<LinesUpdate> macroLines;
    std::optional<int> macroSelection;
    std::optional<LinesUpdate> eventLines;
    std::optional<int> eventSelection;
    std::optional<std::string> nameText;
    std::optional<std::string> repeatText;
    std::optional<bool> repeatEditEnabled;
    std::optional<int> editingLine;
    std::string editingText;
    bool repaint = false;  // counters, Record/Stop or a look changed

    bool empty() const;
};
MacroPageChanges changesBetween(const MacroPageView& shown, const MacroPageView& now);

// Event list lines: "[↓]" or "[↑]" and the key name (no prefix for another type); delays as
// "    %dms".
std::string eventLineText(MacroEvent event);
std::string delayLineText(std::uint16_t delay);
// The delay an edited delay line stands for: the text before the first "ms", read with the C
// integer rules (leading blanks, a sign, digits up to the first other character; none gives 0),
// its low 16 bits.
std::uint16_t delayOfEditText(std::string_view text);

// Page labels: "[↓]" / "[↑]" and the count; the caption of item 4 ("Record"/"Stop" in English,
// "录制"/"停止" in Chinese; language nonzero is English).
std::string downCountLabel(int downCount);
std::string upCountLabel(int upCount);
std::string recordCaption(bool recording, int language);

enum class FocusTarget { None, MacroList, EventList };

// How an in-place edit ended: the key-up of Enter commits, of Escape discards; losing the focus,
// a scroll of the list and a change of its size commit.
enum class EditEnd { EnterKey, EscapeKey, FocusLost, Scrolled, Resized };

// A command of the event list's context menu (menus 154 and 161).
struct EventMenuCommand {
    enum class Kind { AddForward, AddBackward, ModifyDelay, Delete };
    Kind kind = Kind::Delete;
    std::uint8_t code = 0;  // Add: 240 left, 241 right, 242 middle button
    std::uint8_t type = 0;  // Add: 1 down, 2 up
};

// A right-button release on the macro page, seen from the event list.
struct RightClick {
    bool insideEventList = false;  // the pointer is inside the list's client rectangle
    int topLine = 0;               // index of the list's first visible line
    int itemHeight = 0;            // pixels per line
    int y = 0;                     // pointer y minus the top of the client rectangle
};

// A key press or release as the keyboard delivers it.
struct KeyInput {
    bool press = true;
    std::uint32_t nativeScanCode = 0;  // xkb keycode (NativeKeys.h)
    bool autoRepeat = false;           // generated by the key repeating while held
    bool altHeld = false;
    bool ctrlHeld = false;
    // How long before the call the key happened (it waited in the queues of the display server
    // and the window); a recorded delay is measured between the moments the keys happened.
    int ageMs = 0;
};

struct MacroEditorPorts {
    MacroTable& table;
    SettingsModel& model;   // MACRO_MODE2, language
    MacroStorage& storage;  // the macro file of the language; import and export
    MessageSink& messages;  // "Overflow!!!"
    Clock& clock;           // delays between recorded keys
};

class MacroEditor {
  public:
    static constexpr int MAX_EVENTS = 254;               // insertions stop here
    static constexpr std::uint16_t INSERTED_DELAY = 30;  // delay of an inserted event
    static constexpr std::string_view OVERFLOW_MESSAGE = "Overflow!!!";

    // Make it once the user macros are loaded: selectedLine starts at the last event line of
    // the selected macro.
    explicit MacroEditor(MacroEditorPorts ports);

    const MacroPageView& view() const { return view_; }
    // The control that should get the keyboard focus now, once.
    FocusTarget takeFocusRequest();

    int currentMacro() const;
    int selectedLine() const { return selectedLine_; }
    int menuMacro() const { return menuMacro_; }
    int menuEvent() const { return menuEvent_; }
    int eventLineCount() const { return eventLineCount_; }
    bool recording() const { return recorder_.active(); }
    const MacroRecorder& recorder() const { return recorder_; }
    bool pageShown() const { return pageShown_; }
    // Item 6 shows its down look: the selected macro's repeat mode is on (exactly 1).
    bool repeatLook() const;
    // Item 7 shows its down look: loop mode (MACRO_MODE2) is on.
    bool loopLook() const;
    // Item 4's caption in the current language.
    std::string recordCaption() const;

    // Page moves. enterPage: the controls are new (shown = MacroPageView{}); the list is built
    // from the table. leavePage: an open delay edit is committed, a recording stopped.
    void enterPage();
    void leavePage();
    // Rebuilds the macro list from the table (after a reset or a language switch replaced it;
    // call stop() before replacing the table). Does not save.
    void rebuildMacroList();

    // What the user did to the controls.
    void macroSelectionChanged(int line);
    void eventSelectionChanged(int line);
    void nameEdited(std::string_view text);
    void repeatEdited(std::string_view text);

    // Items of the macro page.
    bool importMacros(const std::filesystem::path& file);  // 0, after the open dialog
    bool exportMacros(const std::filesystem::path& file);  // 1, after the save dialog
    void addMacro();                                       // 2
    void deleteMacro();                                    // 3
    void toggleRecording();                                // 4
    void setRepeatCount();                                 // 5
    void toggleRepeatMode();                               // 6
    void toggleLoopMode();                                 // 7

    // The event list's context menu: a right-button release anywhere on the page (returns
    // whether to show the menu at the pointer), then the chosen command, if any.
    bool rightButtonReleased(const RightClick& click);
    void menuCommand(const EventMenuCommand& command);

    // The in-place delay editor: a character typed into the event list (code 1, Ctrl+A, opens
    // it on the selected delay line), the editor's text as the user types it, and its end.
    void eventListChar(std::uint32_t character);
    void editTextChanged(std::string_view text);
    void closeEdit(EditEnd how);

    // Every key press and release of the window and its controls, before any control sees it.
    // Returns true when it must go no further: while recording every key (it is recorded when
    // it can be), otherwise the keys swallowedByPreFilter names. The key-up of Enter or Escape
    // ends an open delay edit.
    bool keyEvent(const KeyInput& key);

    // Stops a recording from outside and keeps what was recorded; false when none was running.
    bool stop();

  private:
    // The list builders, as the operations above use them.
    void showMacroEvents(int macro);
    void appendEventLines(int macro, int event);
    // Inserts an event with delay 30 ms at position; "Overflow!!!" and false when the macro
    // would get more than 254 events.
    bool insertMacroEvent(int macro, int position, std::uint8_t code, std::uint8_t type);
    int definedCount() const;
    bool isDefined(int macro) const { return macro >= 0 && macro < definedCount(); }
    void requestFocus(FocusTarget target) { focus_ = target; }
    void repaint() { ++view_.paintSerial; }
    void refreshMacroLines();
    void selectMacro(int line);
    void showSelectedMacro();
    void clearEventList();
    void mirrorRepeatEdit(const MacroRecord* record);
    void selectEventLine();
    void addEventLines(const MacroRecord& record, int event);
    void deleteEvent(int macro, int event);
    void openEdit(int line);
    void commitOpenEdit();
    void tableChanged();
    void stopRecording();

    MacroEditorPorts p_;
    MacroRecorder recorder_;
    MacroPageView view_;
    FocusTarget focus_ = FocusTarget::None;
    bool pageShown_ = false;
    int shownMacro_ = -1;  // the macro the event list shows
    int selectedLine_ = 0;
    int eventLineCount_ = 0;
    int menuMacro_ = 0;
    int menuEvent_ = 0;
    bool menuEventChosen_ = false;  // a line of the event list was selected at the right-click
    int editMacro_ = -1;
    std::string editText_;
};

}  // namespace kor
