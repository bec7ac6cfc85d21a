// The macro page through the real window and its real controls, offscreen, on the virtual mouse
// and the flat-colour skin: the controls' life with the page, the macro list, the delay editor
// with Enter and Escape, the context menu, "Overflow!!!", recording from key events with their
// native scan codes and the keyboard capture, and a recorded macro played by the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "config/FileSets.h"
#include "config/FunctionCodes.h"
#include "macro/MacroFiles.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/FlatSkin.h"
#include "support/Macros.h"
#include "support/ProgramRig.h"
#include "support/QtEvents.h"
#include "support/ShippedFolder.h"
#include "support/Ticker.h"
#include "support/UiFakes.h"
#include "ui/CKorMenu.h"
#include "ui/CMenuDlg.h"
#include "ui/CSubMenuDlg.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace test;

// xkb keycodes.
constexpr std::uint32_t XKB_A = 38, XKB_B = 56, XKB_Y = 29, XKB_LSHIFT = 50, XKB_RSHIFT = 62;

// Two macros in the English macro file: "alpha" (A down, 50 ms, A up) and "beta" (B down,
// 100 ms, B up, 200 ms, C down), beta selected.
class MacroPageWindow : public ::testing::Test, protected ProgramRig {
  protected:
    // ProgramRig is a base class, so its folder, clock and ports exist before program is built
    // from them; MacroRoad passes the automatic clock, while the other tests move the manual one
    // by hand.
    explicit MacroPageWindow(VirtualClock::Mode mode = VirtualClock::Mode::Manual)
        : ProgramRig(mode), program(folder.path(), ports()) {}

    void SetUp() override {
        // The two macros are written to the English macro file before start, so the program reads
        // them from disk as it would a user's; going by the fixture's description, each event
        // triple gives the code, the down or up type and the delay after it.
        MacroTable table;
        table.edit([](UserMacros& m) {
            m.records[0] = makeMacro({{4, 1, 50}, {4, 2, 0}}, 0, 1, u"alpha");
            m.records[1] = makeMacro({{5, 1, 100}, {5, 2, 200}, {6, 1, 30}}, 0, 1, u"beta");
            m.count = 2;
        });
        ASSERT_TRUE(saveUserMacros(macroFile(), table, ini));
        {
            // The ticker lives only for the start, in its own block, so no ticker is left running
            // when the tests advance the clock themselves.
            Ticker ticker(clock);
            ASSERT_TRUE(program.start());
        }
        // Clicks and grabs go through the native window, so the tests wait until it exists and is
        // exposed.
        ASSERT_TRUE(processUntil(
            [this] { return window().windowHandle() && window().windowHandle()->isExposed(); }));
        // The clock says midnight UTC plus its virtual time.
    }

    CKOR_GMouseDlg& window() { return program.window(); }
    QWindow* native() { return window().windowHandle(); }
    MacroPageControls& controls() { return window().macroControls(); }
    QListWidget& macroList() { return *controls().macroListBox(); }
    CEditableListBox& eventList() { return *controls().eventListBox(); }
    const SkinLayouts& layouts() { return program.logic().layouts(); }
    fs::path macroFile() const { return userMacroFileOf(folder.path(), 1); }
    // Reads the macro file back into a fresh table, with a prompt sink nobody checks, so a test
    // sees what was saved rather than the program's in-memory table.
    UserMacros fileMacros() {
        MacroTable table;
        RecordingPrompts quiet;
        loadUserMacros(macroFile(), table, ini, quiet);
        return table.contents();
    }
    static std::vector<std::string> lines(const QListWidget& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
        return out;
    }

