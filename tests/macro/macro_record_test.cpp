/*
 * Checks the fixed byte image of a macro record, how names are cut to fit it, the UTF-8/UTF-16
 * conversions used for names, and the tables that hold the records. Offsets are asserted byte by
 * byte, and each image is read back with fromBytes to show the layout round-trips. The last test
 * has a writer thread replace one slot while the reader takes snapshots, looking for mixed bytes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "macro/MacroRecord.h"

namespace kor {
namespace {

// Layout traced here: name as twenty little-endian UTF-16 units at bytes 0–39, repeatEnabled at
// 40, repeatCount at 41–42, eventCount at 43, each event as a code/type pair from 44 (event 254 at
// 552), and each delay as two little-endian bytes from 554 (slot 254 at 1062).
TEST(MacroRecord, FieldsSitAtTheirByteOffsetsLittleEndian) {
    MacroRecord r;
    r.name[0] = u'M';
    r.name[19] = 0xABCD;
    r.repeatEnabled = 1;
    r.repeatCount = 0x1234;
    r.eventCount = 7;
    r.events[0] = {4, 1};
    r.events[254] = {240, 2};
    r.setDelay(0, 300);
    r.setDelay(254, 0xBEEF);
    const auto b = r.toBytes();
    EXPECT_EQ(b[0], 'M');
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[38], 0xCD);
    EXPECT_EQ(b[39], 0xAB);
    EXPECT_EQ(b[40], 1);
    EXPECT_EQ(b[41], 0x34);
    EXPECT_EQ(b[42], 0x12);
    EXPECT_EQ(b[43], 7);
    EXPECT_EQ(b[44], 4);
    EXPECT_EQ(b[45], 1);
    EXPECT_EQ(b[44 + 2 * 254], 240);
    EXPECT_EQ(b[45 + 2 * 254], 2);
    EXPECT_EQ(b[554], 44);  // 300 = 1 * 256 + 44
    EXPECT_EQ(b[555], 1);
    EXPECT_EQ(b[554 + 2 * 254], 0xEF);
    EXPECT_EQ(b[555 + 2 * 254], 0xBE);
    EXPECT_EQ(MacroRecord::fromBytes(b), r);
    EXPECT_EQ(r.repeatCount, 0x1234);
    EXPECT_EQ(r.delay(0), 300);
}

// Delay slots run 0 to 254, so setDelay(255) must change no byte and delay(255) must read 0 rather
// than reach past the array.
TEST(MacroRecord, DelayOutsideTheSlotsReadsZeroAndIsNotWritten) {
    MacroRecord r;
    r.setDelay(255, 77);
    EXPECT_EQ(r, MacroRecord{});
    EXPECT_EQ(r.delay(255), 0);
}

struct NameCase {
    const char* label;
    std::u16string input;
    std::u16string stored;
};

class SetNameTest : public testing::TestWithParam<NameCase> {};

// The name set first is longer than any input, so the byte loop proves setName zeroes every unit
// after the new text up to unit 19.
TEST_P(SetNameTest, KeepsAtMostNineteenUnitsAndTheTerminator) {
    MacroRecord r;
    r.setName(u"a previous long name!");  // must not leave anything behind
    r.setName(GetParam().input);
    EXPECT_EQ(r.nameText(), GetParam().stored);
    const auto b = r.toBytes();
    for (std::size_t u = GetParam().stored.size(); u < 20; ++u) {
        EXPECT_EQ(b[2 * u], 0) << u;
        EXPECT_EQ(b[2 * u + 1], 0) << u;
    }
}

// Nineteen units fit before the terminator; a surrogate pair that would straddle the cut is
// dropped whole, while one ending at unit 18 is kept and only what follows it goes.
INSTANTIATE_TEST_SUITE_P(
    Names, SetNameTest,
    testing::Values(NameCase{"short", u"M1", u"M1"}, NameCase{"empty", u"", u""},
                    NameCase{"nineteen", u"abcdefghijklmnopqrs", u"abcdefghijklmnopqrs"},
                    NameCase{"twenty", u"abcdefghijklmnopqrst", u"abcdefghijklmnopqrs"},
                    NameCase{"long", u"abcdefghijklmnopqrstuvwxyz", u"abcdefghijklmnopqrs"},
                    NameCase{"chinese", u"宏一", u"宏一"},
                    // A pair at units 18 and 19 would be cut in half: it goes whole.
                    NameCase{"pairAtCut", u"abcdefghijklmnopqr\U0001F600", u"abcdefghijklmnopqr"},
                    NameCase{"pairBeforeCut", u"abcdefghijklmnopq\U0001F600z",
                             u"abcdefghijklmnopq\U0001F600"}),
    [](const auto& p) { return std::string(p.param.label); });

// With no terminator nameText still stops after nineteen units, and a high surrogate at unit 18 is
// dropped because its partner would be unit 19.
TEST(MacroRecord, NameTextNeverReadsTheTwentiethUnit) {
    MacroRecord r;
    for (std::size_t u = 0; u < 20; ++u) r.name[u] = static_cast<std::uint16_t>(u'a' + u);
    EXPECT_EQ(r.nameText(), u"abcdefghijklmnopqrs");
    r.name[18] = 0xD83D;  // a high surrogate whose partner sits in unit 19
    EXPECT_EQ(r.nameText(), u"abcdefghijklmnopqr");
    r.name[2] = 0;
    EXPECT_EQ(r.nameText(), u"ab");
}

// Broken input becomes U+FFFD: a lone high surrogate, a stray 0xFF, a lead byte 0xE5 with nothing
// after it, and each of the two bytes of an overlong zero.
TEST(Utf, ConvertsBothWaysAndReplacesBrokenText) {
    const std::u16string wide = u"M1 宏 \U0001F600";
    EXPECT_EQ(utf16ToUtf8(wide), "M1 宏 \xF0\x9F\x98\x80");
    EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(wide)), wide);
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
              "\xEF\xBF\xBD"
              "a");
    EXPECT_EQ(utf8ToUtf16("a\xFF"
                          "b\xE5"),
              u"a\uFFFDb\uFFFD");
    EXPECT_EQ(utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong: each byte replaced
}

// userMacroName reads any of slots 0–11 whatever the count and gives an empty string for slot 12;
// definedMacroNames lists the slots below the count, blank ones included.
TEST(UserMacros, NamesOfSlotsAndOfTheDefinedMacrosInUtf8) {
    UserMacros m;
    m.records[0].setName(u"宏 one");
    m.records[1].setName(u"two");
    m.records[11].setName(u"freed");  // a slot past the defined ones keeps its old name
    m.count = 2;
    EXPECT_EQ(userMacroName(m, 0), "宏 one");
    EXPECT_EQ(userMacroName(m, 11), "freed");
    EXPECT_EQ(userMacroName(m, 12), "");
    EXPECT_EQ(definedMacroNames(m), (std::vector<std::string>{"宏 one", "two"}));
    m.count = 0;
    EXPECT_TRUE(definedMacroNames(m).empty());
    // A count outside 0 ... 12 from a file: the nearest.
    m.count = -3;
    EXPECT_TRUE(definedMacroNames(m).empty());
    m.count = 40;
    const std::vector<std::string> all = definedMacroNames(m);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[1], "two");
    EXPECT_EQ(all[5], "");
    EXPECT_EQ(all[11], "freed");
}

// Indices outside the table give a blank record instead of failing; the user table ends at slot 11
// and the built-in one at slot 12.
TEST(MacroTable, SnapshotOutsideTheTableIsBlank) {
    MacroTable t;
    t.edit([](UserMacros& m) {
        m.records[0].eventCount = 3;
        m.records[11].eventCount = 4;
    });
    EXPECT_EQ(t.snapshot(0).eventCount, 3);
    EXPECT_EQ(t.snapshot(11).eventCount, 4);
    EXPECT_EQ(t.snapshot(12), MacroRecord{});
    EXPECT_EQ(t.snapshot(-1), MacroRecord{});
    EXPECT_EQ(MacroTable::blank(), MacroRecord{});
    BuiltInMacroTable b;
    b.edit([](BuiltInMacros& m) { m.records[12].eventCount = 5; });
    EXPECT_EQ(b.snapshot(12).eventCount, 5);
    EXPECT_EQ(b.snapshot(13), MacroRecord{});
}

// A record filled with one byte value, so a torn copy shows up as mixed bytes.
MacroRecord uniform(std::uint8_t v) {
    std::array<std::uint8_t, MACRO_RECORD_SIZE> bytes;
    bytes.fill(v);
    return MacroRecord::fromBytes(bytes);
}

// The writer flips slot 3 between two uniform records 20000 times; a snapshot mixing 0x11 and 0xEE
// bytes counts as torn. The reader goes on until the writer is done and at least 100 snapshots are
// taken, so the check runs even if the writer finishes first.
TEST(MacroTable, SnapshotsAreNeverTornByAConcurrentReplacement) {
    MacroTable t;
    t.edit([](UserMacros& m) { m.records[3] = uniform(0x11); });
    std::atomic<bool> done{false};
    std::jthread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            t.edit([&](UserMacros& m) { m.records[3] = uniform(i % 2 ? 0x11 : 0xEE); });
        }
        done = true;
    });
    int torn = 0;
    int reads = 0;
    while (!done || reads < 100) {
        const auto b = t.snapshot(3).toBytes();
        for (auto x : b) {
            if (x != b[0]) {
                ++torn;
                break;
            }
        }
        ++reads;
    }
    EXPECT_EQ(torn, 0);
}

}  // namespace
}  // namespace kor
