/*
 * Drives the macro editor's recorder through keyEvent with X11 keycodes and a virtual clock, then
 * reads back each event's code, type and delay from the table or, mid-recording, up to the
 * recorder's count. The tests pin the limits (108 presses, 216 events, nine keys held at once),
 * how delays are measured and capped, which keys are swallowed, that saving waits for the stop,
 * and which page actions are frozen while recording. The last tests cover the key pre-filter, the
 * message mapping and key handling with no recording running.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "macro/KeyNames.h"
#include "macro/MacroRecorder.h"
#include "macro_page_rig.h"

namespace kor {
namespace {

using namespace std::chrono_literals;
using test::named;
namespace xkb = test::xkb;

// One recorded event flattened for comparison; defaulted equality lets whole vectors be compared
// in one assertion.
struct Recorded {
    std::uint8_t code;
    std::uint8_t type;
    std::uint16_t delay;
    bool operator==(const Recorded&) const = default;
};

// Prints the byte fields as numbers so gtest failure messages show values rather than raw
// characters.
std::ostream& operator<<(std::ostream& os, const Recorded& r) {
    return os << "{" << int(r.code) << ", " << int(r.type) << ", " << r.delay << "}";
}

// Recording through the entry the keyboard uses: key events carrying X11 keycodes.
class RecordingTest : public test::MacroPageTest {
  protected:
    // Macro 1 is selected and has events and repeat settings before recording starts, so tests can
    // see the start clear them while macro 0 stays as given.
    void SetUp() override {
        open({named(u"first", {{4, 1, 10}, {4, 2, 10}}, 1, 7),
              named(u"rec", {{5, 1, 10}, {5, 2, 10}}, 1, 9)},
             1);
        ed().toggleRecording();
        ASSERT_TRUE(ed().recording());
    }
    // keyEvent returns true when the key is kept from the page's controls.
    bool press(std::uint32_t key, bool autoRepeat = false) {
        return ed().keyEvent({true, key, autoRepeat});
    }
    bool release(std::uint32_t key, bool autoRepeat = false) {
        return ed().keyEvent({false, key, autoRepeat});
    }
    // The events of macro 1 as far as the recording got (the record's count is written at stop).
    std::vector<Recorded> recorded(int macro = 1) {
        const MacroRecord r = rec(macro);
        // The record's eventCount is only written at stop, so mid-recording the recorder's count
        // says how many events are real.
        const int n = ed().recording() ? ed().recorder().recordedCount() : r.eventCount;
        std::vector<Recorded> out;
        for (int k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            out.push_back({r.events[i].code, r.events[i].type, r.delay(i)});
        }
        return out;
    }
};

// Each event's delay is the time to the next one; the last of two or more gets 30 ms, as in {5, 2,
// 30}. The view puts one delay line between event lines, so four events make seven lines.
TEST_F(RecordingTest, TwoOverlappingKeysGivePressPressReleaseReleaseWithTheTimesBetween) {
    EXPECT_TRUE(press(xkb::A));
    clock.advance(100ms);
    EXPECT_TRUE(press(xkb::B));
    clock.advance(50ms);
    EXPECT_TRUE(release(xkb::A));
    clock.advance(70ms);
    EXPECT_TRUE(release(xkb::B));
    EXPECT_EQ(view().eventLines, (std::vector<std::string>{"[↓]A", "    100ms", "[↓]B", "    50ms",
                                                           "[↑]A", "    70ms", "[↑]B"}));
    EXPECT_EQ(view().eventSelection, 6);  // recording selects the last line
    EXPECT_EQ(view().downCount, 2);
    EXPECT_EQ(view().upCount, 2);
    // Recording itself does not save; the single save comes at the stop, after which the file
    // matches memory.
    EXPECT_EQ(storage.saves, 0);
    ed().toggleRecording();
    EXPECT_FALSE(ed().recording());
    EXPECT_EQ(recorded(), (std::vector<Recorded>{{4, 1, 100}, {5, 1, 50}, {4, 2, 70}, {5, 2, 30}}));
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
}

// Marked repeats of A are dropped both ways, as is the unmarked press while A is held, so the
// press's delay spans all four 30 ms steps: 120.
TEST_F(RecordingTest, AHeldKeyRecordsOnePressAndOneRelease) {
    press(xkb::A);
    // The desktop marks repeats; a repeated press without the mark is dropped too.
    for (int i = 0; i < 3; ++i) {
        clock.advance(30ms);
        release(xkb::A, true);
        press(xkb::A, true);
    }
    press(xkb::A);
    clock.advance(30ms);
    release(xkb::A);
    EXPECT_EQ(recorded(), (std::vector<Recorded>{{4, 1, 120}, {4, 2, 30}}));
}

// B was not pressed during the recording, so its releases are ignored; no time passes, so the
// press keeps 0 and the release, being last, gets 30.
TEST_F(RecordingTest, ReleaseOfAKeyPressedBeforeRecordingIsIgnored) {
    release(xkb::B);
    press(xkb::A);
    release(xkb::B);
    release(xkb::A);
    EXPECT_EQ(recorded(), (std::vector<Recorded>{{4, 1, 0}, {4, 2, 30}}));
    EXPECT_EQ(view().eventLines.size(), 3u);
}

// 107 press–release pairs make 214 events, so Z is press 108 and event 215. X passes the press
// limit and its release is dropped too; Z's release is event 216, after which C is refused both
// ways because the events are full.
TEST_F(RecordingTest, The109thPressIsRefusedReleasesGoOnUpTo216Events) {
    const std::uint32_t keys[] = {xkb::A, xkb::S, xkb::D};
    for (int i = 0; i < 107; ++i) {
        press(keys[i % 3]);
        release(keys[i % 3]);
    }
    press(xkb::Z);  // press 108, event 215
    press(xkb::X);  // press 109: refused
    EXPECT_EQ(ed().recorder().recordedCount(), 215);
    EXPECT_EQ(ed().recorder().pressCount(), 108);
    release(xkb::X);  // its press was not recorded
    release(xkb::Z);  // event 216
    press(xkb::C);
    release(xkb::C);
    EXPECT_EQ(ed().recorder().recordedCount(), 216);
    EXPECT_EQ(view().eventLines.size(), 2u * 216 - 1);
    EXPECT_EQ(view().downCount, 108);
    EXPECT_EQ(view().upCount, 108);
    ed().toggleRecording();
    const MacroRecord r = rec(1);
    EXPECT_EQ(r.eventCount, 216);
    EXPECT_EQ(r.events[214].code, 29);  // Z
    EXPECT_EQ(r.events[215].code, 29);
    EXPECT_EQ(r.events[215].type, EVENT_UP);
}

// The tenth press and its release are both ignored. Once A goes up Z fits, giving nine presses, A
// up, Z down, eight releases and Z up: twenty events, A up at index 9.
TEST_F(RecordingTest, ATenthKeyHeldAtOnceIsNotRecordedNorItsRelease) {
    const std::uint32_t nine[] = {xkb::A, xkb::S, xkb::D, xkb::F, xkb::G,
                                  xkb::H, xkb::J, xkb::K, xkb::L};
    for (std::uint32_t k : nine) press(k);
    EXPECT_EQ(ed().recorder().heldKeyCount(), 9u);
    press(xkb::Z);  // tenth
    release(xkb::Z);
    EXPECT_EQ(ed().recorder().recordedCount(), 9);
    release(xkb::A);
    press(xkb::Z);  // a place is free again
    EXPECT_EQ(ed().recorder().heldKeyCount(), 9u);
    for (std::uint32_t k : nine) release(k);
    release(xkb::Z);
    EXPECT_EQ(ed().recorder().heldKeyCount(), 0u);
    ed().toggleRecording();
    const std::vector<Recorded> r = recorded();
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(r[9].code, 4);  // A up
    EXPECT_EQ(r[9].type, EVENT_UP);
    EXPECT_EQ(r[10].code, 29);  // Z down
    EXPECT_EQ(r[10].type, EVENT_DOWN);
    EXPECT_EQ(view().downCount, 10);
    EXPECT_EQ(view().upCount, 10);
}

// Stopping with nothing recorded still saves: macro 1 keeps its name but has no events, repeat off
// and count 1, and macro 0 is untouched.
TEST_F(RecordingTest, AnEmptyRecordingLeavesTheNamedMacroEmptyPlayedOnce) {
    ed().toggleRecording();
    const MacroRecord r = rec(1);
    EXPECT_EQ(r.eventCount, 0);
    EXPECT_EQ(r.repeatEnabled, 0);
    EXPECT_EQ(r.repeatCount, 1);
    EXPECT_EQ(r.nameText(), u"rec");
    EXPECT_TRUE(view().eventLines.empty());
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
    EXPECT_EQ(rec(0), named(u"first", {{4, 1, 10}, {4, 2, 10}}, 1, 7));
}

// The two shifts map to distinct codes, 225 and 229, and distinct names in the view.
TEST_F(RecordingTest, LeftAndRightShiftAreDifferentKeys) {
    press(xkb::LSHIFT);
    press(xkb::RSHIFT);
    release(xkb::RSHIFT);
    release(xkb::LSHIFT);
    const std::vector<Recorded> r = recorded();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].code, 225);
    EXPECT_EQ(r[1].code, 229);
    EXPECT_EQ(view().eventLines[0], "[↓]LSHIFT");
    EXPECT_EQ(view().eventLines[2], "[↓]RSHIFT");
}

// Starting 100 ms before midnight the 250 ms press comes out 250, not negative; a 65536 ms gap is
// capped at 65535, the largest value the two-byte delay holds, while 65535 itself is kept.
TEST_F(RecordingTest, DelaysAreMeasuredOnTheTimeOfDayAcrossMidnightAndCapped) {
    clock.setTimeOfDayOrigin({23, 59, 59, 900});
    press(xkb::A);
    clock.advance(250ms);  // 00:00:00.150
    release(xkb::A);
    clock.advance(65536ms);
    press(xkb::B);
    clock.advance(65535ms);
    release(xkb::B);
    EXPECT_EQ(recorded(),
              (std::vector<Recorded>{{4, 1, 250}, {4, 2, 65535}, {5, 1, 65535}, {5, 2, 30}}));
}

// A key that waited before it was handled counts from when it happened: the delays are the
// times between the keys themselves. An age beyond a second counts as a second, a moment
// estimated before the previous key's as the same moment, and midnight still passes.
TEST_F(RecordingTest, DelaysAreBetweenTheMomentsTheKeysHappened) {
    clock.setTimeOfDayOrigin({23, 59, 59, 950});
    // The sixth field of the key event is its age in milliseconds.
    const auto key = [&](bool down, std::uint32_t code, int ageMs) {
        return ed().keyEvent({down, code, false, false, false, ageMs});
    };
    key(true, xkb::A, 0);
    clock.advance(140ms);
    key(false, xkb::A, 40);  // happened 100 ms after the press, across midnight
    clock.advance(10ms);
    key(true, xkb::B, 0);  // 50 ms after the release
    clock.advance(3s);
    key(false, xkb::B, 5000);  // taken as 1 s old
    clock.advance(5ms);
    key(true, xkb::C, 500);  // 505 ms after the release of B, as it was taken
    key(true, xkb::D, 900);  // estimated before C
    // From 23:59:59.950: A up at 00:00:00.050, B down at .100, B up at 2.100 (3.100 less the
    // capped second), C at 2.605, D at 2.205 moved up to C, and D, last, gets 30.
    EXPECT_EQ(recorded(),
              (std::vector<Recorded>{
                  {4, 1, 100}, {4, 2, 50}, {5, 1, 2000}, {5, 2, 505}, {6, 1, 0}, {7, 1, 30}}));
}

// A lone event keeps delay 0 whatever time passes around it; the 30 ms only goes on the last of
// two or more.
TEST_F(RecordingTest, ASingleEventKeepsDelayZero) {
    clock.advance(5s);
    press(xkb::A);
    clock.advance(5s);
    ed().toggleRecording();
    release(xkb::A);  // after the stop: not recorded
    EXPECT_EQ(recorded(), (std::vector<Recorded>{{4, 1, 0}}));
}

// stop() reports whether a recording was running, so the second call returns false; afterwards
// keys pass to the controls and add nothing to the macro.
TEST_F(RecordingTest, StopFromOutsideKeepsTheRecordingAndSavesIt) {
    press(xkb::A);
    clock.advance(40ms);
    release(xkb::A);
    EXPECT_TRUE(ed().stop());
    EXPECT_FALSE(ed().stop());
    EXPECT_FALSE(view().recording);
    EXPECT_EQ(recorded(), (std::vector<Recorded>{{4, 1, 40}, {4, 2, 30}}));
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
    // Keys go to the controls again.
    EXPECT_FALSE(press(xkb::Y));
    EXPECT_EQ(rec(1).eventCount, 2);
}

// Leaving the page ends the recording as stop does, saving the single press taken so far.
TEST_F(RecordingTest, LeavingThePageStopsTheRecording) {
    press(xkb::A);
    ed().leavePage();
    EXPECT_FALSE(ed().recording());
    EXPECT_EQ(rec(1).eventCount, 1);
    EXPECT_EQ(storage.saves, 1);
}

// Keycodes with no event code are still swallowed while recording but add no event, so Y, recorded
// as code 28 with delay 0, is the only event.
TEST_F(RecordingTest, KeysWithoutAnEventCodeAreSwallowedAndNotRecorded) {
    EXPECT_TRUE(press(94));  // the ISO key beside left Shift
    EXPECT_TRUE(press(0));
    EXPECT_TRUE(press(xkb::Y));
    EXPECT_EQ(recorded(), (std::vector<Recorded>{{28, 1, 0}}));
}

// The caption follows model.language without restarting the recording, and starting a recording
// asks for focus on the event list.
TEST_F(RecordingTest, RecordingStartsOnTheSelectedMacroAndClearsIt) {
    // SetUp started on macro 1 (selected): events gone, repeat reset, edit "1" disabled.
    EXPECT_EQ(ed().recorder().macro(), 1);
    EXPECT_EQ(ed().currentMacro(), 1);
    EXPECT_TRUE(view().eventLines.empty());
    EXPECT_EQ(view().repeatText, "1");
    EXPECT_FALSE(view().repeatEditEnabled);
    EXPECT_EQ(rec(1).eventCount, 0);
    EXPECT_EQ(rec(1).repeatEnabled, 0);
    EXPECT_EQ(rec(1).repeatCount, 1);
    EXPECT_EQ(ed().recordCaption(), "停止");
    model.language = 1;
    EXPECT_EQ(ed().recordCaption(), "Stop");
    EXPECT_EQ(ed().takeFocusRequest(), FocusTarget::EventList);
}

// While recording only Record/Stop acts on the macros; the rest waits for the stop.
TEST_F(RecordingTest, OtherMacroActionsDoNothingWhileRecording) {
    press(xkb::A);
    const UserMacros before = table.contents();
    const MacroPageView shown = view();
    // Each action is tried in turn; afterwards table, selection, macro list, file system and save
    // count must show none of them took effect.
    ed().macroSelectionChanged(0);
    ed().nameEdited("new");
    ed().addMacro();
    ed().deleteMacro();
    EXPECT_FALSE(ed().importMacros(languageFile));
    EXPECT_FALSE(ed().exportMacros(dir / "out.dat"));
    EXPECT_FALSE(ed().rightButtonReleased({true, 0, 16, 5}));
    ed().menuCommand({EventMenuCommand::Kind::Delete});
    ed().menuCommand({EventMenuCommand::Kind::AddForward, CODE_LEFT_BUTTON, EVENT_DOWN});
    ed().eventSelectionChanged(0);
    ed().eventListChar(1);
    EXPECT_EQ(view().editingLine, -1);
    EXPECT_EQ(table.contents().count, before.count);
    EXPECT_EQ(table.contents().records[0], before.records[0]);
    EXPECT_EQ(view().macroSelection, 1);
    EXPECT_EQ(view().macroLines, shown.macroLines);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dat"));
    EXPECT_EQ(storage.saves, 0);
    // The repeat items act; their change is saved with the recording.
    ed().repeatEdited("3");
    ed().setRepeatCount();
    EXPECT_EQ(rec(1).repeatCount, 3);
    EXPECT_EQ(storage.saves, 0);
    ed().toggleRecording();
    EXPECT_EQ(storage.saves, 1);
    expectFileHoldsTable();
}

// While recording even Escape, Return, F10 and Y are swallowed both ways, unlike outside
// recording.
TEST_F(RecordingTest, EveryKeyIsKeptFromTheControlsWhileRecording) {
    for (const std::uint32_t key : {xkb::Y, xkb::F10, xkb::ESCAPE, xkb::RETURN, xkb::A}) {
        EXPECT_TRUE(press(key)) << key;
        EXPECT_TRUE(release(key)) << key;
    }
}

// Going by the test name, 0x1B, 0x0D and 0x79 are Escape, Return and F10: only down messages are
// swallowed, Return only as a plain KeyDown, F10 in either form, and no up or Char message.
TEST(PreFilter, SwallowsEscapeAndReturnDownAndF10DownOnly) {
    struct Case {
        KeyMessage message;
        std::uint32_t parameter;
        bool swallowed;
    };
    const Case cases[] = {
        {KeyMessage::KeyDown, 0x1B, true},     {KeyMessage::KeyDown, 0x0D, true},
        {KeyMessage::KeyUp, 0x1B, false},      {KeyMessage::KeyUp, 0x0D, false},
        {KeyMessage::SysKeyDown, 0x0D, false}, {KeyMessage::KeyDown, 0x79, true},
        {KeyMessage::SysKeyDown, 0x79, true},  {KeyMessage::KeyUp, 0x79, false},
        {KeyMessage::SysKeyUp, 0x79, false},   {KeyMessage::Char, 121, false},  // 'y'
        {KeyMessage::Char, 13, false},         {KeyMessage::KeyDown, 0x59, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(swallowedByPreFilter(c.message, c.parameter), c.swallowed)
            << std::hex << static_cast<int>(c.message) << " " << c.parameter;
}

// The third argument makes a key a system message unless the fourth is also true, which gives
// KeyDown; 0xA4 and 0x79 give SysKeyDown with neither.
TEST(PreFilter, KeyMessagesOfAltAndF10AreSystemKeyMessages) {
    EXPECT_EQ(keyMessageOf(true, 'A', false, false), KeyMessage::KeyDown);
    EXPECT_EQ(keyMessageOf(false, 'A', false, false), KeyMessage::KeyUp);
    EXPECT_EQ(keyMessageOf(true, 'A', true, false), KeyMessage::SysKeyDown);
    EXPECT_EQ(keyMessageOf(false, 'A', true, false), KeyMessage::SysKeyUp);
    EXPECT_EQ(keyMessageOf(true, 'A', true, true), KeyMessage::KeyDown);
    EXPECT_EQ(keyMessageOf(true, 0xA4, false, false), KeyMessage::SysKeyDown);
    EXPECT_EQ(keyMessageOf(true, 0x79, false, false), KeyMessage::SysKeyDown);
}

class KeysOutsideRecording : public test::MacroPageTest {};

// Outside recording Y reaches the edits both ways, F10 is swallowed only going down, Escape,
// Return and keypad Enter going down are swallowed, and Return with Alt passes; nothing is
// recorded.
TEST_F(KeysOutsideRecording, TypedYReachesTheEditsF10AndEscapeDownDoNot) {
    open({named(u"m")});
    EXPECT_FALSE(ed().keyEvent({true, xkb::Y}));
    EXPECT_FALSE(ed().keyEvent({false, xkb::Y}));
    EXPECT_TRUE(ed().keyEvent({true, xkb::F10}));
    EXPECT_FALSE(ed().keyEvent({false, xkb::F10}));
    EXPECT_TRUE(ed().keyEvent({true, xkb::ESCAPE}));
    EXPECT_TRUE(ed().keyEvent({true, xkb::RETURN}));
    EXPECT_TRUE(ed().keyEvent({true, xkb::KP_ENTER}));
    EXPECT_FALSE(ed().keyEvent({true, xkb::RETURN, false, true}));  // Alt+Return
    EXPECT_EQ(rec(0).eventCount, 0);
}

// With no macros toggleRecording does nothing, so keys are handled as outside recording: Escape
// swallowed, A passed.
TEST_F(KeysOutsideRecording, RecordingNeedsAMacro) {
    open({});
    ed().toggleRecording();
    EXPECT_FALSE(ed().recording());
    EXPECT_TRUE(ed().keyEvent({true, xkb::ESCAPE}));
    EXPECT_FALSE(ed().keyEvent({true, xkb::A}));
}

}  // namespace
}  // namespace kor
