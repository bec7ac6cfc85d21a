/*
 * Tests how one skin INI value is split into seven comma-separated texts, and how SkinEntryReader
 * reads such entries from files. splitSkinEntry cuts at the first six commas from the left and
 * leaves the rest, commas included, as the seventh text. It flags any value with more than six
 * commas. The reader tests write real INI files into a temporary folder and read them through
 * PosixIniFiles. They check the fields, the messages recorded by the sink, and how often the
 * program end was triggered.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/SkinEntry.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

using kor::test::RecordingEnd;
using RecordingSink = kor::test::RecordingMessages;
using kor::test::TempFolder;

struct SplitCase {
    const char* name;
    std::string value;
    SkinEntryFields fields;
    bool tooManyCommas;
};

// The Empty and OnlyCommas rows expect the same value-initialised fields, since six commas with
// nothing between them give seven empty texts. The UTF-8 label is expected back byte for byte.
const SplitCase SPLIT_CASES[] = {
    {"Empty", "", {}, false},
    {"NoComma", "whole entry", {"whole entry", "", "", "", "", "", ""}, false},
    {"SevenTexts", "a,b,c,d,e,f,g", {"a", "b", "c", "d", "e", "f", "g"}, false},
    {"EightTexts", "a,b,c,d,e,f,g,h", {"a", "b", "c", "d", "e", "f", "g,h"}, true},
    {"ManyCommas", "a,b,c,d,e,f,g,,h,", {"a", "b", "c", "d", "e", "f", "g,,h,"}, true},
    // One to five commas split left to right; the text after the last comma is kept.
    {"ThreeTexts", "a,b,c", {"a", "b", "c", "", "", "", ""}, false},
    {"OneComma", "name,more", {"name", "more", "", "", "", "", ""}, false},
    {"FiveCommas", "0,10,20,30,40,label", {"0", "10", "20", "30", "40", "label", ""}, false},
    {"OnlyCommas", ",,,,,,", {}, false},
    {"TrailingComma", "a,", {"a", "", "", "", "", "", ""}, false},
    {"EmptySeventhAfterSixCommas", "a,b,c,d,e,f,", {"a", "b", "c", "d", "e", "f", ""}, false},
    {"Utf8Label", "x,1,2,3,4,确定,y", {"x", "1", "2", "3", "4", "确定", "y"}, false},
};

class SplitSkinEntry : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSkinEntry, SplitsFromTheLeft) {
    const SplitCase& c = GetParam();
    const SkinEntrySplit split = splitSkinEntry(c.value);
    EXPECT_EQ(split.fields, c.fields);
    EXPECT_EQ(split.tooManyCommas, c.tooManyCommas);
}

std::string splitName(const ::testing::TestParamInfo<SplitCase>& p) {
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Values, SplitSkinEntry, ::testing::ValuesIn(SPLIT_CASES), splitName);

// The reader is built from ini, sink and end. C++ initialises members in declaration order, so
// those three must stay declared above reader.
class SkinEntryReaderTest : public ::testing::Test {
  protected:
    TempFolder folder;
    PosixIniFiles ini;
    RecordingSink sink;
    RecordingEnd end;
    SkinEntryReader reader{ini, sink, end};
};

TEST_F(SkinEntryReaderTest, ReadsEntryFromFile) {
    const auto file = folder.write("skin.ini",
                                   "[BUTTONPOS]\n"
                                   "0=b,10,20,30,40,Apply,x\n"
                                   "1=a,b,c,d,e,f,g,h\n"
                                   "[FUN_STRING]\n"
                                   "1=Left Click\n");
    // Key 0 has exactly six commas, so all seven texts come back and nothing is reported.
    EXPECT_EQ(reader.readSkinEntry(file, "BUTTONPOS", 0),
              (SkinEntryFields{"b", "10", "20", "30", "40", "Apply", "x"}));
    EXPECT_EQ(reader.readSkinEntry(file, "FUN_STRING", 1),
              (SkinEntryFields{"Left Click", "", "", "", "", "", ""}));
    EXPECT_TRUE(sink.messages.empty());

    // Seven commas: the message, and the load goes on with the split fields.
    EXPECT_EQ(reader.readSkinEntry(file, "BUTTONPOS", 1),
              (SkinEntryFields{"a", "b", "c", "d", "e", "f", "g,h"}));
    // Exactly one MSG_INI_ERROR is recorded, and the end hook is not called.
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(MSG_INI_ERROR)});
    EXPECT_EQ(end.exitCount, 0);
}

TEST_F(SkinEntryReaderTest, MissingKeyOrSectionGivesEmptyFields) {
    const auto file = folder.write("skin.ini", "[BUTTONPOS]\n0=a,1,2,3,4,x,y\n");
    // A missing key and a missing section both give empty fields without a message.
    EXPECT_EQ(reader.readSkinEntry(file, "BUTTONPOS", 7), SkinEntryFields{});
    EXPECT_EQ(reader.readSkinEntry(file, "EDIT", 0), SkinEntryFields{});
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(end.exitCount, 0);
}

TEST_F(SkinEntryReaderTest, LongValueIsCutAt259Characters) {
    const std::string label(300, 'L');
    const auto file = folder.write("skin.ini", "[S]\n5=" + label + "\n");
    const SkinEntryFields fields = reader.readSkinEntry(file, "S", 5);
    // There is no comma, so field 0 holds everything that was read: 259 of the 300 characters.
    EXPECT_EQ(fields[0], std::string(259, 'L'));
}

TEST_F(SkinEntryReaderTest, CommasBeyondTheBufferDoNotCount) {
    // Eight texts, but the eighth starts after character 259: only what is read counts.
    const std::string value = "a,b,c,d,e,f," + std::string(260, 'g') + ",h";
    const auto file = folder.write("skin.ini", "[S]\n1=" + value + "\n");
    const SkinEntryFields fields = reader.readSkinEntry(file, "S", 1);
    // "a,b,c,d,e,f," is 12 characters, so 259 − 12 = 247 g's fit. The comma before h falls beyond
    // the cut, so no too-many-commas message appears.
    EXPECT_EQ(fields[6], std::string(259 - 12, 'g'));
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SkinEntryReaderTest, MissingFileShowsMessageOnceAndEndsProgram) {
    const auto missing = folder.path() / "INI_CN" / "skin_main.ini";
    const auto present = folder.write("present.ini", "[S]\n1=a,b\n");

    // The first read of a missing file records MSG_FILE_NOT_FOUND and calls the end hook once.
    EXPECT_EQ(reader.readSkinEntry(missing, "BUTTONPOS", 0), SkinEntryFields{});
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(MSG_FILE_NOT_FOUND)});
    EXPECT_EQ(end.exitCount, 1);

    // After the end has begun nothing is read or shown, even from a file that exists.
    EXPECT_EQ(reader.readSkinEntry(missing, "BUTTONPOS", 1), SkinEntryFields{});
    EXPECT_EQ(reader.readSkinEntry(present, "S", 1), SkinEntryFields{});
    EXPECT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(end.exitCount, 1);
}

TEST_F(SkinEntryReaderTest, EndBegunElsewhereStopsReading) {
    const auto file = folder.write("skin.ini", "[S]\n1=a,b,c,d,e,f,g,h\n");
    // Calling exitDriver on the recorder stands for an end begun by other code. The value has
    // seven commas and would otherwise add a message, but the reader returns empty fields and
    // stays silent.
    end.exitDriver();
    EXPECT_EQ(reader.readSkinEntry(file, "S", 1), SkinEntryFields{});
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace kor
