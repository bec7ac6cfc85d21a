#include "macro/MacroEditor.h"

#include <algorithm>
#include <utility>

#include "config/MouseSettings.h"
#include "macro/KeyNames.h"
#include "macro/MacroStorage.h"
#include "macro/NativeKeys.h"
#include "platform/IniText.h"
#include "platform/Messages.h"
#include "platform/Utf.h"

namespace kor {

namespace {

// UTF-8 arrow prefixes shared by event lines and the down/up count labels.
constexpr std::string_view DOWN_PREFIX = "[↓]";
constexpr std::string_view UP_PREFIX = "[↑]";
// The largest value a 16-bit repeatCount can hold.
constexpr int MAX_REPEAT_COUNT = 65535;

// Odd list lines are delays, given the event/delay alternation built by addEventLines.
bool isDelayLine(int line) {
    return line >= 0 && line % 2 == 1;
}

}  // namespace

// ---- Lines, labels, view changes ----

std::string eventLineText(MacroEvent event) {
    std::string text;
    // A type that is neither EVENT_DOWN nor EVENT_UP gets no prefix, only the key name.
    if (event.type == EVENT_DOWN) text = DOWN_PREFIX;
    if (event.type == EVENT_UP) text = UP_PREFIX;
    return text + KeyNameOf(event.code);
}

std::string delayLineText(std::uint16_t delay) {
    // This exact text is also what the in-place editor starts with, so delayOfEditText must accept
    // it back.
    return "    " + std::to_string(delay) + "ms";
}

std::uint16_t delayOfEditText(std::string_view text) {
    const std::size_t ms = text.find("ms");
    if (ms != std::string_view::npos) text = text.substr(0, ms);
    // Everything from "ms" on is dropped and only the low 16 bits are kept; for example "70000ms"
    // gives 70000 & 0xFFFF = 4464.
    return static_cast<std::uint16_t>(static_cast<unsigned>(toInt(text)) & 0xFFFFu);
}

std::string downCountLabel(int downCount) {
    return std::string(DOWN_PREFIX) + std::to_string(downCount);
}

std::string upCountLabel(int upCount) {
    return std::string(UP_PREFIX) + std::to_string(upCount);
}

std::string recordCaption(bool recording, int language) {
    // Language 0 gets the Chinese captions and every other value gets the English ones.
    if (language != 0) return recording ? "Stop" : "Record";
    return recording ? "停止" : "录制";
}

LinesUpdate linesUpdate(const std::vector<std::string>& shown,
                        const std::vector<std::string>& now) {
    LinesUpdate update;
    // Finds the common prefix; example: shown [a,b,c], now [a,x] gives keep 1 and append [x].
    const auto [s, n] = std::mismatch(shown.begin(), shown.end(), now.begin(), now.end());
    update.keep = static_cast<std::size_t>(n - now.begin());
    // When now is a prefix of shown, append is empty and keep equals now.size().
    update.append.assign(n, now.end());
    return update;
}

bool MacroPageChanges::empty() const {
    // editingText is not checked because changesBetween only sets it together with editingLine.
    return !macroLines && !macroSelection && !eventLines && !eventSelection && !nameText &&
           !repeatText && !repeatEditEnabled && !editingLine && !repaint;
}

MacroPageChanges changesBetween(const MacroPageView& shown, const MacroPageView& now) {
    MacroPageChanges c;
    if (shown.macroLines != now.macroLines)
        c.macroLines = linesUpdate(shown.macroLines, now.macroLines);
    // The selection is resent whenever the lines are resent, even if its index did not change.
    if (c.macroLines || shown.macroSelection != now.macroSelection)
        c.macroSelection = now.macroSelection;
    if (shown.eventLines != now.eventLines)
        c.eventLines = linesUpdate(shown.eventLines, now.eventLines);
    if (c.eventLines || shown.eventSelection != now.eventSelection)
        c.eventSelection = now.eventSelection;
    if (shown.nameText != now.nameText) c.nameText = now.nameText;
    if (shown.repeatText != now.repeatText) c.repeatText = now.repeatText;
    if (shown.repeatEditEnabled != now.repeatEditEnabled)
        c.repeatEditEnabled = now.repeatEditEnabled;
    // The open editor is reported when it moves to another line or closes, or when its text
    // differs while it is open.
    if (shown.editingLine != now.editingLine ||
        (now.editingLine >= 0 && shown.editingText != now.editingText)) {
        c.editingLine = now.editingLine;
        c.editingText = now.editingText;
    }
    // These values are drawn rather than held by controls, so a difference in them only requests a
    // repaint.
    c.repaint = shown.downCount != now.downCount || shown.upCount != now.upCount ||
                shown.recording != now.recording || shown.paintSerial != now.paintSerial;
    return c;
}

// ---- The editor ----

MacroEditor::MacroEditor(MacroEditorPorts ports) : p_(ports), recorder_(ports.table, ports.clock) {
    const MacroRecord r = p_.table.snapshot(p_.table.currentMacro());
    selectedLine_ = r.eventCount > 0 ? 2 * r.eventCount - 2 : 0;
}

FocusTarget MacroEditor::takeFocusRequest() {
    // Hands back the pending focus request once and clears it.
    return std::exchange(focus_, FocusTarget::None);
}

int MacroEditor::currentMacro() const {
    return p_.table.currentMacro();
}

int MacroEditor::definedCount() const {
    // Keeps a stored count outside 0..CAPACITY from indexing past the records.
    return std::clamp<int>(p_.table.count(), 0, static_cast<int>(MacroTable::CAPACITY));
}

bool MacroEditor::repeatLook() const {
    const int m = currentMacro();
    // Reads the repeat flag of the current macro; false when no macro is defined at that index.
    return isDefined(m) && p_.table.snapshot(m).repeatEnabled == 1;
}

bool MacroEditor::loopLook() const {
    // Loop mode is a global setting rather than part of any macro record.
    return p_.model.settings.MACRO_MODE2 != 0;
}

std::string MacroEditor::recordCaption() const {
    return kor::recordCaption(recording(), p_.model.language);
}

// ---- Page ----

void MacroEditor::enterPage() {
    // Any recording is stopped and saved before the view is reset.
    stop();
    pageShown_ = true;
    // New controls: empty lists and edits.
    const std::uint32_t serial = view_.paintSerial;
    view_ = MacroPageView{};
    // Only paintSerial survives the reset; every other field returns to its default.
    view_.paintSerial = serial;
    editMacro_ = -1;
    rebuildMacroList();
}

void MacroEditor::leavePage() {
    commitOpenEdit();
    stop();
    pageShown_ = false;
}

// Rebuilds everything from the table and clamps the current macro into range; example: current 5
// with 3 macros becomes 2 and is written back.
void MacroEditor::rebuildMacroList() {
    // The table was replaced: a delay edit or a recording refers to what it held before.
    if (recorder_.active()) {
        // Dropped rather than stopped, so nothing recorded so far is saved by this step.
        recorder_.abandon();
        view_.recording = false;
    }
    view_.editingLine = -1;
    view_.editingText.clear();
    editMacro_ = -1;
    refreshMacroLines();
    const int count = definedCount();
    if (count >= 1) {
        const int current = std::clamp(currentMacro(), 0, count - 1);
        p_.table.edit([&](UserMacros& d) { d.currentMacro = current; });
        selectMacro(current);
    } else {
        view_.macroSelection = -1;
        showSelectedMacro();
    }
    repaint();
}

// Line texts come from the defined macros' names.
void MacroEditor::refreshMacroLines() {
    view_.macroLines = p_.table.read([](const UserMacros& m) { return definedMacroNames(m); });
}

// The selection-change action: the line becomes the selected macro, its name goes into the
// name edit and its events into the event list.
void MacroEditor::selectMacro(int line) {
    // The selected line is also written to the table as currentMacro, so selection and table stay
    // in step.
    view_.macroSelection = line;
    p_.table.edit([&](UserMacros& d) { d.currentMacro = line; });
    view_.nameText = utf16ToUtf8(p_.table.snapshot(line).nameText());
    showMacroEvents(line);
}

// The event list and repeat edit of the selected macro, or empty ones when there is none.
void MacroEditor::showSelectedMacro() {
    // With a selection the event list shows it; otherwise the list is emptied and the repeat edit
    // falls back to its disabled "1".
    if (view_.macroSelection >= 0) {
        showMacroEvents(view_.macroSelection);
        return;
    }
    clearEventList();
    shownMacro_ = -1;
    mirrorRepeatEdit(nullptr);
    repaint();
}

// ---- User input on the controls ----

void MacroEditor::macroSelectionChanged(int line) {
    // Example of the order: an open delay edit is committed before the selection moves to another
    // macro.
    if (recording()) return;  // the list stays on the macro being recorded
    commitOpenEdit();
    // An out-of-range line only clears the view's selection; the table's currentMacro is left as
    // it was.
    if (line < 0 || line >= static_cast<int>(view_.macroLines.size())) {
        view_.macroSelection = -1;
        return;
    }
    selectMacro(line);
}

void MacroEditor::eventSelectionChanged(int line) {
    const bool valid = line >= 0 && line < static_cast<int>(view_.eventLines.size());
    // Outside the list the selection becomes -1; selectedLine_ is not touched here.
    view_.eventSelection = valid ? line : -1;
}

void MacroEditor::nameEdited(std::string_view text) {
    // Only stored; addMacro reads it as the name of a new macro.
    view_.nameText = text;
}

void MacroEditor::repeatEdited(std::string_view text) {
    // Only stored; setRepeatCount validates and applies it.
    view_.repeatText = text;
}

// ---- List builders ----

void MacroEditor::clearEventList() {
    view_.eventLines.clear();
    view_.eventSelection = -1;
    view_.downCount = 0;
    view_.upCount = 0;
}

void MacroEditor::mirrorRepeatEdit(const MacroRecord* record) {
    if (record && record->repeatEnabled == 1) {
        // Repeat on: the edit shows the stored count and becomes editable.
        view_.repeatText = std::to_string(static_cast<std::uint16_t>(record->repeatCount));
        view_.repeatEditEnabled = true;
    } else {
        // Repeat off or no record: the edit shows "1" and is disabled.
        view_.repeatText = "1";
        view_.repeatEditEnabled = false;
    }
}

void MacroEditor::selectEventLine() {
    const int lines = static_cast<int>(view_.eventLines.size());
    if (recording()) {
        // While recording, the newest line is selected, or -1 while the list is still empty.
        view_.eventSelection = lines - 1;
    } else {
        // Otherwise the remembered line is selected if it is still within the list.
        view_.eventSelection = selectedLine_ >= 0 && selectedLine_ < lines ? selectedLine_ : -1;
    }
}

void MacroEditor::addEventLines(const MacroRecord& record, int event) {
    const auto k = static_cast<std::size_t>(event);
    // Every event after the first is preceded by the delay line of the event before it, which is
    // what produces the odd/even layout.
    if (event > 0) view_.eventLines.push_back(delayLineText(record.delay(k - 1)));
    const MacroEvent e = record.events[k];
    // The down and up counts are tallied here as the lines are built, so they always match the
    // list.
    if (e.type == EVENT_DOWN) ++view_.downCount;
    if (e.type == EVENT_UP) ++view_.upCount;
    view_.eventLines.push_back(eventLineText(e));
}

void MacroEditor::showMacroEvents(int macro) {
    clearEventList();
    shownMacro_ = macro;
    const MacroRecord r = p_.table.snapshot(macro);
    // Rebuilds the whole list from a snapshot of the record.
    for (int k = 0; k < r.eventCount; ++k) addEventLines(r, k);
    selectEventLine();
    // The repeat edit always shows the macro's repeat settings, also for a macro without events.
    mirrorRepeatEdit(isDefined(macro) ? &r : nullptr);
    repaint();
}

void MacroEditor::appendEventLines(int macro, int event) {
    // Recorder indices outside the record's slots are ignored.
    if (event < 0 || event >= static_cast<int>(MACRO_EVENT_SLOTS)) return;
    shownMacro_ = macro;
    addEventLines(p_.table.snapshot(macro), event);
    repaint();
    selectEventLine();
}

// ---- Saving ----

void MacroEditor::tableChanged() {
    // A recording in progress is saved whole when it stops.
    if (!recording()) p_.storage.save(p_.table);
}

// ---- Items ----

bool MacroEditor::importMacros(const std::filesystem::path& file) {
    // Refused while recording; a failed import leaves the view as it was.
    if (recording()) return false;
    commitOpenEdit();
    if (!p_.storage.importFrom(file, p_.table)) return false;
    // The imported table can have another count and names, so the whole list is rebuilt before
    // saving.
    rebuildMacroList();
    tableChanged();
    return true;
}

bool MacroEditor::exportMacros(const std::filesystem::path& file) {
    // Refused while recording; an open edit is committed first so the export includes it.
    if (recording()) return false;
    commitOpenEdit();
    return p_.storage.exportTo(file, p_.table);
}

void MacroEditor::addMacro() {
    // Focus is requested even when the checks below return early.
    requestFocus(FocusTarget::MacroList);
    if (recording()) return;
    commitOpenEdit();
    const int count = definedCount();
    // The name as the record keeps it: at most 19 UTF-16 units.
    MacroRecord named;
    // Passing the name through a record trims it exactly as storage would, so the duplicate test
    // compares stored forms.
    named.setName(utf8ToUtf16(view_.nameText));
    const std::u16string name = named.nameText();
    // A full table or an empty name adds nothing.
    if (count >= static_cast<int>(MacroTable::CAPACITY) || name.empty()) return;

    bool created = false;
    const int line = p_.table.edit([&](UserMacros& d) {
        // An existing macro with the same name is selected instead of adding a duplicate, and
        // nothing is saved.
        for (int i = 0; i < count; ++i)
            if (d.records[static_cast<std::size_t>(i)].nameText() == name) return i;
        // A new macro starts empty, whatever an earlier, larger table left in the slot.
        MacroRecord& r = d.records[static_cast<std::size_t>(count)];
        r = MacroTable::blank();
        r.setName(name);
        r.repeatCount = 1;
        // The new macro takes slot count and becomes the last line.
        d.count = static_cast<std::int16_t>(count + 1);
        created = true;
        return count;
    });
    // The list is refreshed before selecting, so the new line exists when selectMacro sets its
    // index.
    if (created) refreshMacroLines();
    selectMacro(line);
    if (created) tableChanged();
}

void MacroEditor::deleteMacro() {
    if (recording() || view_.macroLines.empty()) return;
    // Records after the selection shift down; example: deleting 2 of 4 moves record 3 into slot 2,
    // leaves count 3 and selects 1.
    const int s = view_.macroSelection;
    const int count = definedCount();
    if (s < 0 || s >= count) return;  // no macro selected: nothing to delete
    commitOpenEdit();
    // The line above the deleted one is selected, or 0 when the first macro was deleted.
    const int next = s > 0 ? s - 1 : 0;
    p_.table.edit([&](UserMacros& d) {
        for (int i = s; i + 1 < count; ++i)
            d.records[static_cast<std::size_t>(i)] = d.records[static_cast<std::size_t>(i + 1)];
        // The old last slot is free now; its name stays.
        MacroRecord& last = d.records[static_cast<std::size_t>(count - 1)];
        last.repeatEnabled = 0;
        last.repeatCount = 1;
        last.eventCount = 0;
        d.count = static_cast<std::int16_t>(count - 1);
        d.currentMacro = next;
    });
    refreshMacroLines();
    // When the last macro is gone, the name edit and event list are cleared instead.
    if (!view_.macroLines.empty()) {
        selectMacro(next);
    } else {
        view_.macroSelection = -1;
        view_.nameText.clear();
        showSelectedMacro();
    }
    tableChanged();
}

void MacroEditor::toggleRecording() {
    requestFocus(FocusTarget::EventList);
    // Recording needs the page to be shown and at least one macro to exist.
    if (!pageShown_ || view_.macroLines.empty()) return;
    if (recording()) {
        stopRecording();
        return;
    }
    commitOpenEdit();
    // With no selection, recording goes into macro 0.
    const int s = view_.macroSelection >= 0 ? view_.macroSelection : 0;
    recorder_.start(s);
    view_.recording = true;
    view_.macroSelection = s;
    shownMacro_ = s;
    clearEventList();
    // The repeat edit is disabled for as long as the recording lasts.
    view_.repeatText = "1";
    view_.repeatEditEnabled = false;
    repaint();
}

void MacroEditor::stopRecording() {
    recorder_.stop();
    view_.recording = false;
    repaint();
    // Saves directly, because tableChanged skips saving while recording.
    p_.storage.save(p_.table);
}

bool MacroEditor::stop() {
    // Returns whether a recording was actually stopped.
    if (!recording()) return false;
    stopRecording();
    return true;
}

// Clamps the typed count to 1..65535 and rewrites the edit when it was out of range; example: "0"
// becomes 1 and "70000" becomes 65535.
void MacroEditor::setRepeatCount() {
    const int m = currentMacro();
    if (!isDefined(m)) return;
    int v = toInt(view_.repeatText);
    if (v < 1) {
        v = 1;
        view_.repeatText = "1";
    } else if (v > MAX_REPEAT_COUNT) {
        v = MAX_REPEAT_COUNT;
        view_.repeatText = std::to_string(MAX_REPEAT_COUNT);
    }
    p_.table.edit([&](UserMacros& d) {
        d.records[static_cast<std::size_t>(m)].repeatCount = static_cast<std::uint16_t>(v);
    });
    tableChanged();
}

void MacroEditor::toggleRepeatMode() {
    const int m = currentMacro();
    if (!isDefined(m)) return;
    // The toggled record is copied out of the edit so the repeat edit can mirror it.
    const MacroRecord r = p_.table.edit([&](UserMacros& d) {
        MacroRecord& rec = d.records[static_cast<std::size_t>(m)];
        rec.repeatEnabled = rec.repeatEnabled == 0 ? 1 : 0;
        return rec;
    });
    mirrorRepeatEdit(&r);
    // Repeat mode and loop mode are exclusive: turning repeat on clears loop mode, and turning it
    // off leaves loop mode as it is.
    if (r.repeatEnabled != 0) p_.model.settings.MACRO_MODE2 = 0;
    repaint();
    tableChanged();
}

void MacroEditor::toggleLoopMode() {
    if (p_.model.settings.MACRO_MODE2 != 0) {
        p_.model.settings.MACRO_MODE2 = 0;
        repaint();
        return;
    }
    // Turning loop mode on also turns off the current macro's repeat; turning it off touches no
    // record.
    p_.model.settings.MACRO_MODE2 = 1;
    repaint();
    const int m = currentMacro();
    if (!isDefined(m)) return;
    const bool changed = p_.table.edit([&](UserMacros& d) {
        MacroRecord& rec = d.records[static_cast<std::size_t>(m)];
        const bool was = rec.repeatEnabled != 0;
        rec.repeatEnabled = 0;
        return was;
    });
    mirrorRepeatEdit(nullptr);
    // The table is saved only if a repeat flag was actually cleared.
    if (changed) tableChanged();
}

// ---- Context menu ----

bool MacroEditor::rightButtonReleased(const RightClick& click) {
    if (recording() || !pageShown_) return false;
    commitOpenEdit();
    const int h = click.itemHeight;
    const int line = h == 0 ? 0 : (click.topLine * h + click.y) / h;
    const int lines = static_cast<int>(view_.eventLines.size());
    selectedLine_ = line;
    view_.eventSelection = line >= 0 && line < lines ? line : -1;
    // The line count at click time is kept, so a later menu command checks against the list as it
    // was when clicked.
    eventLineCount_ = lines;
    menuMacro_ = view_.macroSelection < 0
                     ? -1
                     : std::min(view_.macroSelection, static_cast<int>(MacroTable::CAPACITY) - 1);
    // Event and delay lines both map to the event above; for -1 this truncates to 0, which is why
    // menuEventChosen_ records whether a line was hit.
    menuEvent_ = view_.eventSelection / 2;
    menuEventChosen_ = view_.eventSelection >= 0;
    // Offered on a line of the list, or anywhere in an empty one, and only for a macro.
    return click.insideEventList && line >= 0 && (line < eventLineCount_ || eventLineCount_ == 0) &&
           menuMacro_ >= 0;
}

// Acts on the macro and event captured by rightButtonReleased, not on the current selection.
void MacroEditor::menuCommand(const EventMenuCommand& command) {
    const int m = menuMacro_;
    if (recording() || !isDefined(m)) return;  // no macro: every record stays as it is
    using Kind = EventMenuCommand::Kind;
    switch (command.kind) {
        case Kind::AddForward:
            // Inserts before the clicked event.
            if (insertMacroEvent(m, menuEvent_, command.code, command.type)) tableChanged();
            showMacroEvents(m);
            break;
        case Kind::AddBackward: {
            const bool empty = view_.eventLines.empty();
            const bool inserted =
                insertMacroEvent(m, empty ? 0 : menuEvent_ + 1, command.code, command.type);
            if (inserted && empty) selectedLine_ = 0;
            if (inserted) tableChanged();
            showMacroEvents(m);
            break;
        }
        case Kind::ModifyDelay:
            // Opens the editor only when the right-clicked line was a delay line in a non-empty
            // list.
            if (eventLineCount_ != 0 && isDelayLine(selectedLine_)) openEdit(selectedLine_);
            break;
        case Kind::Delete:
            if (menuEventChosen_) deleteEvent(m, menuEvent_);  // no line: nothing to delete
            break;
    }
}

// Shifts events and their delays up in parallel, so each delay stays with its event; the new event
// gets INSERTED_DELAY. A position beyond the end is clamped, so 10 with 3 events appends at 3.
bool MacroEditor::insertMacroEvent(int macro, int position, std::uint8_t code, std::uint8_t type) {
    if (macro < 0 || macro >= static_cast<int>(MacroTable::CAPACITY)) return false;
    const bool fits = p_.table.edit([&](UserMacros& d) {
        MacroRecord& r = d.records[static_cast<std::size_t>(macro)];
        const int old = r.eventCount;
        if (old + 1 > MAX_EVENTS) return false;
        const auto at = static_cast<std::size_t>(std::clamp(position, 0, old));
        r.eventCount = static_cast<std::uint8_t>(old + 1);
        for (auto i = static_cast<std::size_t>(old); i > at; --i) {
            r.events[i] = r.events[i - 1];
            r.delays[i] = r.delays[i - 1];
        }
        r.events[at] = {code, type};
        r.setDelay(at, INSERTED_DELAY);
        return true;
    });
    // A full record shows the overflow message and the table is left unchanged.
    if (!fits) {
        p_.messages.showMessage(OVERFLOW_MESSAGE);
        return false;
    }
    // The remembered line moves down two lines, one event and one delay, so it keeps pointing at
    // the same event.
    selectedLine_ += 2;
    return true;
}

void MacroEditor::deleteEvent(int macro, int event) {
    const bool deleted = p_.table.edit([&](UserMacros& d) {
        MacroRecord& r = d.records[static_cast<std::size_t>(macro)];
        const int count = r.eventCount;
        // An index outside the record deletes nothing, but the list is still rebuilt below.
        if (event < 0 || event >= count) return false;
        for (auto i = static_cast<std::size_t>(event); i + 1 < static_cast<std::size_t>(count);
             ++i) {
            r.events[i] = r.events[i + 1];
            r.delays[i] = r.delays[i + 1];
        }
        r.eventCount = static_cast<std::uint8_t>(count - 1);
        return true;
    });
    // The remembered line moves up one event pair and stops at 0; example: 4 becomes 2, and 2
    // becomes 0.
    selectedLine_ = selectedLine_ > 2 ? selectedLine_ - 2 : 0;
    showMacroEvents(macro);
    if (deleted) tableChanged();
}

// ---- In-place delay editor ----

void MacroEditor::eventListChar(std::uint32_t character) {
    // Only character value 1 opens the editor, on the selected line, and never while recording or
    // off the page.
    if (character != 1 || recording() || !pageShown_) return;
    openEdit(view_.eventSelection);
}

void MacroEditor::openEdit(int line) {
    // Only a delay line of the list has a value to edit; at most one editor is open.
    if (view_.editingLine >= 0 || !isDelayLine(line) ||
        line >= static_cast<int>(view_.eventLines.size()) || !isDefined(shownMacro_))
        return;
    view_.eventSelection = line;
    view_.editingLine = line;
    view_.editingText = view_.eventLines[static_cast<std::size_t>(line)];
    // editText_ starts as the full line text, spaces and "ms" included, and is what closeEdit
    // parses.
    editText_ = view_.editingText;
    // The macro is fixed at opening, so closing writes to that record even if the list has changed
    // since.
    editMacro_ = shownMacro_;
    selectedLine_ = line;
}

void MacroEditor::editTextChanged(std::string_view text) {
    if (view_.editingLine >= 0) editText_ = text;
}

void MacroEditor::commitOpenEdit() {
    // Ending by lost focus saves the typed value; only the Escape key discards it.
    closeEdit(EditEnd::FocusLost);
}

void MacroEditor::closeEdit(EditEnd how) {
    const int line = view_.editingLine;
    if (line < 0) return;
    // The editor is marked closed first, so a reentrant close returns at the line < 0 check.
    view_.editingLine = -1;
    view_.editingText.clear();
    const int macro = editMacro_;
    editMacro_ = -1;
    bool changed = false;
    if (how != EditEnd::EscapeKey && isDefined(macro)) {
        // The delay of the event above the edited line.
        const int event = line / 2;
        const std::uint16_t v = delayOfEditText(editText_);
        changed = p_.table.edit([&](UserMacros& d) {
            MacroRecord& r = d.records[static_cast<std::size_t>(macro)];
            // The last event has no following delay, and an unchanged value is not written; either
            // way nothing is saved.
            if (event + 1 >= r.eventCount || r.delay(static_cast<std::size_t>(event)) == v)
                return false;
            r.setDelay(static_cast<std::size_t>(event), v);
            return true;
        });
    }
    // The list is rebuilt even after Escape, so the edited line shows the stored value again.
    showMacroEvents(macro);
    if (changed) tableChanged();
}

// ---- Keyboard ----

bool MacroEditor::keyEvent(const KeyInput& key) {
    // The native scan code is turned into a virtual key before either the recorder or the filters
    // see it.
    const std::uint8_t vk = virtualKeyOfNativeScanCode(key.nativeScanCode);
    const KeyMessage message = keyMessageOf(key.press, vk, key.altHeld, key.ctrlHeld);
    if (recording()) {
        // Auto-repeats and keys without a virtual key are not recorded; a non-negative return is
        // the index of the event appended.
        if (!key.autoRepeat && vk != 0) {
            const int k = recorder_.keyMessage(message, vk, key.ageMs);
            if (k >= 0) appendEventLines(recorder_.macro(), k);
        }
        return true;  // nothing else sees a key while recording
    }
    // The delay editor closes on the release of Enter or Escape, not on the press.
    if (view_.editingLine >= 0 && !key.press) {
        if (vk == VK_RETURN_KEY) closeEdit(EditEnd::EnterKey);
        if (vk == VK_ESCAPE_KEY) closeEdit(EditEnd::EscapeKey);
    }
    // Outside recording, the pre-filter decides whether the key is consumed.
    return swallowedByPreFilter(message, vk);
}

}  // namespace kor