    // Pointer input through the window's native window, as the platform delivers it.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        // The move comes first, so the press arrives with the pointer already over the point, as
        // it would from a user.
        QTest::mouseMove(native(), at);
        QTest::mouseClick(native(), button, Qt::NoModifier, at);
    }
    void clickMain(int item) { click(centre(layouts().mainItems[static_cast<std::size_t>(item)])); }
    void clickItem(int item) {
        click(centre(layouts().advancedItems[static_cast<std::size_t>(item)]));
    }
    // A line of a list, in window pixels.
    QPoint lineAt(QListWidget& list, int row) {
        // The line's rectangle is in viewport coordinates; it is mapped to the window because
        // click sends its events to the window's native window.
        const QRect r = list.visualItemRect(list.item(row));
        return list.viewport()->mapTo(&window(), r.center());
    }
    void clickLine(QListWidget& list, int row, Qt::MouseButton button = Qt::LeftButton) {
        click(lineAt(list, row), button);
        QCoreApplication::processEvents();  // the context menu comes after the release
    }

    // A key event as X11 delivers it, with its native scan code, through the native window.
    void key(QEvent::Type type, Qt::Key k, std::uint32_t scan, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        // Only the native scan code is set, while the native virtual key and modifiers stay zero,
        // so the recording test can check that keys are taken by their scan code.
        QKeyEvent event(type, k, modifiers, scan, 0, 0, text, autoRepeat);
        QCoreApplication::sendEvent(native(), &event);
    }
    void typeText(const QString& text) {
        // Each character goes as its Latin-1 code, as one press and one release of that key.
        for (const QChar c : text) QTest::keyClick(native(), c.toLatin1());
    }

    // A pixel of a macro page item as the window paints it, the pointer away from every item.
    QColor itemPixel(int item) {
        // The pointer is first moved to (-1, -1), outside every item, so no item is drawn hovered;
        // the pixel is read two pixels inside the item's corner, away from its centred label.
        const QPoint away(-1, -1);
        QMouseEvent move(QEvent::MouseMove, QPointF(away), QPointF(window().mapToGlobal(away)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window(), &move);
        const SkinItem& it = layouts().advancedItems[static_cast<std::size_t>(item)];
        return window().grab().toImage().pixelColor(it.x + 2, it.y + 2);
    }
    bool looks(int item, FlatLook look) {
        return near(itemPixel(item), flatItemColour(flatMacroId(item), look));
    }

    // A click on the macro tab; the page's controls must exist after it, or the test stops.
    void enterPage() {
        clickMain(mainitem::PAGE_TAB_MACRO);
        ASSERT_TRUE(controls().exist());
    }

    // Used by the tests' own saves and loads of the macro file; the program is not given it here.
    PosixIniFiles ini;
    Program program;
};

