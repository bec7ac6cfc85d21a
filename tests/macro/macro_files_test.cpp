/*
 * Tests the macro file format. formatMacroValue and parseMacroValue turn a MacroRecord into a text
 * value of 1064 three-digit fields and back. saveUserMacros, loadUserMacros and loadBuiltInMacros
 * move whole tables through INI files that have a [Macros] section, a macroNum count and one key
 * per record index. Each fixture test works in its own temporary directory through PosixIniFiles
 * and collects messages in a recording sink. The checks cover exact bytes, how malformed numbers
 * are read, what a load leaves in slots beyond the count, and that saving rewrites only the keys
 * that changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "macro/KeyNames.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

using RecordingSink = test::RecordingMessages;

// Concatenates n copies of s. A count of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The value of the macro "M1": plays once, A down + 30 ms, A up + 30 ms.
const std::string M1_VALUE = "077000049000" + repeat("000", 36) + "000001000002" + "065001030000" +
                             "065002030000" + repeat("000", 253 * 4);

// Builds the record that M1_VALUE describes, so that format and parse can both be compared against
// it.
MacroRecord m1Record() {
    MacroRecord r;
    r.setName(u"M1");
    r.repeatEnabled = 0;
    r.repeatCount = 1;
    r.eventCount = 2;
    r.events[0] = {4, EVENT_DOWN};
    r.events[1] = {4, EVENT_UP};
    r.setDelay(0, 30);
    r.setDelay(1, 30);
    return r;
}

// A record whose bytes all differ from a freshly parsed one, to see what a load overwrites.
MacroRecord marker(std::uint8_t v) {
    MacroRecord r;
    r.setName(u"marker");
    r.eventCount = v;
    r.repeatCount = v;
    return r;
}

class MacroFilesTest : public testing::Test {
  protected:
    // Each test gets its own directory named after its suite and test, cleared first so files from
    // an earlier run cannot leak in.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(testing::TempDir()) /
              (std::string("macro_files_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // Binary mode keeps "\r\n" exactly as written, so slurp can compare the bytes.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A macro file with the given macroNum text and values for keys 0, 1, ...
    fs::path macroFile(const std::string& name, const std::string& count,
                       const std::vector<std::string>& values) {
        // Lines end in "\r\n", the same endings saveUserMacros writes.
        std::string text = "[Macros]\r\nmacroNum=" + count + "\r\n";
        for (std::size_t i = 0; i < values.size(); ++i)
            text += std::to_string(i) + "=" + values[i] + "\r\n";
        return write(name, text);
    }
    // Sets all twelve slots to marker(200), then the first count slots to M1 records named macro0,
    // macro1 and so on. The single-digit suffix only works for counts up to 10.
    void fillTable(int count) {
        table.edit([&](UserMacros& m) {
            for (int i = 0; i < 12; ++i) m.records[static_cast<std::size_t>(i)] = marker(200);
            for (int i = 0; i < count; ++i) {
                auto& r = m.records[static_cast<std::size_t>(i)];
                r = m1Record();
                r.setName(u"macro" + std::u16string(1, char16_t(u'0' + i)));
            }
            m.count = static_cast<std::int16_t>(count);
        });
    }

    fs::path dir;
    PosixIniFiles ini;
    RecordingSink sink;
    MacroTable table;
    BuiltInMacroTable builtIn;
};

// Values under 100 get leading zeros, so each byte always takes exactly three characters.
TEST(FormatThreeDigits, PadsToThreeDigits) {
    const std::pair<int, const char*> cases[] = {{0, "000"},   {7, "007"},  {9, "009"},
                                                 {10, "010"},  {65, "065"}, {99, "099"},
                                                 {100, "100"}, {255, "255"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(formatThreeDigits(static_cast<std::uint8_t>(v)), text) << v;
}

TEST(MacroValue, WorkedExampleComesOutExactly) {
    // 3192 characters are 1064 fields of three digits.
    ASSERT_EQ(M1_VALUE.size(), 3192u);
    EXPECT_EQ(formatMacroValue(m1Record()), M1_VALUE);
    EXPECT_EQ(parseMacroValue(M1_VALUE), m1Record());
}

// Events start at field 44, four fields each: code, type, delay low byte and delay high byte. 44 +
// 255 × 4 = 1064. A delay of 300 = 1 × 256 + 44 is written as 044 001, and 65535 as 255 255.
TEST(MacroValue, DelaysAndMouseButtonsAreWrittenAsTheirBytes) {
    MacroRecord r;
    r.eventCount = 3;
    r.events[0] = {CODE_LEFT_BUTTON, EVENT_DOWN};
    r.events[1] = {CODE_MIDDLE_BUTTON, EVENT_UP};
    r.events[2] = {88, EVENT_DOWN};  // keypad Enter: no virtual key, saved as itself
    r.setDelay(0, 300);
    r.setDelay(1, 65535);
    const std::string v = formatMacroValue(r);
    EXPECT_EQ(v.substr(3 * 44, 12), "240001044001");
    EXPECT_EQ(v.substr(3 * 48, 12), "242002255255");
    EXPECT_EQ(v.substr(3 * 52, 6), "088001");
    // On the way back 88 is read as a virtual key: X.
    EXPECT_EQ(parseMacroValue(v).events[2].code, 27);
    EXPECT_EQ(parseMacroValue(v).events[0].code, CODE_LEFT_BUTTON);
}

struct FieldCase {
    const char* text;  // the whole stored value
    int name0;         // resulting byte 0 (field 0)
    int name1;         // resulting byte 1 (field 1)
};

// Each three-character field is read like a C integer: leading blanks and a sign are accepted,
// digits stop at the first other character, missing characters read as 0, and only the low 8 bits
// remain. So 999 gives 231 and −1 gives 255.
TEST(MacroValue, MalformedFieldsConvertWithTheCRules) {
    const FieldCase cases[] = {
        {"", 0, 0},          // missing key
        {"077", 77, 0},      // short value
        {"0770", 77, 0},     // one digit of field 1
        {"0776", 77, 6},     //
        {"0a5123", 0, 123},  // letter after the first digit
        {" 12 34", 12, 34},  // leading blanks
        {"+7x-01", 7, 255},  // sign; -1 keeps its low 8 bits
        {"999256", 231, 0},  // 999 & 0xFF, 256 & 0xFF
        {"abc065", 0, 65},   // no digits at all
        {"名00065", 0, 65},  // positions count UTF-16 units, not bytes
        {"\xF0\x9F\x98\x80"
         "0065",
         0, 65},  // a pair is two units
    };
    for (const auto& c : cases) {
        // toBytes exposes the record's bytes, so fields 0 and 1 can be checked directly.
        const auto b = parseMacroValue(c.text).toBytes();
        EXPECT_EQ(b[0], c.name0) << c.text;
        EXPECT_EQ(b[1], c.name1) << c.text;
    }
}

// The file holds exactly the section, the count and key 0, with CRLF endings. Loading it back sets
// the current macro to 0, the last loaded index.
TEST_F(MacroFilesTest, SavesTheWorkedExampleAndLoadsItBack) {
    table.edit([](UserMacros& m) {
        m.records[0] = m1Record();
        m.count = 1;
    });
    const fs::path f = dir / "Macro_EN.dat";
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    EXPECT_EQ(slurp(f), "[Macros]\r\nmacroNum=1\r\n0=" + M1_VALUE + "\r\n");

    MacroTable loaded;
    loadUserMacros(f, loaded, ini, sink);
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.currentMacro(), 0);
    EXPECT_EQ(loaded.snapshot(0), m1Record());
    EXPECT_EQ(loaded.snapshot(0).nameText(), u"M1");
}

TEST_F(MacroFilesTest, EveryByteSurvivesAFileRoundTrip) {
    // Every slot used, the last field of the value included (delay 254, high byte 1).
    MacroRecord r;
    r.setName(u"宏 \U0001F600 full");
    r.repeatEnabled = 1;
    r.repeatCount = 0xFFFF;
    r.eventCount = 255;
    for (std::size_t k = 0; k < MACRO_EVENT_SLOTS; ++k) {
        // The type cycles through 0, 1 and 2. A delay of k × 257 + 7 puts different values in both
        // bytes: k = 3 gives 778 = 3 × 256 + 10.
        r.events[k] = {VirtualKeyToUsage(static_cast<std::uint8_t>(k)),
                       static_cast<std::uint8_t>(k % 3)};
        r.setDelay(k, static_cast<std::uint16_t>(k * 257 + 7));
    }
    r.setDelay(254, 0x0105);
    table.edit([&](UserMacros& m) {
        m.records.fill(r);
        m.count = 12;
    });
    const fs::path f = dir / "full.dat";
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    MacroTable loaded;
    loadUserMacros(f, loaded, ini, sink);
    ASSERT_EQ(loaded.count(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(loaded.snapshot(i), r) << i;
}

// A missing file gives one message, count 0 and current macro 0, but the slots keep their contents
// and no file is created. The built-in load then shows the same message again.
TEST_F(MacroFilesTest, MissingFileShowsTheMessageOnceAndEmptiesTheTable) {
    fillTable(3);
    table.edit([](UserMacros& m) { m.currentMacro = 2; });
    loadUserMacros(dir / "nope.dat", table, ini, sink);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(MSG_FILE_NOT_FOUND)});
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.currentMacro(), 0);
    // The slots keep what they held.
    EXPECT_EQ(table.snapshot(1).nameText(), u"macro1");
    EXPECT_FALSE(fs::exists(dir / "nope.dat"));

    loadBuiltInMacros(dir / "nope.dat", builtIn, ini, sink);
    EXPECT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(builtIn.count(), 0);
}

struct CountCase {
    const char* label;
    std::string file;  // whole file text
    int count;
};

// macroNum is read with C-style rules: trailing text is ignored, and a negative or non-numeric
// count gives 0. A wrong section or a missing key also gives 0. None of these cases produce a
// message.
TEST_F(MacroFilesTest, MacroNumBoundsTheLoad) {
    const std::string v = M1_VALUE;
    const CountCase cases[] = {
        {"zero", "[Macros]\nmacroNum=0\n0=" + v + "\n", 0},
        {"noSection", "[Other]\nmacroNum=2\n0=" + v + "\n", 0},
        {"noKey", "[Macros]\n0=" + v + "\n", 0},
        {"negative", "[Macros]\nmacroNum=-1\n0=" + v + "\n", 0},
        {"trailingText", "[Macros]\nmacroNum=2x\n0=" + v + "\n", 2},
        {"threeDigits", "[Macros]\nmacroNum=123\n", 12},  // only "12" is read
        {"spaced", "[Macros]\nmacroNum = 3 \n", 3},
        {"letters", "[Macros]\nmacroNum=abc\n0=" + v + "\n", 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        fillTable(5);
        loadUserMacros(write("c" + std::to_string(n++) + ".dat", c.file), table, ini, sink);
        EXPECT_EQ(table.count(), c.count) << c.label;
        // After a load the current macro is the last loaded index, or 0 when nothing was loaded.
        EXPECT_EQ(table.currentMacro(), c.count > 0 ? c.count - 1 : 0) << c.label;
        // Slots beyond the count keep what they held.
        if (c.count < 12) {
            // fillTable(5) leaves macro0 to macro4 in slots 0 to 4 and marker records in slots 5
            // and up.
            EXPECT_EQ(
                table.snapshot(c.count).nameText(),
                c.count < 5 ? u"macro" + std::u16string(1, char16_t(u'0' + c.count)) : u"marker")
                << c.label;
        }
    }
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(MacroFilesTest, AMissingKeyGivesAnAllZeroRecord) {
    // Key 1 is absent, so slot 1 becomes an all-zero record while its neighbours load M1.
    const fs::path f =
        write("gap.dat", "[Macros]\r\nmacroNum=3\r\n0=" + M1_VALUE + "\r\n2=" + M1_VALUE + "\r\n");
    fillTable(3);
    loadUserMacros(f, table, ini, sink);
    EXPECT_EQ(table.count(), 3);
    EXPECT_EQ(table.currentMacro(), 2);
    EXPECT_EQ(table.snapshot(0), m1Record());
    EXPECT_EQ(table.snapshot(1), MacroRecord{});
    EXPECT_EQ(table.snapshot(2), m1Record());
}

// Saving two records after five updates macroNum to 2 but leaves keys 2 to 4 at full length in the
// file. Loading stops at the count, so a fresh table's slot 2 stays default.
TEST_F(MacroFilesTest, ASmallerSaveLeavesHigherKeysThatLoadingIgnores) {
    const fs::path f = dir / "shrink.dat";
    fillTable(5);
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    fillTable(2);
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    EXPECT_EQ(ini.get(f, "Macros", "macroNum", "", 10), "2");
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(ini.get(f, "Macros", std::to_string(i), "", 4000).size(), 3192u) << i;

    MacroTable loaded;
    loadUserMacros(f, loaded, ini, sink);
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.snapshot(1).nameText(), u"macro1");
    EXPECT_EQ(loaded.snapshot(2), MacroRecord{});
}

// From twenty keys the user table takes 12 (current 11) and the built-in table takes 13. Loading
// never writes to the file. Saving afterwards sets macroNum to 12 and leaves key 19 as it was.
TEST_F(MacroFilesTest, AnOversizedFileLoadsOnlyWhatTheTableHoldsAndStaysOnDisk) {
    std::vector<std::string> values;
    for (int i = 0; i < 20; ++i) {
        MacroRecord r = m1Record();
        r.setName(u"n" + utf8ToUtf16(std::to_string(i)));
        values.push_back(formatMacroValue(r));
    }
    const fs::path f = macroFile("big.dat", "20", values);
    const std::string before = slurp(f);

    loadUserMacros(f, table, ini, sink);
    EXPECT_EQ(table.count(), 12);
    EXPECT_EQ(table.currentMacro(), 11);
    EXPECT_EQ(table.snapshot(11).nameText(), u"n11");
    loadBuiltInMacros(f, builtIn, ini, sink);
    EXPECT_EQ(builtIn.count(), 13);
    EXPECT_EQ(builtIn.snapshot(12).nameText(), u"n12");
    EXPECT_EQ(slurp(f), before);

    // Saving writes the table's count; the rest of the file stays as it was.
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    EXPECT_EQ(ini.get(f, "Macros", "macroNum", "", 10), "12");
    EXPECT_EQ(ini.get(f, "Macros", "19", "", 4000), values[19]);
    EXPECT_TRUE(sink.messages.empty());
}

// Loading the built-in table leaves the user table's count, current macro and records unchanged.
TEST_F(MacroFilesTest, LoadingTheBuiltInFileLeavesTheUserTableAlone) {
    fillTable(4);
    table.edit([](UserMacros& m) { m.currentMacro = 1; });
    const auto before = table.contents();
    loadBuiltInMacros(macroFile("const.dat", "2", {M1_VALUE, M1_VALUE}), builtIn, ini, sink);
    EXPECT_EQ(builtIn.count(), 2);
    EXPECT_EQ(builtIn.snapshot(1), m1Record());
    const auto after = table.contents();
    EXPECT_EQ(after.count, 4);
    EXPECT_EQ(after.currentMacro, 1);
    EXPECT_EQ(after.records, before.records);
}

// Saving writes a code as itself when it has no virtual key, and reading treats each number as a
// virtual key. So 88 comes back as 27 and 118 as 64, while mouse-button codes come back unchanged.
TEST_F(MacroFilesTest, RoundTripTurnsCode88IntoXAndKeepsMouseButtons) {
    MacroRecord r;
    r.setName(u"codes");
    r.eventCount = 4;
    r.events[0] = {88, EVENT_DOWN};
    r.events[1] = {CODE_LEFT_BUTTON, EVENT_DOWN};
    r.events[2] = {CODE_RIGHT_BUTTON, EVENT_UP};
    r.events[3] = {118, EVENT_UP};  // MENU has no virtual key: 118 is F7's
    table.edit([&](UserMacros& m) {
        m.records[0] = r;
        m.count = 1;
    });
    const fs::path f = dir / "codes.dat";
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    MacroTable loaded;
    loadUserMacros(f, loaded, ini, sink);
    const MacroRecord back = loaded.snapshot(0);
    EXPECT_EQ(back.events[0].code, 27);
    EXPECT_EQ(back.events[1].code, CODE_LEFT_BUTTON);
    EXPECT_EQ(back.events[2].code, CODE_RIGHT_BUTTON);
    EXPECT_EQ(back.events[3].code, 64);
}

TEST_F(MacroFilesTest, AnUnterminatedNameIsCutOnReadAndItsBytesKept) {
    // Twenty units 'a' ... 't', no terminator.
    std::string value;
    for (int u = 0; u < 20; ++u)
        value += formatThreeDigits(static_cast<std::uint8_t>('a' + u)) + "000";
    // The 40 name fields (20 units × 2 bytes) are followed by 1064 − 40 zero fields.
    value += repeat("000", 1064 - 40);
    const fs::path f = macroFile("name.dat", "1", {value});
    loadUserMacros(f, table, ini, sink);
    const MacroRecord r = table.snapshot(0);
    // nameText stops at 19 units, but the twentieth unit stays in the record and is saved back
    // byte for byte.
    EXPECT_EQ(r.nameText(), u"abcdefghijklmnopqrs");
    EXPECT_EQ(static_cast<std::uint16_t>(r.name[19]), u't');
    // The file's bytes come back unchanged on save.
    const fs::path out = dir / "name_out.dat";
    ASSERT_TRUE(saveUserMacros(out, table, ini));
    EXPECT_EQ(ini.get(out, "Macros", "0", "", 4000), value);
}

TEST_F(MacroFilesTest, ANineteenUnitNameFillsBytesZeroToThirtySeven) {
    MacroRecord r;
    r.setName(u"abcdefghijklmnopqrs");
    const std::string v = formatMacroValue(r);
    // Unit 18 ('s', 115) fills fields 36 and 37, and fields 38 and 39 stay zero.
    EXPECT_EQ(v.substr(3 * 36, 6), "115000");  // 's'
    EXPECT_EQ(v.substr(3 * 38, 6), "000000");
}

TEST_F(MacroFilesTest, SavingRewritesOnlyKeysThatChanged) {
    // Quoted values read the same as bare ones; a rewrite of a key would drop its quotes.
    const std::string text =
        "[Macros]\r\nmacroNum=\"2\"\r\n0=\"" + M1_VALUE + "\"\r\n1=\"" + M1_VALUE + "\"\r\n";
    const fs::path f = write("same.dat", text);
    loadUserMacros(f, table, ini, sink);
    ASSERT_EQ(table.count(), 2);
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    // Unchanged records are not rewritten, so the file stays byte-identical, quotes included.
    EXPECT_EQ(slurp(f), text);

    table.edit([](UserMacros& m) { m.records[1].repeatCount = 9; });
    ASSERT_TRUE(saveUserMacros(f, table, ini));
    const std::string after = slurp(f);
    // Only record 1 changed: key 0 keeps its quotes, and key 1 is rewritten bare.
    EXPECT_NE(after.find("0=\"" + M1_VALUE + "\""), std::string::npos);
    EXPECT_EQ(after.find("1=\""), std::string::npos);
    MacroTable loaded;
    loadUserMacros(f, loaded, ini, sink);
    EXPECT_EQ(loaded.snapshot(1).repeatCount, 9);
    EXPECT_EQ(loaded.snapshot(0), m1Record());
}

TEST_F(MacroFilesTest, SaveReportsAFailedWrite) {
    fillTable(1);
    // The parent folder does not exist, so the write fails and the save returns false.
    EXPECT_FALSE(saveUserMacros(dir / "no_such_folder" / "m.dat", table, ini));
}

}  // namespace
}  // namespace kor
