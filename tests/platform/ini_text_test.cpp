// The text rules alone, in memory: no file is touched.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/IniText.h"

namespace kor {
namespace {

TEST(IniText, CrLfAndLoneCrEachEndALine) {
    const IniText text("[A]\rK=1\r\nL=2\nM=3\r\r\nN= 4 \r[B]\n\rO=5");
    const std::pair<const char*, const char*> cases[] = {
        {"K", "1"}, {"L", "2"}, {"M", "3"}, {"N", "4"}, {"O", nullptr},
    };
    for (const auto& [key, expected] : cases) {
        const auto value = text.value("A", key);
        ASSERT_EQ(value.has_value(), expected != nullptr) << key;
        if (expected) {
            EXPECT_EQ(*value, expected) << key;
        }
    }
    EXPECT_EQ(text.value("B", "O"), "5");
}

TEST(IniText, NamesNotValidInUtf16StillFindWhatWasWrittenUnderThem) {
    const IniText utf16(std::string("\xFF\xFE[\0A\0]\0\n\0", 10));
    const IniWrite write{"\xFE", "k\xC3", "v\xC3"};
    const IniText written(utf16.rewritten({&write, 1}));
    EXPECT_EQ(written.value("\xFE", "k\xC3"), "v\xEF\xBF\xBD");
    EXPECT_EQ(written.value("\xEF\xBF\xBD", "K\xEF\xBF\xBD"), "v\xEF\xBF\xBD");
    const IniWrite again{"\xFE", "k\xC3", "w"};
    EXPECT_EQ(written.rewritten({&again, 1}),
              std::string("\xFF\xFE[\0A\0]\0\n\0[\0\xFD\xFF]\0\n\0k\0\xFD\xFF=\0w\0\n\0", 28));
}

// Random batches over files of every encoding and line end: one rewrite with all the writes
// gives the bytes of the writes made one at a time, each on the bytes the previous one left.
TEST(IniText, ABatchGivesTheBytesOfItsWritesMadeOneByOne) {
    const std::string bases[] = {
        "",
        "[A]\r\nK0=1\r\n; c\r\n[B]\r\nK1 = \"q\"\r\n",
        "x\n[a]\nk2=\n[C]",
        "[A]\rK0=1\n\n[b]\rk1=2\r\n\r[C]",
        "\xEF\xBB\xBF[a]\rk3=\xC3\r",
        std::string("\xFF\xFE[\0a\0]\0\r\0k\0=\0\x2D\x4E\n\0\x00\xD8",
                    20),  // "[a]\rk=中\n" + lone surrogate
    };
    const char* const sections[] = {"A", "b", "C", "d", "\xFE"};
    const char* const keys[] = {"K0", "k1", "K2", "K3", " k "};
    const char* const values[] = {"",      "1",     " 2",           "\t",  "v w ",
                                  "\"q\"", "x=y;z", "\xE4\xB8\xAD", "\xC3"};
    std::mt19937 random(20240612);  // fixed: every run checks the same batches
    const auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };
    for (int round = 0; round < 600; ++round) {
        const std::string base = pick(bases);
        std::vector<IniWrite> writes;
        const auto count = 1 + random() % 8;
        for (std::size_t i = 0; i < count; ++i) {
            writes.push_back({pick(sections), pick(keys), pick(values)});
        }
        std::string oneByOne = base;
        for (const IniWrite& w : writes) oneByOne = IniText(oneByOne).rewritten({&w, 1});
        EXPECT_EQ(IniText(base).rewritten(writes), oneByOne) << "round " << round;
    }
}

}  // namespace
}  // namespace kor