// Checks that the four controls exist only while the macro page is shown, sit at the layout
// rectangles with their ids, font and colours, and show beta, the selected macro.
TEST_F(MacroPageWindow, ControlsLiveWithThePageAtTheLayoutRectangles) {
    EXPECT_FALSE(controls().exist());
    EXPECT_TRUE(window().findChildren<QListWidget*>().isEmpty());
    enterPage();
    struct Case {
        QWidget* control;
        SkinRect rect;
        int id;
    };
    const SkinLayouts& l = layouts();
    for (const Case& c :
         {Case{controls().repeatCountEdit(), l.repeatCountEditRect, 10004},
          Case{controls().macroNameEdit(), l.macroNameEditRect, 10000},
          Case{&macroList(), l.macroListRect, 10001}, Case{&eventList(), l.eventListRect, 10002}}) {
        SCOPED_TRACE(c.id);
        // The layout rectangles exclude their right and bottom edges, hence the minus one: a
        // rectangle with left 10 and right 110 gives a control 100 pixels wide.
        EXPECT_EQ(c.control->geometry(), QRect(QPoint(c.rect.left, c.rect.top),
                                               QPoint(c.rect.right - 1, c.rect.bottom - 1)));
        EXPECT_EQ(c.control->property("controlId").toInt(), c.id);
        EXPECT_TRUE(c.control->isVisible());
        EXPECT_EQ(c.control->font(), window().fonts().englishFont);
        EXPECT_EQ(c.control->palette().color(QPalette::Base), QColor(Qt::black));
        EXPECT_EQ(c.control->palette().color(QPalette::Text), QColor(Qt::white));
    }
    EXPECT_EQ(controls().macroNameEdit()->maxLength(), 19);
    EXPECT_EQ(controls().macroNameEdit()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(controls().repeatCountEdit()->alignment(), Qt::AlignCenter);

    // The macro list and the selected macro, its events and its counters.
    EXPECT_EQ(lines(macroList()), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(macroList().currentRow(), 1);
    EXPECT_EQ(controls().macroNameEdit()->text(), "beta");
    EXPECT_EQ(lines(eventList()),
              (std::vector<std::string>{"[↓]B", "    100ms", "[↑]B", "    200ms", "[↓]C"}));
    EXPECT_EQ(controls().repeatCountEdit()->text(), "1");
    // The count edit stays disabled until the repeat mode item is pressed, as the next test shows.
    EXPECT_FALSE(controls().repeatCountEdit()->isEnabled());
    // The counters count beta's event types: B down and C down make two downs, and B up makes one
    // up.
    EXPECT_EQ(program.logic().frameInputs().downCount, 2);
    EXPECT_EQ(program.logic().frameInputs().upCount, 1);

    // Gone with the page, made again on return.
    clickMain(mainitem::PAGE_TAB_COLOUR);
    // Another page tab destroys the controls, and no stray edit or list is left among the window's
    // children.
    EXPECT_FALSE(controls().exist());
    EXPECT_TRUE(window().findChildren<QLineEdit*>().isEmpty());
    EXPECT_TRUE(window().findChildren<QListWidget*>().isEmpty());
    enterPage();
    EXPECT_EQ(lines(macroList()), (std::vector<std::string>{"alpha", "beta"}));
    clickMain(mainitem::PAGE_TAB_MAIN);
    EXPECT_FALSE(controls().exist());
    EXPECT_TRUE(window().findChildren<QListWidget*>().isEmpty());
}

// Takes the name edit, the add and delete items, the selection and the repeat count through the
// window, and checks each change in the reloaded file.
TEST_F(MacroPageWindow, TypedNameAddsSelectingAndDeletingReachTheFile) {
    enterPage();
    QLineEdit& name = *controls().macroNameEdit();
    click(name.mapTo(&window(), name.rect().center()));
    ASSERT_TRUE(name.hasFocus());
    // Selecting everything first makes the typed name replace beta's instead of being added to it.
    name.selectAll();
    QSignalSpy returns(&name, &QLineEdit::returnPressed);
    // A typed y (the number of F10's virtual key) reaches the edit; Return goes no further.
    typeText("yak");
    QTest::keyClick(native(), Qt::Key_Return);
    EXPECT_EQ(name.text(), "yak");
    // returnPressed is never emitted, so Return in the name edit starts nothing on its own; the
    // name only counts once Add Macro is pressed.
    EXPECT_EQ(returns.count(), 0);

    // Add Macro appends the typed name as a third macro with no events, selects it, moves the
    // focus to the list and saves at once.
    clickItem(advanceditem::ADD_MACRO);
    EXPECT_EQ(lines(macroList()), (std::vector<std::string>{"alpha", "beta", "yak"}));
    EXPECT_EQ(macroList().currentRow(), 2);
    EXPECT_TRUE(eventList().count() == 0);
    EXPECT_TRUE(macroList().hasFocus());
    UserMacros file = fileMacros();
    ASSERT_EQ(file.count, 3);
    EXPECT_EQ(file.records[2].nameText(), u"yak");

    // Choosing alpha's line makes it current in the program's state too, and fills the name edit
    // and the event list from it.
    clickLine(macroList(), 0);
    EXPECT_EQ(name.text(), "alpha");
    EXPECT_EQ(lines(eventList()), (std::vector<std::string>{"[↓]A", "    50ms", "[↑]A"}));
    EXPECT_EQ(program.state().userMacros.currentMacro(), 0);

    // Deleting the current alpha shifts beta and yak up one place; the selection lands on beta,
    // now at row 0.
    clickItem(advanceditem::DELETE_MACRO);
    EXPECT_EQ(lines(macroList()), (std::vector<std::string>{"beta", "yak"}));
    EXPECT_EQ(macroList().currentRow(), 0);
    EXPECT_EQ(name.text(), "beta");
    file = fileMacros();
    ASSERT_EQ(file.count, 2);
    EXPECT_EQ(file.records[0].nameText(), u"beta");
    EXPECT_EQ(file.records[1].nameText(), u"yak");

    // The repeat count: mode on, a count typed and set.
    EXPECT_TRUE(looks(advanceditem::REPEAT_MODE, FLAT_NORMAL));
    // Pressing the repeat mode item turns repeat on for beta, draws the item down and enables the
    // count edit.
    clickItem(advanceditem::REPEAT_MODE);
    EXPECT_TRUE(looks(advanceditem::REPEAT_MODE, FLAT_DOWN));
    QLineEdit& repeat = *controls().repeatCountEdit();
    ASSERT_TRUE(repeat.isEnabled());
    click(repeat.mapTo(&window(), repeat.rect().center()));
    repeat.selectAll();
    // 70000 is above 65535, the largest 16-bit count, so after Set Repeat Count the count is held
    // at 65535 both in the edit and in the file.
    typeText("70000");
    clickItem(advanceditem::SET_REPEAT_COUNT);
    EXPECT_EQ(repeat.text(), "65535");
    file = fileMacros();
    EXPECT_EQ(file.records[0].repeatEnabled, 1);
    EXPECT_EQ(static_cast<int>(file.records[0].repeatCount), 65535);
    // No step showed a message.
    EXPECT_TRUE(prompts.messages.empty());
}

// Opens the delay editor with Ctrl+A on delay lines and checks how each way of ending it treats
// the typed text.
TEST_F(MacroPageWindow, DelayEditorOpensWithCtrlAEnterStoresEscapeKeepsFocusLossStores) {
    // Beta long enough for its list to scroll.
    program.state().userMacros.edit([](UserMacros& m) {
        MacroRecord& beta = m.records[1];
        for (std::size_t k = 3; k < 60; ++k) {
            beta.events[k] = {7, static_cast<std::uint8_t>(k % 2 == 0 ? 2 : 1)};
            beta.setDelay(k, 10);
        }
        beta.eventCount = 60;
    });
    enterPage();
    struct Case {
        int line;
        QString typed;
        std::function<void()> end;
        std::string shown;
        std::uint16_t stored;
    };
    // Each case types into the editor and ends it one way: Return stores, Escape keeps the old
    // 200, a click on the name edit stores 45 with the ms suffix accepted, and scrolling or
    // resizing the list stores too.
    const Case cases[] = {
        {1, "120", [this] { QTest::keyClick(native(), Qt::Key_Return); }, "    120ms", 120},
        {3, "7", [this] { QTest::keyClick(native(), Qt::Key_Escape); }, "    200ms", 200},
        {3, "45ms",
         [this] {
             QLineEdit& name = *controls().macroNameEdit();
             click(name.mapTo(&window(), name.rect().center()));
         },
         "    45ms", 45},
        {5, "66", [this] { eventList().verticalScrollBar()->setValue(4); }, "    66ms", 66},
        {7, "77", [this] { eventList().resize(eventList().width(), eventList().height() - 8); },
         "    77ms", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts from the top, so the clicked line is in view after the earlier cases'
        // scrolling.
        eventList().scrollToTop();
        clickLine(eventList(), c.line);
        ASSERT_EQ(eventList().currentRow(), c.line);
        ASSERT_TRUE(eventList().hasFocus());
        // The editor opens over the current line with its whole text selected and the focus held,
        // so typing replaces the line.
        QTest::keyClick(native(), Qt::Key_A, Qt::ControlModifier);
        CEditHelper* editor = eventList().editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(eventList().editingIndex(), c.line);
        EXPECT_EQ(editor->text().toStdString(),
                  lines(eventList())[static_cast<std::size_t>(c.line)]);
        EXPECT_EQ(editor->selectedText(), editor->text());
        EXPECT_TRUE(editor->hasFocus());
        typeText(c.typed);
        EXPECT_EQ(editor->text(), c.typed);
        c.end();
        EXPECT_EQ(eventList().editor(), nullptr);
        EXPECT_EQ(lines(eventList())[static_cast<std::size_t>(c.line)], c.shown);
        EXPECT_EQ(fileMacros().records[1].delay(static_cast<std::size_t>(c.line / 2)), c.stored);
    }
    // Ctrl+A on an event line opens nothing.
    clickLine(eventList(), 2);
    QTest::keyClick(native(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(eventList().editor(), nullptr);
}

// Drives insert, modify-delay and delete through the list's context menu, then checks the first
// entry of the Chinese menu.
TEST_F(MacroPageWindow, ContextMenuOfTheLanguageInsertsModifiesAndDeletes) {
    enterPage();
    std::deque<int> choices;
    std::vector<std::string> firstEntries;
    // Replaces the real context menu with a tracker that records the first entry of its first
    // submenu and answers with the queued command ids, or 0 once the queue is empty.
    controls().setMenuTracker([&](CKorMenu& menu, QPoint) {
        QMenu* sub = menu.subMenu(0);
        firstEntries.push_back(sub && !sub->actions().isEmpty()
                                   ? sub->actions().front()->text().toStdString()
                                   : std::string());
        const int id = choices.empty() ? 0 : choices.front();
        if (!choices.empty()) choices.pop_front();
        return id;
    });
    // Add Forward > Left Button > Down on the release line of B: before event 1.
    choices = {32802};
    // The release of B is event 1; Add Forward puts a left-button press with a 30 ms delay before
    // it, leaving four events and seven lines.
    clickLine(eventList(), 2, Qt::RightButton);
    EXPECT_EQ(firstEntries, std::vector<std::string>{"Add Forward"});
    EXPECT_EQ(lines(eventList()),
              (std::vector<std::string>{"[↓]B", "    100ms", "[↓]L-KEY", "    30ms", "[↑]B",
                                        "    200ms", "[↓]C"}));
    // The file holds what the list shows: the new event 1 is code 240, a press, with 30 ms after
    // it.
    MacroRecord beta = fileMacros().records[1];
    ASSERT_EQ(beta.eventCount, 4);
    EXPECT_EQ(beta.events[1].code, 240);
    EXPECT_EQ(beta.events[1].type, EVENT_DOWN);
    EXPECT_EQ(beta.delay(1), 30);

    // Modify Delay on a delay line opens the editor there; on an event line nothing.
    choices = {32780};
    // Row 5 is a delay, where Modify Delay opens the editor; row 4 is an event, where the same
    // choice opens nothing.
    clickLine(eventList(), 5, Qt::RightButton);
    ASSERT_NE(eventList().editor(), nullptr);
    EXPECT_EQ(eventList().editingIndex(), 5);
    QTest::keyClick(native(), Qt::Key_Escape);
    EXPECT_EQ(eventList().editor(), nullptr);
    choices = {32780};
    clickLine(eventList(), 4, Qt::RightButton);
    EXPECT_EQ(eventList().editor(), nullptr);

    // Delete the first event; a menu closed without a choice does nothing.
    choices = {32781};
    // Deleting event 0, B down, moves the inserted left-button press to the front; the second menu
    // gets no queued id, so the tracker answers 0, nothing changes and three events remain.
    clickLine(eventList(), 0, Qt::RightButton);
    choices = {};
    clickLine(eventList(), 0, Qt::RightButton);
    beta = fileMacros().records[1];
    ASSERT_EQ(beta.eventCount, 3);
    EXPECT_EQ(beta.events[0].code, 240);

    // In Chinese, menu 161.
    clickMain(mainitem::LANGUAGE_CHINESE);
    ASSERT_TRUE(controls().exist());
    choices = {};
    firstEntries.clear();
    clickLine(eventList(), 0, Qt::RightButton);
    EXPECT_EQ(firstEntries, std::vector<std::string>{"项前插入   "});  // blanks as defined
    EXPECT_TRUE(prompts.messages.empty());
}

// Fills beta up to 254 events on one pressed code; inserting one more shows the overflow message
// and leaves the macro as it was.
TEST_F(MacroPageWindow, InsertingA255thEventSaysOverflowAndKeepsTheMacro) {
    program.state().userMacros.edit([](UserMacros& m) {
        MacroRecord& beta = m.records[1];
        beta.eventCount = 254;
        for (std::size_t k = 3; k < 254; ++k) beta.events[k] = {7, EVENT_DOWN};
    });
    enterPage();
    const MacroRecord before = program.state().userMacros.snapshot(1);
    // Every menu answers Add Backward, the insertion that would make the 255th event.
    controls().setMenuTracker([](CKorMenu&, QPoint) { return 32809; });  // Add Backward
    clickLine(eventList(), 0, Qt::RightButton);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Overflow!!!"});
    EXPECT_EQ(program.state().userMacros.snapshot(1), before);
}

// Records six key events through the native window while the keyboard is grabbed, and checks that
// neither the name edit nor the macro list takes input meanwhile.
TEST_F(MacroPageWindow, RecordingTakesEveryKeyByItsScanCodeWhileTheKeyboardIsCaptured) {
    enterPage();
    EXPECT_TRUE(looks(advanceditem::RECORD, FLAT_NORMAL));
    // Pressing Record captures the keyboard for the window, draws the item down and clears beta's
    // events before any key arrives.
    clickItem(advanceditem::RECORD);
    ASSERT_TRUE(controls().keyboardCaptured());
    EXPECT_EQ(QWidget::keyboardGrabber(), &window());
    EXPECT_TRUE(looks(advanceditem::RECORD, FLAT_DOWN));
    EXPECT_TRUE(eventList().count() == 0);
    EXPECT_EQ(controls().repeatCountEdit()->text(), "1");
    EXPECT_FALSE(controls().repeatCountEdit()->isEnabled());

    const QString nameBefore = controls().macroNameEdit()->text();
    // The presses go LSHIFT, 40 ms, RSHIFT, 70 ms, then a repeating RSHIFT and Y; the repeated
    // press adds no event.
    key(QEvent::KeyPress, Qt::Key_Shift, XKB_LSHIFT, {}, Qt::ShiftModifier);
    clock.advance(40ms);
    key(QEvent::KeyPress, Qt::Key_Shift, XKB_RSHIFT, {}, Qt::ShiftModifier);
    clock.advance(70ms);
    key(QEvent::KeyPress, Qt::Key_Shift, XKB_RSHIFT, {}, Qt::ShiftModifier, true);  // repeating
    key(QEvent::KeyPress, Qt::Key_Y, XKB_Y, "Y", Qt::ShiftModifier);
    clock.advance(25ms);
    key(QEvent::KeyRelease, Qt::Key_Y, XKB_Y, "Y", Qt::ShiftModifier);
    key(QEvent::KeyRelease, Qt::Key_Shift, XKB_RSHIFT, {}, Qt::ShiftModifier);
    key(QEvent::KeyRelease, Qt::Key_Shift, XKB_LSHIFT);
    // Nothing reached a control, and another macro cannot be chosen meanwhile.
    EXPECT_EQ(controls().macroNameEdit()->text(), nameBefore);
    // Clicking alpha while recording keeps beta current.
    clickLine(macroList(), 0);
    EXPECT_EQ(macroList().currentRow(), 1);
    // Six events and the five delays between them make eleven lines.
    EXPECT_EQ(lines(eventList()).size(), 11u);
    EXPECT_EQ(lines(eventList()).front(), "[↓]LSHIFT");
    EXPECT_EQ(lines(eventList())[2], "[↓]RSHIFT");

    // Pressing Record again ends the recording, releases the keyboard and saves beta.
    clickItem(advanceditem::RECORD);
    EXPECT_FALSE(controls().keyboardCaptured());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(looks(advanceditem::RECORD, FLAT_NORMAL));
    const MacroRecord beta = fileMacros().records[1];
    ASSERT_EQ(beta.eventCount, 6);
    // Expected order: LSHIFT, RSHIFT and Y down, then Y, RSHIFT and LSHIFT up; the first three
    // delays are the clock steps between the presses and the release of Y, and the two releases
    // sent together get zero.
    const std::uint8_t codes[] = {225, 229, 28, 28, 229, 225};
    const std::uint8_t types[] = {1, 1, 1, 2, 2, 2};
    const std::uint16_t delays[] = {40, 70, 25, 0, 0, 30};
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(beta.events[k].code, codes[k]);
        EXPECT_EQ(beta.events[k].type, types[k]);
        EXPECT_EQ(beta.delay(k), delays[k]);
    }
    EXPECT_EQ(beta.nameText(), u"beta");
}

// Hiding the window, another window taking the activation, and the end of the program each
// stop a recording, keep what it recorded and give the keyboard back.
TEST_F(MacroPageWindow, RecordingStopsAndTheKeyboardGoesBackWithTheWindow) {
    // Each case starts a recording, presses A, waits 60 ms, presses B, then ends the recording its
    // own way; beta must hold those two events afterwards.
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    QWidget other;
    const Case cases[] = {
        {"deactivated",
         [&other] {
             other.show();
             other.activateWindow();
             processUntil([&other] { return other.isActiveWindow(); });
         }},
        {"hidden", [this] { window().close(); }},
        {"program ends", [this] { tray.choose(32800); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have hidden the window or left it inactive, so each case starts by
        // showing it, and enters the page again if its controls are gone.
        window().showRestored();
        if (!controls().exist()) enterPage();
        // The deactivation case needs the window active first; otherwise activating another window
        // would change nothing.
        ASSERT_TRUE(window().isActiveWindow() || std::string(c.what) != "deactivated");
        clickItem(advanceditem::RECORD);
        ASSERT_TRUE(controls().keyboardCaptured());
        key(QEvent::KeyPress, Qt::Key_A, XKB_A, "a");
        clock.advance(60ms);
        key(QEvent::KeyPress, Qt::Key_B, XKB_B, "b");
        c.end();
        EXPECT_FALSE(program.logic().macroEditor()->recording());
        EXPECT_FALSE(controls().keyboardCaptured());
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
        const MacroRecord beta = fileMacros().records[1];
        ASSERT_EQ(beta.eventCount, 2);
        EXPECT_EQ(beta.events[0].code, 4);
        EXPECT_EQ(beta.delay(0), 60);
    }
    // The last case, Exit Driver, ends the program.
    EXPECT_TRUE(program.ended());
}

// A program taken down while it records (no orderly end) keeps the recording and lets the
// keyboard go.
TEST(MacroPageProgram, GoingWhileRecordingKeepsTheRecordingAndTheKeyboard) {
    ProgramRig rig(VirtualClock::Mode::Automatic);
    // Drives the logic directly with presses at item centres, without pointer events, then
    // destroys the program with reset, which skips the orderly end.
    auto program = std::make_unique<Program>(rig.folder.path(), rig.ports());
    ASSERT_TRUE(program->start());
    MainWindowLogic& logic = program->logic();
    const auto at = [](const SkinItem& item) {
        const QPoint c = ProgramRig::centre(item);
        return WindowPoint{c.x(), c.y()};
    };
    logic.press(at(logic.layouts().mainItems[mainitem::PAGE_TAB_MACRO]));
    logic.press(at(logic.layouts().advancedItems[advanceditem::RECORD]));
    ASSERT_TRUE(logic.macroEditor()->recording());
    ASSERT_EQ(QWidget::keyboardGrabber(), &program->window());
    // The macro the recorder writes to, read back from the file once the program is gone.
    const int macro = logic.macroEditor()->recorder().macro();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, XKB_A, 0, 0, "a");
    QCoreApplication::sendEvent(program->window().windowHandle(), &press);
    // Destroying the program must still release the keyboard grab and leave the one recorded event
    // saved.
    program.reset();
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    MacroTable file;
    PosixIniFiles ini;
    loadUserMacros(userMacroFileOf(rig.folder.path(), 1), file, ini, rig.prompts);
    EXPECT_EQ(file.snapshot(macro).eventCount, 1);
}

// The whole road: a recorded macro, bound to a button through its popup and applied, is what the
// mouse sends the host when the button is pressed, with the recorded delays. Each sleep of the
// playback moves the clock by exactly its length.
class MacroRoad : public MacroPageWindow {
  protected:
    MacroRoad() : MacroPageWindow(VirtualClock::Mode::Automatic) {}
};

// Records A down, 120 ms, B down, 45 ms, B up, 200 ms, A up into beta, the selected macro.
TEST_F(MacroRoad, RecordedMacroPlaysOnTheMouseWithItsDelays) {
    enterPage();
    clickItem(advanceditem::RECORD);
    key(QEvent::KeyPress, Qt::Key_A, XKB_A, "a");
    clock.advance(120ms);
    key(QEvent::KeyPress, Qt::Key_B, XKB_B, "b");
    clock.advance(45ms);
    key(QEvent::KeyRelease, Qt::Key_B, XKB_B, "b");
    clock.advance(200ms);
    key(QEvent::KeyRelease, Qt::Key_A, XKB_A, "a");
    clickItem(advanceditem::RECORD);

    // Bound as a user binds it: the button's row on the main page, the popup's user-macro
    // group, the second macro (beta).
    constexpr std::size_t BUTTON = 3;
    clickMain(mainitem::PAGE_TAB_MAIN);
    clickMain(mainitem::buttonRow(static_cast<int>(BUTTON)));
    CMenuDlg* popup = window().functionPopup();
    ASSERT_NE(popup, nullptr);
    const int rowHeight = popup->logic().metrics().rowHeight;
    // POPUP_USER_MACRO_ROW counts from one; the pointer goes two pixels into that row to open the
    // user-macro group.
    sendMouse(popup, QEvent::MouseMove,
              {popup->width() / 2, (POPUP_USER_MACRO_ROW - 1) * rowHeight + 2});
    CSubMenuDlg* group = popup->subPopup();
    ASSERT_NE(group, nullptr);
    // One and a half row heights down is the middle of the second entry, beta.
    const QPoint beta(group->width() / 2, group->logic().metrics().rowHeight * 3 / 2);
    sendMouse(group, QEvent::MouseMove, beta);
    sendMouse(group, QEvent::MouseButtonPress, beta);
    sendMouse(group, QEvent::MouseButtonRelease, beta);
    // The second user macro's code is the first one's plus one.
    ASSERT_EQ(program.state().model.settings.K[BUTTON], FIRST_USER_MACRO_CODE + 1);
    clickMain(mainitem::APPLY);
    // The logs are cleared after Apply, so only the output of the button press is looked at.
    bus.q5().clearLogs();
    ASSERT_TRUE(bus.q5().press(BUTTON));
    std::vector<HostEvent> keys;
    const auto keysSent = [&] {
        keys.clear();
        for (const HostEvent& e : bus.q5().hostLog()) {
            if (e.kind == HostEventKind::KeyDown || e.kind == HostEventKind::KeyUp)
                keys.push_back(e);
        }
        // Processing stops once four key events are logged; exactly four are expected, two downs
        // then two ups, in the recorded order.
        return keys.size() >= 4;
    };
    ASSERT_TRUE(processUntil(keysSent));
    ASSERT_EQ(keys.size(), 4u);
    const HostEventKind kinds[] = {HostEventKind::KeyDown, HostEventKind::KeyDown,
                                   HostEventKind::KeyUp, HostEventKind::KeyUp};
    const std::uint16_t codes[] = {4, 5, 5, 4};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(keys[k].kind, kinds[k]);
        EXPECT_EQ(keys[k].code, codes[k]);
    }
    // The automatic clock moves by each playback sleep, so the gaps between key events equal the
    // recorded delays exactly.
    EXPECT_EQ(keys[1].time - keys[0].time, 120ms);
    EXPECT_EQ(keys[2].time - keys[1].time, 45ms);
    EXPECT_EQ(keys[3].time - keys[2].time, 200ms);
}

}  // namespace
}  // namespace kor
