/*
 * Drives the macro page editor through the fixture's ed() calls and checks what each action leaves
 * behind: the view snapshot from view(), the stored records from rec() and table, and how often
 * the file was written, through storage.saves and expectFileHoldsTable(). Macros are built with
 * named(name, events, repeat flag, repeat count), and each event is written as {code, type,
 * delay}. Every test first calls open() with the table contents and, optionally, the current
 * macro. It then issues editor calls in the order a user would make them: a right-click before a
 * menu command, and opening the delay editor before typing. Save counts show that only completed
 * changes reach the file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "macro/KeyNames.h"
#include "macro_page_rig.h"

namespace kor {
namespace {

using test::Ev;
using test::named;
namespace xkb = test::xkb;
using Kind = EventMenuCommand::Kind;
using Lines = std::vector<std::string>;

// Three events: A down, B down, A up.
MacroRecord threeEvents(std::u16string_view name = u"three") {
    return named(name, {{4, 1, 30}, {5, 1, 40}, {4, 2, 50}});
}

// Collects the codes of the first eventCount events, so a test can compare event order without
// looking at types or delays.
std::vector<std::uint8_t> codesOf(const MacroRecord& r) {
    std::vector<std::uint8_t> codes;
    for (int k = 0; k < r.eventCount; ++k)
        codes.push_back(r.events[static_cast<std::size_t>(k)].code);
    return codes;
}

// Adds a right-click helper to the page fixture that supplies open(), ed(), view(), rec(), table
// and storage.
class MacroEditorTest : public test::MacroPageTest {
  protected:
    // A right-click on line `line` of the event list (16-pixel lines, no scrolling).
    bool rightClickLine(int line) { return ed().rightButtonReleased({true, 0, 16, line * 16 + 3}); }
};

// ---- Lines and the page ----

TEST_F(MacroEditorTest, EventListHasAnEventLineAndADelayLineExceptAfterTheLast) {
    // Type 3 is shown by its key name with no arrow and is counted in neither total, which leaves
    // two downs and one up. Four events give seven lines, because the last event has no delay
    // line.
    open({named(u"m", {{4, 1, 30}, {4, 2, 120}, {CODE_LEFT_BUTTON, 1, 0}, {4, 3, 9}})});
    EXPECT_EQ(view().eventLines,
              (Lines{"[↓]A", "    30ms", "[↑]A", "    120ms", "[↓]L-KEY", "    0ms", "A"}));
    EXPECT_EQ(view().downCount, 2);
    EXPECT_EQ(view().upCount, 1);
    EXPECT_EQ(downCountLabel(2), "[↓]2");
    EXPECT_EQ(upCountLabel(1), "[↑]1");
}

TEST_F(MacroEditorTest, EnteringThePageSelectsTheCurrentMacroAndItsLastEvent) {
    open({named(u"a", {{4, 1, 30}}), named(u"b", {{4, 1, 30}, {5, 1, 5}, {6, 1, 5}}, 1, 5)}, 1);
    EXPECT_EQ(view().macroLines, (Lines{"a", "b"}));
    EXPECT_EQ(view().macroSelection, 1);
    EXPECT_EQ(view().nameText, "b");
    EXPECT_EQ(view().eventSelection, 4);
    EXPECT_EQ(ed().selectedLine(), 4);
    EXPECT_EQ(view().repeatText, "5");
    EXPECT_TRUE(view().repeatEditEnabled);
    EXPECT_TRUE(ed().repeatLook());
    EXPECT_EQ(MacroPageView::NAME_MAX_UNITS, 19);
}

// A current macro of 7 in a two-macro table is clamped to the last index, 1, in both the view and
// the editor.
TEST_F(MacroEditorTest, ACurrentMacroBeyondTheTableSelectsTheLast) {
    open({named(u"a"), named(u"b")}, 7);
    EXPECT_EQ(view().macroSelection, 1);
    EXPECT_EQ(ed().currentMacro(), 1);
}

// With an empty table the selection index is −1 and the repeat text falls back to "1".
TEST_F(MacroEditorTest, WithoutMacrosTheListsAreEmptyAndTheRepeatEditOff) {
    open({});
    EXPECT_TRUE(view().macroLines.empty());
    EXPECT_EQ(view().macroSelection, -1);
    EXPECT_TRUE(view().eventLines.empty());
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
}

// Macro b has no events, yet its repeat settings still reach the view. A selection change alone
// writes nothing to the file.
TEST_F(MacroEditorTest, SelectingAMacroShowsItsNameEventsAndRepeatSettingsEvenWithoutEvents) {
    open({threeEvents(u"a"), named(u"b", {}, 1, 5)}, 0);
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
    ed().macroSelectionChanged(1);
    EXPECT_EQ(ed().currentMacro(), 1);
    EXPECT_EQ(view().nameText, "b");
    EXPECT_TRUE(view().eventLines.empty());
    EXPECT_EQ(view().repeatText, "5");
    EXPECT_TRUE(view().repeatEditEnabled);
    EXPECT_EQ(storage.saves, 0);
}

// ---- Add and delete ----

TEST_F(MacroEditorTest, AddingANewNameAppendsAnEmptyMacroAndSavesIt) {
    // Only records[1] is edited and the count stays 1, so the slot that addMacro fills already
    // holds events.
    open({threeEvents(u"a")});
    // A slot left by a larger table still holds events; the new macro must not inherit them.
    table.edit([](UserMacros& d) { d.records[1] = threeEvents(u"stale"); });
    ed().nameEdited("new");
    ed().addMacro();
    // Adding hands focus back to the macro list, and takeFocusRequest reports that request.
    EXPECT_EQ(ed().takeFocusRequest(), FocusTarget::MacroList);
    EXPECT_EQ(view().macroLines, (Lines{"a", "new"}));
    EXPECT_EQ(view().macroSelection, 1);
    EXPECT_EQ(ed().currentMacro(), 1);
    EXPECT_TRUE(view().eventLines.empty());
    EXPECT_EQ(table.count(), 2);
    // The new record has no events, repeat flag 0 and repeat count 1. The stale events in slot 1
    // are gone.
    EXPECT_EQ(rec(1), named(u"new", {}, 0, 1));
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
}

// Typing an existing name selects that macro instead of adding one, so the count stays 2 and
// nothing is saved. Macro a's three events show as five lines.
TEST_F(MacroEditorTest, AddingAnExistingNameSelectsThatMacro) {
    open({threeEvents(u"a"), named(u"b")}, 1);
    ed().nameEdited("a");
    ed().addMacro();
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(view().macroSelection, 0);
    EXPECT_EQ(ed().currentMacro(), 0);
    EXPECT_EQ(view().eventLines.size(), 5u);
    EXPECT_EQ(storage.saves, 0);
}

// The empty name is refused. The loop then makes twelve attempts starting from one macro: eleven
// of them fill the table to twelve, and the twelfth ("m11") is refused like "thirteen", so there
// are exactly eleven saves.
TEST_F(MacroEditorTest, AddingNothingOrAThirteenthMacroDoesNothing) {
    open({named(u"a")});
    ed().nameEdited("");
    ed().addMacro();
    EXPECT_EQ(table.count(), 1);
    for (int i = 0; i < 12; ++i) {
        ed().nameEdited("m" + std::to_string(i));
        ed().addMacro();
    }
    EXPECT_EQ(table.count(), 12);
    ed().nameEdited("thirteen");
    ed().addMacro();
    EXPECT_EQ(table.count(), 12);
    EXPECT_EQ(view().macroLines.size(), 12u);
    EXPECT_EQ(storage.saves, 11);
}

// Names are cut to NAME_MAX_UNITS (19) UTF-16 units before they are stored and before they are
// looked up. So the second add of the same long text finds the stored name instead of adding a
// second macro.
TEST_F(MacroEditorTest, LongNamesKeepNineteenUnitsAndMatchTheirStoredName) {
    open({});
    ed().nameEdited("abcdefghijklmnopqrstuvwxyz");
    ed().addMacro();
    EXPECT_EQ(rec(0).nameText(), u"abcdefghijklmnopqrs");
    EXPECT_EQ(view().nameText, "abcdefghijklmnopqrs");
    ed().nameEdited("abcdefghijklmnopqrstuvwxyz");
    ed().addMacro();  // the same macro once cut
    EXPECT_EQ(table.count(), 1);
    // A character of two units at the cut is left out whole.
    ed().nameEdited(std::string(18, 'x') + "😀");
    ed().addMacro();
    // Eighteen x units plus the two-unit emoji would need 20 units, one over 19. So the whole
    // emoji is dropped and 18 units remain.
    EXPECT_EQ(rec(1).nameText(), std::u16string(18, u'x'));
    expectFileHoldsTable();
}

// Deleting index 0 shifts b and c down one slot. b's single event {7, 1, 1} then shows as one
// line, "[↓]D".
TEST_F(MacroEditorTest, DeletingTheFirstOfThreeSelectsTheNewFirst) {
    open({threeEvents(u"a"), named(u"b", {{7, 1, 1}}), named(u"c", {}, 1, 9)}, 0);
    ed().deleteMacro();
    EXPECT_EQ(view().macroLines, (Lines{"b", "c"}));
    EXPECT_EQ(view().macroSelection, 0);
    EXPECT_EQ(view().nameText, "b");
    EXPECT_EQ(view().eventLines, (Lines{"[↓]D"}));
    EXPECT_EQ(ed().currentMacro(), 0);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(rec(1), named(u"c", {}, 1, 9));
    // The freed slot keeps its name, the rest is reset.
    EXPECT_EQ(rec(2).nameText(), u"c");
    EXPECT_EQ(rec(2).repeatEnabled, 0);
    EXPECT_EQ(rec(2).repeatCount, 1);
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
}

// Deleting index 2 of three leaves two macros, so the selection falls back to index 1.
TEST_F(MacroEditorTest, DeletingALaterMacroSelectsTheOneBefore) {
    open({named(u"a"), named(u"b"), named(u"c")}, 2);
    ed().deleteMacro();
    EXPECT_EQ(view().macroSelection, 1);
    EXPECT_EQ(view().nameText, "b");
    EXPECT_EQ(view().macroLines, (Lines{"a", "b"}));
}

// Once the last macro is gone, every edit returns to its empty-table state. A second delete has
// nothing to act on and does not save.
TEST_F(MacroEditorTest, DeletingTheOnlyMacroEmptiesTheEdits) {
    open({named(u"a", {{4, 1, 1}}, 1, 3)});
    ed().deleteMacro();
    EXPECT_TRUE(view().macroLines.empty());
    EXPECT_EQ(view().macroSelection, -1);
    EXPECT_EQ(view().nameText, "");
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
    EXPECT_TRUE(view().eventLines.empty());
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
    ed().deleteMacro();
    EXPECT_EQ(storage.saves, 1);
}

// Index −1 means no macro is selected, so delete changes neither the table nor the file.
TEST_F(MacroEditorTest, DeletingWithNoMacroSelectedDeletesNothing) {
    open({named(u"a"), named(u"b")});
    ed().macroSelectionChanged(-1);
    ed().deleteMacro();
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(view().macroLines.size(), 2u);
    EXPECT_EQ(storage.saves, 0);
}

// ---- Repeat count, repeat and loop modes ----

TEST_F(MacroEditorTest, RepeatCountIsKeptInOneToFiftyFiveThousandAndSaved) {
    // Each case holds the typed text, the repeat count stored after setRepeatCount, and the text
    // the edit shows afterwards.
    struct Case {
        const char* typed;
        std::uint16_t stored;
        const char* shown;
    };
    // Counts are clamped, not wrapped: 0, −3 and the empty text become 1, and 70000 becomes 65535.
    // Parsing skips leading blanks and stops at the first non-digit, so "12ab" stores 12. In these
    // cases the shown text changes only where the value was clamped.
    const Case cases[] = {{"0", 1, "1"},
                          {"-3", 1, "1"},
                          {"", 1, "1"},
                          {"70000", 65535, "65535"},
                          {"65535", 65535, "65535"},
                          {"12ab", 12, "12ab"},
                          {"  250", 250, "  250"}};
    open({named(u"a", {}, 1, 4)});
    int saves = 0;
    for (const Case& c : cases) {
        ed().repeatEdited(c.typed);
        ed().setRepeatCount();
        EXPECT_EQ(rec(0).repeatCount, c.stored) << c.typed;
        EXPECT_EQ(rec(0).repeatEnabled, 1) << c.typed;
        EXPECT_EQ(view().repeatText, c.shown) << c.typed;
        // Every set saves, even when the stored value does not change: 70000 stores 65535, and
        // then typing 65535 saves again.
        EXPECT_EQ(storage.saves, ++saves) << c.typed;
        EXPECT_EQ(fileContents().records[0].repeatCount, c.stored) << c.typed;
    }
}

TEST_F(MacroEditorTest, RepeatModeAndLoopModeExcludeEachOther) {
    open({named(u"a", {{4, 1, 1}}, 0, 4)});
    // MACRO_MODE2 is the loop setting. Turning repeat on clears it, and turning loop on clears the
    // macro's repeat flag.
    model.settings.MACRO_MODE2 = 1;
    const auto serial = view().paintSerial;
    ed().toggleRepeatMode();
    EXPECT_EQ(rec(0).repeatEnabled, 1);
    EXPECT_EQ(model.settings.MACRO_MODE2, 0);
    EXPECT_EQ(view().repeatText, "4");
    EXPECT_TRUE(view().repeatEditEnabled);
    EXPECT_TRUE(ed().repeatLook());
    EXPECT_FALSE(ed().loopLook());
    // A changed paintSerial means the page asked for a repaint.
    EXPECT_NE(view().paintSerial, serial);
    EXPECT_EQ(storage.saves, 1);

    ed().toggleLoopMode();
    EXPECT_EQ(model.settings.MACRO_MODE2, 1);
    EXPECT_EQ(rec(0).repeatEnabled, 0);
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
    EXPECT_TRUE(ed().loopLook());
    EXPECT_FALSE(ed().repeatLook());
    EXPECT_EQ(storage.saves, 2);
    expectFileHoldsTable();

    ed().toggleLoopMode();
    EXPECT_EQ(model.settings.MACRO_MODE2, 0);
    EXPECT_EQ(storage.saves, 2);  // only the setting changed
    // Loop is off and the repeat flag is 0 at this point, so two toggles bring the flag back to 0
    // and leave the edit disabled.
    ed().toggleRepeatMode();
    ed().toggleRepeatMode();
    EXPECT_EQ(rec(0).repeatEnabled, 0);
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
}

// ---- Context menu ----

TEST_F(MacroEditorTest, RightClickPicksTheLineUnderThePointer) {
    // Each case holds the click (inside-list flag, scroll, item height, y), the expected
    // selectedLine, whether a menu is offered, and the expected list selection.
    struct Case {
        RightClick click;
        int line;
        bool offered;
        int selection;
    };
    const Case cases[] = {
        {{true, 0, 16, 3 * 16 + 5}, 3, true, 3},   // a delay line
        {{true, 2, 16, 5}, 2, true, 2},            // scrolled by two lines
        {{true, 0, 16, 4 * 16 + 15}, 4, true, 4},  // the last line
        {{true, 0, 16, 5 * 16}, 5, false, -1},     // below the last line
        {{false, 0, 16, 16}, 1, false, 1},         // outside the list: no menu
        {{true, 0, 0, 40}, 0, true, 0},            // no item height
    };
    open({threeEvents()});
    for (const Case& c : cases) {
        EXPECT_EQ(ed().rightButtonReleased(c.click), c.offered) << c.line;
        EXPECT_EQ(ed().selectedLine(), c.line);
        EXPECT_EQ(view().eventSelection, c.selection);
        EXPECT_EQ(ed().eventLineCount(), 5);
        EXPECT_EQ(ed().menuMacro(), 0);
        // menuEvent is the event that owns the line, line / 2. C++ division truncates, so
        // selection −1 also gives event 0.
        EXPECT_EQ(ed().menuEvent(), c.selection / 2);
    }
}

// An empty macro still offers the menu. With no macro selected, menuMacro is −1 and both commands
// leave the records and the file untouched.
TEST_F(MacroEditorTest, TheMenuIsOfferedInAnEmptyListButNotWithoutAMacro) {
    open({named(u"empty"), named(u"b")}, 0);
    EXPECT_TRUE(ed().rightButtonReleased({true, 0, 16, 40}));
    ed().macroSelectionChanged(-1);
    EXPECT_FALSE(ed().rightButtonReleased({true, 0, 16, 3}));
    EXPECT_EQ(ed().menuMacro(), -1);
    const UserMacros before = table.contents();
    ed().menuCommand({Kind::AddBackward, CODE_LEFT_BUTTON, EVENT_DOWN});
    ed().menuCommand({Kind::Delete});
    EXPECT_EQ(table.contents().records, before.records);
    EXPECT_EQ(storage.saves, 0);
}

TEST_F(MacroEditorTest, MenuInsertionsGoBeforeOrAfterTheClickedEvent) {
    struct Case {
        Kind kind;
        int line;
        std::vector<std::uint8_t> codes;
        int selectedLine;
    };
    // Events A(4) B(5) A(4); the inserted event is the right button (241).
    const Case cases[] = {
        {Kind::AddForward, 2, {4, 241, 5, 4}, 4},   // event line 2: before event 1
        {Kind::AddForward, 3, {4, 241, 5, 4}, 5},   // delay line 3: before event 1
        {Kind::AddBackward, 3, {4, 5, 241, 4}, 5},  // delay line 3: after event 1
        {Kind::AddBackward, 4, {4, 5, 4, 241}, 6},  // the last event: at the end
        {Kind::AddForward, 0, {241, 4, 5, 4}, 2},
    };
    for (const Case& c : cases) {
        table.edit([](UserMacros& d) { d = {}; });
        storage.saves = 0;
        open({threeEvents()});
        ASSERT_TRUE(rightClickLine(c.line));
        ed().menuCommand({c.kind, CODE_RIGHT_BUTTON, EVENT_UP});
        const MacroRecord r = rec(0);
        EXPECT_EQ(codesOf(r), c.codes) << c.line;
        EXPECT_EQ(ed().selectedLine(), c.selectedLine) << c.line;
        EXPECT_EQ(view().eventSelection, c.selectedLine) << c.line;
        // Four events give 2 × 4 − 1 = 7 lines.
        EXPECT_EQ(view().eventLines.size(), 7u);
        // The new event has 30 ms; the others keep theirs.
        for (int k = 0; k < 4; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (r.events[i].code == 241) {
                EXPECT_EQ(r.events[i].type, EVENT_UP);
                EXPECT_EQ(r.delay(i), 30);
            }
        }
        EXPECT_EQ(storage.saves, 1);
        expectFileHoldsTable();
    }
}

TEST_F(MacroEditorTest, AddBackwardIntoAnEmptyMacroInsertsAtZeroAndSelectsIt) {
    open({named(u"empty")});
    ASSERT_TRUE(rightClickLine(2));
    ed().menuCommand({Kind::AddBackward, CODE_MIDDLE_BUTTON, EVENT_DOWN});
    EXPECT_EQ(rec(0).eventCount, 1);
    EXPECT_EQ(rec(0).events[0].code, CODE_MIDDLE_BUTTON);
    EXPECT_EQ(rec(0).delay(0), 30);
    EXPECT_EQ(view().eventLines, (Lines{"[↓]M-KEY"}));
    EXPECT_EQ(view().eventSelection, 0);
    EXPECT_EQ(storage.saves, 1);
}

// With 253 events one insertion succeeds. At 254 events the next insertion is refused with
// "Overflow!!!" and the record is left as it was, so there is only one save.
TEST_F(MacroEditorTest, The255thEventOverflows) {
    MacroRecord full = named(u"full");
    full.eventCount = 253;
    open({full});
    ASSERT_TRUE(rightClickLine(0));
    ed().menuCommand({Kind::AddForward, CODE_LEFT_BUTTON, EVENT_DOWN});
    EXPECT_EQ(rec(0).eventCount, 254);
    EXPECT_TRUE(messages.messages.empty());
    ASSERT_TRUE(rightClickLine(0));
    const MacroRecord before = rec(0);
    ed().menuCommand({Kind::AddBackward, CODE_LEFT_BUTTON, EVENT_UP});
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"Overflow!!!"}));
    EXPECT_EQ(rec(0), before);
    EXPECT_EQ(storage.saves, 1);
}

TEST_F(MacroEditorTest, DeleteRemovesTheClickedEvent) {
    // Each case holds the clicked line, the codes that remain, and the line selected afterwards.
    struct Case {
        int line;
        std::vector<std::uint8_t> codes;
        int selectedLine;
    };
    const Case cases[] = {{2, {4, 4}, 0}, {3, {4, 4}, 1}, {4, {4, 5}, 2}, {0, {5, 4}, 0}};
    for (const Case& c : cases) {
        table.edit([](UserMacros& d) { d = {}; });
        storage.saves = 0;
        open({threeEvents()});
        ASSERT_TRUE(rightClickLine(c.line));
        ed().menuCommand({Kind::Delete});
        EXPECT_EQ(codesOf(rec(0)), c.codes) << c.line;
        EXPECT_EQ(ed().selectedLine(), c.selectedLine) << c.line;
        EXPECT_EQ(view().eventLines.size(), 3u);
        EXPECT_EQ(storage.saves, 1);
        expectFileHoldsTable();
    }
}

TEST_F(MacroEditorTest, DeleteWithNoEventLineSelectedChangesNothing) {
    open({named(u"empty"), threeEvents()}, 0);
    ASSERT_TRUE(rightClickLine(0));
    ed().menuCommand({Kind::Delete});
    EXPECT_EQ(rec(0).eventCount, 0);
    // Below the last line no line is selected (and no menu offered).
    ed().macroSelectionChanged(1);
    ASSERT_FALSE(rightClickLine(6));
    ed().menuCommand({Kind::Delete});
    EXPECT_EQ(rec(1), threeEvents());
    EXPECT_EQ(storage.saves, 0);
}

// ---- The delay editor ----

TEST_F(MacroEditorTest, ModifyDelayOpensTheEditorOnDelayLinesOnly) {
    open({threeEvents()});
    ASSERT_TRUE(rightClickLine(2));
    ed().menuCommand({Kind::ModifyDelay});
    EXPECT_EQ(view().editingLine, -1);
    ASSERT_TRUE(rightClickLine(3));
    MacroPageView shown = view();
    ed().menuCommand({Kind::ModifyDelay});
    EXPECT_EQ(view().editingLine, 3);
    EXPECT_EQ(view().editingText, "    40ms");
    // Opening the editor is itself a view change that changesBetween reports, with both the line
    // and its text.
    const MacroPageChanges open = changesBetween(shown, view());
    ASSERT_TRUE(open.editingLine);
    EXPECT_EQ(*open.editingLine, 3);
    EXPECT_EQ(open.editingText, "    40ms");
}

TEST_F(MacroEditorTest, EnterStoresTheTypedDelayEscapeKeepsTheOld) {
    struct Case {
        const char* typed;
        bool escape;
        std::uint16_t stored;
    };
    // Typed text is read by delayOfEditText, so 70000 wraps to 70000 − 65536 = 4464 and "abc"
    // gives 0. Escape restores 40. Entering 40 again is no change, so nothing is saved.
    const Case cases[] = {{"120", false, 120},    {"120ms", false, 120},  {"  77 ms", false, 77},
                          {"abc", false, 0},      {"70000", false, 4464}, {"120", true, 40},
                          {"    40ms", false, 40}};
    for (const Case& c : cases) {
        table.edit([](UserMacros& d) { d = {}; });
        storage.saves = 0;
        // The file is removed first, so the no-change cases can show that no save created it.
        std::filesystem::remove(languageFile);
        open({threeEvents()});
        ASSERT_TRUE(rightClickLine(3));
        ed().menuCommand({Kind::ModifyDelay});
        ASSERT_EQ(view().editingLine, 3);
        ed().editTextChanged(c.typed);
        const std::uint32_t key = c.escape ? xkb::ESCAPE : xkb::RETURN;
        EXPECT_TRUE(ed().keyEvent({true, key}));  // the key-down goes to nobody
        EXPECT_EQ(view().editingLine, 3);
        // Only the key-up closes the editor and applies or drops the typed value.
        ed().keyEvent({false, key});
        EXPECT_EQ(view().editingLine, -1) << c.typed;
        EXPECT_EQ(rec(0).delay(1), c.stored) << c.typed;
        EXPECT_EQ(view().eventLines[3], delayLineText(c.stored)) << c.typed;
        EXPECT_EQ(view().eventSelection, 3) << c.typed;
        if (c.stored != 40) {
            EXPECT_EQ(storage.saves, 1) << c.typed;
            expectFileHoldsTable();
        } else {
            EXPECT_EQ(storage.saves, 0) << c.typed;
            EXPECT_FALSE(std::filesystem::exists(languageFile)) << c.typed;
        }
    }
}

TEST_F(MacroEditorTest, FocusLossScrollAndResizeCommitTheEdit) {
    for (const EditEnd how : {EditEnd::FocusLost, EditEnd::Scrolled, EditEnd::Resized}) {
        table.edit([](UserMacros& d) { d = {}; });
        open({threeEvents()});
        ed().eventSelectionChanged(1);
        ed().eventListChar(1);
        ASSERT_EQ(view().editingLine, 1);
        ed().editTextChanged("250");
        ed().closeEdit(how);
        EXPECT_EQ(rec(0).delay(0), 250);
    }
}

// Character code 1 (Ctrl+A) opens the editor, but a plain 'a' does not.
TEST_F(MacroEditorTest, CtrlAOpensTheEditorOnTheSelectedDelayLine) {
    open({threeEvents()});
    ed().eventSelectionChanged(2);
    ed().eventListChar(1);
    EXPECT_EQ(view().editingLine, -1);  // an event line has no value to edit
    ed().eventSelectionChanged(3);
    ed().eventListChar('a');
    EXPECT_EQ(view().editingLine, -1);
    ed().eventListChar(1);
    EXPECT_EQ(view().editingLine, 3);
    EXPECT_EQ(view().editingText, "    40ms");
}

// Switching macros commits the open edit first, so 99 goes to macro a's delay 0 and macro b keeps
// its 30.
TEST_F(MacroEditorTest, SelectingAnotherMacroCommitsAnOpenEditToItsOwnMacro) {
    open({threeEvents(u"a"), threeEvents(u"b")}, 0);
    ed().eventSelectionChanged(1);
    ed().eventListChar(1);
    ed().editTextChanged("99");
    ed().macroSelectionChanged(1);
    EXPECT_EQ(view().editingLine, -1);
    EXPECT_EQ(rec(0).delay(0), 99);
    EXPECT_EQ(rec(1).delay(0), 30);
    EXPECT_EQ(view().nameText, "b");
}

// Leading blanks and a sign are accepted, digits stop at the first other character, and only the
// low 16 bits are kept: 65536 gives 0, 70000 gives 4464 and −1 gives 65535.
TEST(DelayEditText, ReadsTheNumberBeforeMsWithCRulesAndKeepsSixteenBits) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"120", 120},  {"120ms", 120},   {"    30ms", 30}, {"abc", 0},
        {"", 0},       {"65535", 65535}, {"65536", 0},     {"70000", 4464},
        {"-1", 65535}, {"+12x", 12},     {"1ms5", 1},      {"ms12", 0}};
    for (const auto& [text, v] : cases) EXPECT_EQ(delayOfEditText(text), v) << text;
}

// ---- Files ----

TEST_F(MacroEditorTest, EveryCompletedChangeReachesTheLanguageFile) {
    open({threeEvents(u"a")});
    // Each step is one complete user action. Each one must change the records and produce exactly
    // one save, checked step by step.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"add",
         [&] {
             ed().nameEdited("b");
             ed().addMacro();
         }},
        {"record",
         [&] {
             // Records a C key-down and key-up into macro b, which addMacro has just selected.
             ed().toggleRecording();
             ed().keyEvent({true, xkb::C});
             ed().keyEvent({false, xkb::C});
             ed().toggleRecording();
         }},
        {"insert",
         [&] {
             rightClickLine(0);
             ed().menuCommand({Kind::AddBackward, CODE_LEFT_BUTTON, EVENT_DOWN});
         }},
        {"delay",
         [&] {
             rightClickLine(1);
             ed().menuCommand({Kind::ModifyDelay});
             ed().editTextChanged("500");
             ed().closeEdit(EditEnd::EnterKey);
         }},
        {"delete event",
         [&] {
             rightClickLine(0);
             ed().menuCommand({Kind::Delete});
         }},
        {"repeat mode", [&] { ed().toggleRepeatMode(); }},
        {"repeat count",
         [&] {
             ed().repeatEdited("8");
             ed().setRepeatCount();
         }},
        {"loop mode", [&] { ed().toggleLoopMode(); }},
        {"delete macro",
         [&] {
             // Deleting macro a leaves b as the only macro at the end.
             ed().macroSelectionChanged(0);
             ed().deleteMacro();
         }},
    };
    int saves = 0;
    for (const auto& [name, step] : steps) {
        const UserMacros before = table.contents();
        step();
        EXPECT_NE(table.contents().records, before.records) << name;
        EXPECT_EQ(storage.saves, ++saves) << name;
        expectFileHoldsTable();
    }
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(rec(0).nameText(), u"b");
}

// The table is changed after the export (c added, a deleted), so the import has to restore both
// records. The import then selects the last macro and saves once.
TEST_F(MacroEditorTest, ExportAndImportRoundTrip) {
    open({threeEvents(u"a"), named(u"b", {{CODE_LEFT_BUTTON, 1, 300}}, 1, 12)});
    const auto exported = dir / "exchange.dat";
    ASSERT_TRUE(ed().exportMacros(exported));
    const UserMacros original = table.contents();
    ed().nameEdited("c");
    ed().addMacro();
    ed().macroSelectionChanged(0);
    ed().deleteMacro();
    const int saves = storage.saves;

    ASSERT_TRUE(ed().importMacros(exported));
    EXPECT_EQ(table.count(), 2);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(rec(int(i)), original.records[i]);
    EXPECT_EQ(view().macroLines, (Lines{"a", "b"}));
    EXPECT_EQ(view().macroSelection, 1);
    EXPECT_EQ(view().repeatText, "12");
    EXPECT_EQ(storage.saves, saves + 1);
    expectFileHoldsTable();
}

TEST_F(MacroEditorTest, ImportingAMissingFileKeepsTheMacros) {
    open({threeEvents(u"a")});
    // A failed import returns false, shows MSG_FILE_NOT_FOUND, and leaves the table and the file
    // alone.
    EXPECT_FALSE(ed().importMacros(dir / "missing.dat"));
    EXPECT_EQ(messages.messages, (std::vector<std::string>{std::string(MSG_FILE_NOT_FOUND)}));
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(storage.saves, 0);
}

// ---- View changes ----

TEST(LinesUpdate, KeepsTheCommonStartAndAppendsTheRest) {
    // keep is the length of the common start, and append holds the new lines after it. Going from
    // a,b,c to a,x keeps 1 and appends x.
    EXPECT_EQ(linesUpdate({"a", "b", "c"}, {"a", "b", "c", "d", "e"}),
              (LinesUpdate{3, {"d", "e"}}));
    EXPECT_EQ(linesUpdate({"a", "b", "c"}, {"a", "x"}), (LinesUpdate{1, {"x"}}));
    EXPECT_EQ(linesUpdate({"a"}, {}), (LinesUpdate{0, {}}));
    EXPECT_EQ(linesUpdate({}, {"a"}), (LinesUpdate{0, {"a"}}));
}

TEST_F(MacroEditorTest, ChangesNameOnlyWhatDiffers) {
    open({threeEvents(u"a"), named(u"b")}, 0);
    // shown stands in for what the widget displays. Tests copy view() into it, adjust it to what
    // the widget already shows, and check that changesBetween lists only the differences.
    MacroPageView shown = view();
    EXPECT_TRUE(changesBetween(shown, view()).empty());

    // The user picks macro b in the list: the widget already shows that selection.
    shown.macroSelection = 1;
    ed().macroSelectionChanged(1);
    MacroPageChanges c = changesBetween(shown, view());
    EXPECT_FALSE(c.macroLines);
    EXPECT_FALSE(c.macroSelection);
    ASSERT_TRUE(c.eventLines);
    // Macro b has no events, so the update keeps nothing and appends nothing.
    EXPECT_EQ(*c.eventLines, (LinesUpdate{0, {}}));
    ASSERT_TRUE(c.nameText);
    EXPECT_EQ(*c.nameText, "b");
    EXPECT_TRUE(c.repaint);
    shown = view();

    // Recording appends one line for the first key, two for each further one.
    ed().toggleRecording();
    shown = view();
    ed().keyEvent({true, xkb::A});
    c = changesBetween(shown, view());
    ASSERT_TRUE(c.eventLines);
    EXPECT_EQ(*c.eventLines, (LinesUpdate{0, {"[↓]A"}}));
    // The selection follows the new last line.
    EXPECT_EQ(c.eventSelection, 0);
    shown = view();
    ed().keyEvent({false, xkb::A});
    c = changesBetween(shown, view());
    ASSERT_TRUE(c.eventLines);
    EXPECT_EQ(c.eventLines->keep, 1u);
    EXPECT_EQ(c.eventLines->append.size(), 2u);
    EXPECT_EQ(c.eventSelection, 2);
    EXPECT_TRUE(c.repaint);
    shown = view();

    // A refused selection puts the widget back.
    shown.macroSelection = 0;
    // Recording is still on at this point. The editor keeps macro 1 and reports selection 1, so
    // the widget is reset.
    ed().macroSelectionChanged(0);
    c = changesBetween(shown, view());
    EXPECT_EQ(c.macroSelection, 1);
}

}  // namespace
}  // namespace kor
