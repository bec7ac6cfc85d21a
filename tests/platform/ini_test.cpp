/*
 * Exercises the INI engine through PosixIniFiles and IniFiles: reading values with name, blank,
 * quote and comment rules across several encodings and line ends, writing single keys and batches,
 * caching, and failures. Each fixture test gets its own temporary folder and a fresh engine, so no
 * cached state or file carries over between tests. Helpers turn one LF text into CRLF, lone CR or
 * UTF-16LE bytes, and tests compare the raw bytes on disk as well as what get returns. Two
 * pass-through Files implementations wrap PosixFiles to count reads, simulate running out of
 * memory, or record how many write locks the engine holds during a replace. A last test checks
 * toInt's parsing and saturation.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Ini.h"
#include "platform/linux/PosixFiles.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so CR, NUL and byte-order-mark bytes come back exactly as
// stored.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncating matters because several cases reuse one path; a longer earlier content must not leave
// trailing bytes. Binary mode keeps '\n' from being translated.
void writeBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// UTF-8 (ASCII and BMP only here) to UTF-16LE with BOM.
std::string toUtf16LeWithBom(std::string_view utf8) {
    // FF FE is the little-endian byte order mark that the engine is expected to detect.
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = b;
        std::size_t len = 1;
        // A lead byte of 0xE0 or more is taken as a three-byte sequence; four-byte sequences are
        // not handled, so callers pass only BMP text. For example C3 A9 takes the two-byte branch:
        // (0x03 << 6) | 0x29 = 0xE9.
        if (b >= 0xE0) {
            cp = (b & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            len = 3;
        } else if (b >= 0xC0) {
            cp = (b & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            len = 2;
        }
        // Low byte first: 0xE9 is written as E9 00, and ASCII 'A' as 41 00.
        out += static_cast<char>(cp & 0xFF);
        out += static_cast<char>(cp >> 8);
        i += len;
    }
    return out;
}

std::string withCrlf(std::string_view lf) {
    std::string out;
    for (char c : lf) {
        // Each LF gets a CR in front, so "a\nb" becomes "a\r\nb".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Old Mac line ends: a lone CR.
std::string withCr(std::string_view lf) {
    std::string out(lf);
    // Every LF becomes a lone CR, giving a file whose only line end is CR.
    std::replace(out.begin(), out.end(), '\n', '\r');
    return out;
}

// prefix followed by the numbers, e.g. named("B", 1, 2) == "B1_2". Built by appending: GCC 12
// at -O3 reports a false overlap for "literal" + std::string.
template <class... Numbers>
std::string named(std::string_view prefix, Numbers... numbers) {
    std::string out(prefix);
    bool first = true;
    ((out.append(first ? "" : "_").append(std::to_string(numbers)), first = false), ...);
    return out;
}

// Each test gets a private folder and its own PosixIniFiles, so the engine's cache starts empty in
// every test.
class IniTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               (named("kor_ini_test_", ::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left from an earlier run that happened to get the same process id.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every entry of the test folder, to catch temporary files left behind.
    std::vector<std::string> folderEntries() const {
        // Sorted, so comparisons do not depend on the order the directory lists its entries.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
    PosixIniFiles ini_;
};

// Each line tests one reading rule: a key before any section, blanks around names and values,
// quotes stripped only when the same quote opens and closes, a lone quote, '=' and ';' inside a
// value, comment lines, a line without '=', an empty name, a duplicate key, a bracketed name with
// blanks, and a second spelling of an earlier section.
constexpr std::string_view READ_FIXTURE =
    "Orphan=before any section\n"
    "[Config1]\n"
    "K0=1\n"
    "  dpi_level  =   3   \n"
    "Quoted=\"  spaced  \"\n"
    "Single='one'\n"
    "Mismatched=\"abc'\n"
    "Lone=\"\n"
    "Empty=\n"
    "Eq=a=b;c\n"
    "; K1=commented out\n"
    "  ;K2=indented comment\n"
    "no equals sign here\n"
    "=nameless\n"
    "K0=second occurrence\n"
    "Wide=\xE4\xB8\xAD\xE6\x96\x87\n"
    "[ Init ]\n"
    "CurConfig=2\n"
    "[config1]\n"
    "K3=from a repeated section\n";

struct GetCase {
    const char* section;
    const char* key;
    const char* expected;
};

// "<def>" marks the cases where get must return the default. Notable: K3 sits in the repeated
// [config1] section and still reads as default, so only the first occurrence of a section is
// searched; Orphan is reachable by no section name, not even an empty one.
constexpr GetCase GET_CASES[] = {
    {"Config1", "K0", "1"},  // first of two occurrences
    {"CONFIG1", "k0", "1"},        {" Config1 ", " K0 ", "1"},
    {"Config1", "DPI_LEVEL", "3"}, {"Config1", "Quoted", "  spaced  "},
    {"Config1", "Single", "one"},  {"Config1", "Mismatched", "\"abc'"},
    {"Config1", "Lone", "\""},     {"Config1", "Empty", ""},
    {"Config1", "Eq", "a=b;c"},    {"Config1", "K1", "<def>"},
    {"Config1", "K2", "<def>"},    {"Config1", "no equals sign here", "<def>"},
    {"Config1", "", "<def>"},      {"Config1", "Orphan", "<def>"},
    {"", "Orphan", "<def>"},       {"Config1", "Wide", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"Init", "CurConfig", "2"},    {"Config1", "K3", "<def>"},
    {"Config2", "K0", "<def>"},
};

TEST_F(IniTest, GetFollowsNameBlankQuoteAndCommentRulesInEveryEncoding) {
    const std::string lf(READ_FIXTURE);
    // The same logical text in six byte forms; every GetCase must give the same answer in each, so
    // BOM and line-end handling come before the name rules.
    const std::pair<const char*, std::string> encodings[] = {
        {"lf", lf},
        {"crlf", withCrlf(lf)},
        {"utf8 bom", "\xEF\xBB\xBF" + withCrlf(lf)},
        {"utf16le bom", toUtf16LeWithBom(withCrlf(lf))},
        {"cr", withCr(lf)},
        {"utf16le bom cr", toUtf16LeWithBom(withCr(lf))},
    };
    for (const auto& [name, bytes] : encodings) {
        const fs::path file = dir_ / (std::string(name) + ".ini");
        writeBytes(file, bytes);
        for (const GetCase& c : GET_CASES) {
            // A buffer of 100 is large enough that no expected value here is cut.
            EXPECT_EQ(ini_.get(file, c.section, c.key, "<def>", 100), c.expected)
                << name << " [" << c.section << "] " << c.key;
        }
    }
}

TEST_F(IniTest, MissingFileReadsAsDefault) {
    EXPECT_EQ(ini_.get(dir_ / "none.ini", "Init", "CurConfig", "", 5), "");
    EXPECT_EQ(ini_.get(dir_ / "none.ini", "Init", "CurConfig", "7", 5), "7");
    // A folder given as the file reads like a missing file.
    EXPECT_EQ(ini_.get(dir_, "Init", "CurConfig", "dir", 5), "dir");
    // get never creates the file it is asked about.
    EXPECT_FALSE(fs::exists(dir_ / "none.ini"));
}

TEST_F(IniTest, BufferKeepsAtMostNMinusOneUtf16UnitsAndNeverSplitsACharacter) {
    // a (1 unit), euro sign (1 unit, 3 bytes), U+1F600 (2 units, 4 bytes), b (1 unit).
    const fs::path file = dir_ / "cut.ini";
    writeBytes(file,
               "[S]\nV=a\xE2\x82\xAC\xF0\x9F\x98\x80"
               "b\n");
    // Buffer size N keeps at most N - 1 UTF-16 units. With 4, three units remain: a and the euro
    // sign take two, and U+1F600 needs two more, so it is dropped whole rather than split. With 5,
    // four units fit exactly.
    const std::pair<std::size_t, std::string> cases[] = {
        {0, ""},
        {1, ""},
        {2, "a"},
        {3, "a\xE2\x82\xAC"},
        {4, "a\xE2\x82\xAC"},  // the surrogate pair does not fit in one unit
        {5, "a\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {6,
         "a\xE2\x82\xAC\xF0\x9F\x98\x80"
         "b"},
        {4000,
         "a\xE2\x82\xAC\xF0\x9F\x98\x80"
         "b"},
    };
    for (const auto& [buffer, expected] : cases) {
        EXPECT_EQ(ini_.get(file, "S", "V", "", buffer), expected) << buffer;
        // The default value is cut by the same rule as a value found in the file.
        EXPECT_EQ(ini_.get(file, "S", "missing",
                           "a\xE2\x82\xAC\xF0\x9F\x98\x80"
                           "b",
                           buffer),
                  expected)
            << "default, " << buffer;
    }
}

TEST_F(IniTest, InvalidUtf8InAValueComesBackAsReplacementCharacters) {
    const fs::path file = dir_ / "bad.ini";
    writeBytes(file, "[S]\nV=a\xFF\xC3(\xED\xA0\x80z\n");
    // Each byte that cannot start or continue a valid sequence becomes EF BF BD: FF gives one, C3
    // followed by '(' gives one, and ED A0 80, an encoded surrogate, gives one per byte, three in
    // all.
    EXPECT_EQ(ini_.get(file, "S", "V", "", 100),
              "a\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST_F(IniTest, NewFileGetsKeysInWriteOrderWithCrlf) {
    const fs::path file = dir_ / "new.ini";
    EXPECT_TRUE(ini_.set(file, "Config1", "K0", "5"));
    EXPECT_TRUE(ini_.set(file, "Init", "CurConfig", "1"));
    EXPECT_TRUE(ini_.set(file, "Config1", "K1", "-3"));
    EXPECT_TRUE(ini_.set(file, "Config1", "K2", "x=y;z"));
    // Sections appear in order of first write and keys are appended within their section; a new
    // file uses CRLF.
    EXPECT_EQ(readBytes(file),
              "[Config1]\r\nK0=5\r\nK1=-3\r\nK2=x=y;z\r\n[Init]\r\nCurConfig=1\r\n");
    // Names match without regard to case, and a value containing '=' and ';' reads back whole.
    EXPECT_EQ(ini_.get(file, "config1", "k2", "", 100), "x=y;z");
}

struct SetCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST_F(IniTest, SetChangesOnlyWhatItMustAndKeepsLineEnds) {
    // In the first case the trailing " ; old" after the value is dropped while the blanks around
    // '=' stay. New keys go after the section's last key line, so blank and comment lines that
    // precede the next section stay below them.
    const SetCase cases[] = {
        {"replace in place keeps comments and spacing",
         "; top\r\n[Init]\r\n; note\r\nCurConfig = 1 ; old\r\nVER_SEL=0\r\n", "INIT", "curconfig",
         "4", "; top\r\n[Init]\r\n; note\r\nCurConfig = 4\r\nVER_SEL=0\r\n"},
        {"replaces the first of duplicate keys", "[A]\nK=1\nK=2\n", "A", "K", "9",
         "[A]\nK=9\nK=2\n"},
        {"new key after the last key line, before blank and comment lines",
         "[A]\nK=1\n\n; about B\n[B]\nX=1\n", "A", "L", "2",
         "[A]\nK=1\nL=2\n\n; about B\n[B]\nX=1\n"},
        {"new key right after an empty section's header", "[A]\n; only a comment\n[B]\n", "A", "K",
         "1", "[A]\nK=1\n; only a comment\n[B]\n"},
        {"new section appended to an LF file", "[A]\nK=1\n", "B", "K", "2", "[A]\nK=1\n[B]\nK=2\n"},
        {"file without a final line end", "[A]\r\nK=1", "A", "L", "2", "[A]\r\nK=1\r\nL=2\r\n"},
        {"new section after a file without a final line end", "[A]\nK=1", "B", "L", "2",
         "[A]\nK=1\n[B]\nL=2\n"},
        {"keys before any section stay there", "K=orphan\n[A]\n", "A", "K", "1",
         "K=orphan\n[A]\nK=1\n"},
        {"a UTF-8 BOM is kept", "\xEF\xBB\xBF[A]\nK=1\n", "A", "K", "2", "\xEF\xBB\xBF[A]\nK=2\n"},
        {"UTF-16LE stays UTF-16LE", toUtf16LeWithBom("[A]\r\nN=\xE4\xB8\xAD\r\n"), "A", "K", "1",
         toUtf16LeWithBom("[A]\r\nN=\xE4\xB8\xAD\r\nK=1\r\n")},
        {"lone CR line ends are kept", "[A]\rK=1\r", "A", "L", "2", "[A]\rK=1\rL=2\r"},
        {"new section after lone CR line ends", "[A]\rK=1", "B", "L", "2", "[A]\rK=1\r[B]\rL=2\r"},
        {"a lone CR never joins a following LF", "[A]\rK=1\n\n[B]\n", "A", "L", "2",
         "[A]\rK=1\nL=2\r\n\n[B]\n"},
        {"invalid bytes elsewhere survive", "\xFD\xFF\n[A]\nK=\xC3\n", "A", "L", "1",
         "\xFD\xFF\n[A]\nK=\xC3\nL=1\n"},
        {"empty file", "", "A", "K", "1", "[A]\r\nK=1\r\n"},
    };
    for (const SetCase& c : cases) {
        const fs::path file = dir_ / "set.ini";
        writeBytes(file, c.before);
        // The value must differ before the write, so the check after it proves set changed
        // something.
        EXPECT_NE(ini_.get(file, c.section, c.key, "<def>", 100), c.value) << c.name;
        EXPECT_TRUE(ini_.set(file, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(readBytes(file), c.after) << c.name;
        // Read back through the same engine, so its cache must reflect its own write.
        EXPECT_EQ(ini_.get(file, c.section, c.key, "<def>", 100), c.value) << c.name;
    }
}

TEST_F(IniTest, RefusedWritesLeaveTheFileAndFolderAsTheyWere) {
    const fs::path file = dir_ / "keep.ini";
    const std::string original = "[A]\r\nK=1\r\n";
    writeBytes(file, original);
    fs::create_directory(dir_ / "sub.ini");
    // Paths that cannot be written and names or values that could not be read back as the same
    // key: a line break in the value, '=' or a leading ';' in the key, an empty key, ']' in the
    // section, an empty section.
    const std::pair<fs::path, std::array<const char*, 3>> cases[] = {
        {dir_ / "keep.ini" / "child.ini", {"A", "K", "2"}},  // parent is a regular file
        {dir_ / "nofolder" / "x.ini", {"A", "K", "2"}},
        {dir_ / "sub.ini", {"A", "K", "2"}},  // target is a folder
        {file, {"A", "K", "two\nlines"}},
        {file, {"A", "K=", "2"}},
        {file, {"A", "", "2"}},
        {file, {"A", ";K", "2"}},
        {file, {"A]", "K", "2"}},
        {file, {"", "K", "2"}},
    };
    // Taken once before the loop, so any temporary file left by a refused write shows up as an
    // extra entry.
    const std::vector<std::string> entries = folderEntries();
    for (const auto& [target, args] : cases) {
        EXPECT_FALSE(ini_.set(target, args[0], args[1], args[2])) << target << " " << args[1];
        EXPECT_EQ(readBytes(file), original) << target;
        EXPECT_EQ(folderEntries(), entries) << target;
    }
    // The folder whose name ends in .ini is neither removed nor replaced.
    EXPECT_TRUE(fs::is_directory(dir_ / "sub.ini"));
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
}

TEST_F(IniTest, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    const fs::path file = dir_ / "full.ini";
    const std::string original = "[A]\r\nK=1\r\n";
    writeBytes(file, original);
    // The read fills the engine's cache, so the get at the end also checks that a failed write
    // leaves the cache unchanged.
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");  // cached
    // A file size limit makes the write of the temporary file fail with EFBIG.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ would end the process when the limit is exceeded; ignored, the write fails with
    // EFBIG instead.
    const auto savedHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 1024 bytes is far below the 3192-byte value, so writing the new content fails partway.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ini_.set(file, "A", "K", std::string(3192, '7'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    // The old file, the folder listing and the cached value are all as before the write.
    EXPECT_EQ(readBytes(file), original);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"full.ini"});
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
}

TEST_F(IniTest, LargeFilesAreReadAndWrittenWhole) {
    // Larger than any fixed limit a reader might pick; sparse, so the zeros cost no disk.
    constexpr std::uintmax_t GAP = 17u * 1024u * 1024u;
    const fs::path file = dir_ / "huge.ini";
    writeBytes(file, "[A]\nK=1\n");
    fs::resize_file(file, GAP);
    // Appending puts section B after the whole run of zeros, so reading it needs the full file.
    std::ofstream(file, std::ios::binary | std::ios::app) << "\n[B]\nL=2\n";
    const std::uintmax_t size = fs::file_size(file);

    EXPECT_EQ(ini_.get(file, "A", "K", "def", 10), "1");
    EXPECT_EQ(ini_.get(file, "B", "L", "def", 10), "2");
    ASSERT_TRUE(ini_.set(file, "B", "L", "3"));
    // Changing "2" to "3" keeps the length, so an unchanged size shows nothing was cut or lost.
    EXPECT_EQ(fs::file_size(file), size);
    const std::string bytes = readBytes(file);
    EXPECT_TRUE(bytes.starts_with("[A]\nK=1\n")) << bytes.substr(0, 8);
    EXPECT_TRUE(bytes.ends_with("\n[B]\nL=3\n"));
    // A fresh engine confirms the value is on disk, not only in the writing engine's cache.
    EXPECT_EQ(PosixIniFiles().get(file, "B", "L", "def", 10), "3");
}

TEST_F(IniTest, TruncatedAndBinaryFilesNeverBreakReadingOrWriting) {
    std::string binary;
    // 7919 is odd, so i * 7919 mod 256 runs through all 256 byte values in each block of 256; the
    // 4096 bytes hold each value 16 times.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
    const std::pair<const char*, std::string> cases[] = {
        {"binary", binary},
        {"utf16 odd length", toUtf16LeWithBom("[A]\r\nK=1\r\n") + "\x41"},
        {"utf16 lone surrogate", toUtf16LeWithBom("[A]\r\nK=") + std::string("\x00\xD8", 2)},
        {"truncated header", "[A"},
        {"NUL bytes", std::string("[A]\nK=\0x\n", 9)},
    };
    for (const auto& [name, bytes] : cases) {
        const fs::path file = dir_ / "odd.ini";
        writeBytes(file, bytes);
        (void)ini_.get(file, "A", "K", "", 4000);
        ASSERT_TRUE(ini_.set(file, "A", "New", "v")) << name;
        EXPECT_EQ(ini_.get(file, "A", "New", "", 10), "v") << name;
    }
    const fs::path file = dir_ / "tail.ini";
    writeBytes(file, binary);
    ASSERT_TRUE(ini_.set(file, "Z", "K", "1"));
    // Appending a new section leaves every earlier byte, however odd, untouched.
    EXPECT_EQ(readBytes(file).substr(0, binary.size()), binary);  // old bytes kept as they were
}

TEST_F(IniTest, ConcurrentWritersOfOneFileNeverLoseAKey) {
    const fs::path file = dir_ / "race.ini";
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 15;
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < THREADS; ++t) {
            writers.emplace_back([&, t] {
                for (int r = 0; r < ROUNDS; ++r) {
                    // Each thread owns key K<t>, so if no update is lost the file ends with ROUNDS
                    // - 1 for every key.
                    EXPECT_TRUE(ini_.set(file, "Config1", named("K", t), std::to_string(r)));
                    (void)ini_.get(file, "Config1", "K0", "", 5);
                }
            });
        }
    }
    // Every write lock taken during the race has been released.
    EXPECT_EQ(ini_.filesBeingWritten(), 0u);
    PosixIniFiles fresh;
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(fresh.get(file, "Config1", named("K", t), "", 10), std::to_string(ROUNDS - 1));
    }
    const std::string text = readBytes(file);
    // One header and four key lines, each ending in a line end: 1 + 4 = 5.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), THREADS + 1);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"race.ini"});
}

// The writes of a batch as owned strings, so tables can build them freely.
struct OwnedWrite {
    std::string section, key, value;
};

// Builds the IniWrite list that the batch overload of set takes from owned strings.
std::vector<IniWrite> viewsOf(const std::vector<OwnedWrite>& writes) {
    std::vector<IniWrite> views;
    for (const OwnedWrite& w : writes) views.push_back(IniWrite{w.section, w.key, w.value});
    return views;
}

ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    // Returns 0 when stat fails. A changed inode shows the file was replaced by a new one rather
    // than left in place.
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct BatchCase {
    const char* name;
    std::optional<std::string> before;  // none: no file yet
    // Applied in order, both one by one and as a single batch.
    std::vector<OwnedWrite> writes;
    std::optional<std::string> after;  // checked when given
};

// A batch must leave exactly the bytes that its writes made one by one leave, and read back the
// same through the engine that wrote it as through a fresh one.
void expectBatchMatchesSingleSets(IniFiles& ini, const fs::path& dir, const BatchCase& c) {
    const fs::path batchFile = dir / "batch.ini";
    const fs::path singleFile = dir / "single.ini";
    // Both files are removed so a case without before really starts with no file.
    fs::remove(batchFile);
    fs::remove(singleFile);
    if (c.before) {
        writeBytes(batchFile, *c.before);
        writeBytes(singleFile, *c.before);
    }
    // A separate engine for the single sets, so the batch engine's cache plays no part in the
    // expected bytes.
    PosixIniFiles singles;
    for (const OwnedWrite& w : c.writes) {
        ASSERT_TRUE(singles.set(singleFile, w.section, w.key, w.value)) << c.name;
    }
    const std::vector<IniWrite> views = viewsOf(c.writes);
    ASSERT_TRUE(ini.set(batchFile, views)) << c.name;
    const std::string expected = readBytes(singleFile);
    EXPECT_EQ(readBytes(batchFile), expected) << c.name;
    if (c.after) {
        // after is compared with the single-set result, which the batch bytes already had to
        // match.
        EXPECT_EQ(expected, *c.after) << c.name;
    }
    PosixIniFiles fresh;
    for (const OwnedWrite& w : c.writes) {
        // The batch engine's read, possibly from its cache, must agree with a fresh engine reading
        // the single-set file.
        EXPECT_EQ(ini.get(batchFile, w.section, w.key, "<def>", 100),
                  fresh.get(singleFile, w.section, w.key, "<def>", 100))
            << c.name << " [" << w.section << "] " << w.key;
    }
}

TEST_F(IniTest, BatchGivesTheBytesOfTheSameSingleSetsInOrder) {
    const std::string crlfFile =
        "; top\r\n[Init]\r\nCurConfig = 1\r\n\r\n; profiles\r\n[Config1]\r\nK0=1\r\nK1=2\r\n";
    // In the blank-keeping case a replace keeps the line's leading blanks and puts the new value
    // after them: "  x" gives "K=  x"; "\ty " keeps "  " and gives "K=  \ty "; "z" keeps "  \t"
    // and gives "K=  \tz". In the trimmed-names case " New " makes header [New], and "KEY"
    // replaces the Key line without changing its spelling.
    const BatchCase cases[] = {
        {"new file",
         std::nullopt,
         {{"Config1", "K0", "5"},
          {"Init", "CurConfig", "1"},
          {"Config1", "K1", "-3"},
          {"config1", "k0", "7"}},
         "[Config1]\r\nK0=7\r\nK1=-3\r\n[Init]\r\nCurConfig=1\r\n"},
        {"existing keys of a CRLF file replaced in place",
         crlfFile,
         {{"Config1", "K1", "20"}, {"INIT", "curconfig", "3"}, {"Config1", "K0", "10"}},
         "; top\r\n[Init]\r\nCurConfig = 3\r\n\r\n; profiles\r\n[Config1]\r\nK0=10\r\nK1=20\r\n"},
        {"new keys appended to their sections in write order",
         crlfFile,
         {{"Config1", "K3", "3"},
          {"Init", "VER_SEL", "1"},
          {"Config1", "K2", "2"},
          {"Config1", "K0", "0"},
          {"Init", "CurConfig", "2"},
          {"config1", "K3", "33"}},
         "; top\r\n[Init]\r\nCurConfig = 2\r\nVER_SEL=1\r\n\r\n; profiles\r\n[Config1]\r\nK0=0\r\n"
         "K1=2\r\nK3=33\r\nK2=2\r\n"},
        {"new sections at the end in order of first write",
         "[A]\nK=1\n",
         {{"C", "X", "1"}, {"B", "Y", "2"}, {"A", "K", "3"}, {"C", "Z", "4"}, {"b", "y", "5"}},
         "[A]\nK=3\n[C]\nX=1\nZ=4\n[B]\nY=5\n"},
        {"file ending in a key line without line end",
         "[A]\r\nK=1",
         {{"A", "K", "2"}, {"A", "L", "3"}, {"B", "M", "4"}},
         "[A]\r\nK=2\r\nL=3\r\n[B]\r\nM=4\r\n"},
        {"file ending in an empty value without line end",
         "[A]\nK=",
         {{"A", "L", "1"}, {"A", "K", "2"}},
         "[A]\nK=2\nL=1\n"},
        {"file ending in a section header without line end",
         "[A]\n[B]",
         {{"B", "K", "1"}, {"A", "K", "2"}, {"C", "K", "3"}},
         "[A]\nK=2\n[B]\nK=1\n[C]\nK=3\n"},
        {"leading blanks of earlier values stay, as the line keeps them",
         "[A]\nK=1\n",
         {{"A", "K", "  x"},
          {"A", "K", "\ty "},
          {"A", "K", "z"},
          {"A", "N", " "},
          {"A", "N", "w"},
          {"B", "M", " m"},
          {"B", "M", "n"}},
         "[A]\nK=  \tz\nN= w\n[B]\nM= n\n"},
        {"first of duplicate keys, repeated section ignored",
         "[A]\nK=1\nK=2\n[B]\n[a]\nL=9\n",
         {{"A", "K", "3"}, {"A", "L", "4"}, {"A", "K", "5"}},
         "[A]\nK=5\nK=2\nL=4\n[B]\n[a]\nL=9\n"},
        {"keys before any section and comments stay",
         "K=orphan\n; c\n[A]\n; only a comment\n",
         {{"A", "K", "1"}, {"A", "L", "2"}},
         "K=orphan\n; c\n[A]\nK=1\nL=2\n; only a comment\n"},
        {"a UTF-8 BOM is kept",
         "\xEF\xBB\xBF[A]\nK=1\n",
         {{"A", "K", "2"}, {"B", "K", "3"}},
         "\xEF\xBB\xBF[A]\nK=2\n[B]\nK=3\n"},
        {"UTF-16LE stays UTF-16LE",
         toUtf16LeWithBom("[A]\r\nK=1\r\n"),
         {{"A", "K", "1"}, {"B", "M", "\xE4\xB8\xAD"}, {"A", "L", "2"}},
         toUtf16LeWithBom("[A]\r\nK=1\r\nL=2\r\n[B]\r\nM=\xE4\xB8\xAD\r\n")},
        {"lone CR line ends, one before an LF",
         "[A]\rK=1\n\n[B]\n",
         {{"A", "L", "2"}, {"B", "N", "4"}, {"A", "M", "3"}, {"C", "O", "5"}},
         "[A]\rK=1\nL=2\r\nM=3\r\n\n[B]\nN=4\r[C]\rO=5\r"},
        {"empty file", "", {{"A", "K", "1"}, {"A", "L", "2"}}, "[A]\r\nK=1\r\nL=2\r\n"},
        {"blank names trimmed, first spelling kept",
         "[A]\n",
         {{" New ", " Key ", "1"}, {"NEW", "KEY", "2"}, {"new", "other", "3"}},
         "[A]\n[New]\nKey=2\nother=3\n"},
    };
    for (const BatchCase& c : cases) expectBatchMatchesSingleSets(ini_, dir_, c);
}

TEST_F(IniTest, RandomBatchesGiveTheBytesOfTheSameSingleSets) {
    const std::string bases[] = {"",
                                 "[A]\r\nK0=1\r\n; c\r\n[B]\r\nK1 = \"q\"\r\n",
                                 "x\n[a]\nk2=\n[C]",
                                 "[B]\nK0=1\nK0=2",
                                 "[A]\rK0=1\n\n[b]\rk1=2\r\n\r[C]",
                                 toUtf16LeWithBom("[a]\r\nk3=\xE4\xB8\xAD\r\n[B]\r\n")};
    const char* const sections[] = {"A", "b", "C", "d"};
    const char* const keys[] = {"K0", "k1", "K2", "K3"};
    const char* const values[] = {"", "1", " 2", "\t", "v w ", "\"q\"", "x=y;z"};
    // A fixed seed, so every run checks the same batches.
    std::mt19937 random(20240611);  // fixed: every run checks the same batches
    // Picks one element of an array by the generator's next value modulo its size.
    const auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };
    for (int round = 0; round < 24; ++round) {
        BatchCase c{"random", pick(bases), {}, std::nullopt};
        // Between one and seven writes per batch.
        const auto count = 1 + random() % 7;
        for (std::size_t i = 0; i < count; ++i) {
            c.writes.push_back({pick(sections), pick(keys), pick(values)});
        }
        SCOPED_TRACE(named("round ", round));
        expectBatchMatchesSingleSets(ini_, dir_, c);
    }
}

TEST_F(IniTest, AnInvalidWriteRefusesTheWholeBatch) {
    const fs::path file = dir_ / "keep.ini";
    const std::string original = "[A]\r\nK=1\r\n";
    const OwnedWrite invalid[] = {
        {"A", "K", "two\nlines"}, {"A", "K", "cr\r"}, {"A", "K=", "2"},
        {"A", " ", "2"},          {"A", ";K", "2"},   {"A", "[K", "2"},
        {"A]", "K", "2"},         {"", "K", "2"},     {"A\nB", "K", "2"},
    };
    for (const OwnedWrite& bad : invalid) {
        // The invalid write is put first, in the middle and last, so a refusal cannot depend on
        // reaching it before any other write applies.
        for (std::size_t at = 0; at < 3; ++at) {  // first, middle, last of the batch
            std::vector<OwnedWrite> writes = {{"A", "K", "9"}, {"B", "L", "9"}};
            writes.insert(writes.begin() + static_cast<std::ptrdiff_t>(at), bad);
            writeBytes(file, original);
            EXPECT_FALSE(ini_.set(file, viewsOf(writes))) << bad.key << " at " << at;
            EXPECT_EQ(readBytes(file), original) << bad.key << " at " << at;
            EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
            // The valid writes before the invalid one are not applied, on disk or in the cache.
            EXPECT_EQ(ini_.get(file, "B", "L", "<def>", 10), "<def>");

            fs::remove(file);
            // With no file, a refused batch creates none.
            EXPECT_FALSE(ini_.set(file, viewsOf(writes))) << bad.key << " at " << at;
            EXPECT_FALSE(fs::exists(file));
        }
    }
    // Every file was removed and no temporary file remains.
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(IniTest, ABatchThatChangesNoByteLeavesTheFileInPlace) {
    struct Case {
        const char* name;
        std::vector<OwnedWrite> writes;
        bool rewritten;
    };
    const std::string original = "[A]\r\nK=1\r\nQ=\"v\"\r\nS = 2\r\n";
    // "changed and changed back" still rewrites because it adds section B; "changed and changed
    // back in place" does not, since the net bytes match; writing v to Q="v" reads the same but
    // drops the quotes, so the bytes change.
    const Case cases[] = {
        {"nothing", {}, false},
        {"values as they are", {{"a", "k", "1"}, {"A", "S", "2"}}, false},
        {"changed and changed back", {{"A", "K", "5"}, {"B", "N", "1"}, {"A", "K", "1"}}, true},
        {"changed and changed back in place", {{"A", "K", "5"}, {"A", "K", "1"}}, false},
        {"same text read, other bytes", {{"A", "Q", "v"}}, true},
        {"one value changed", {{"A", "K", "1"}, {"A", "S", "3"}}, true},
    };
    for (const Case& c : cases) {
        const fs::path file = dir_ / "same.ini";
        writeBytes(file, original);
        EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
        const ino_t before = inodeOf(file);
        ASSERT_TRUE(ini_.set(file, viewsOf(c.writes))) << c.name;
        // The same inode means a batch that changes no byte leaves the file in place.
        EXPECT_EQ(inodeOf(file) != before, c.rewritten) << c.name;
        EXPECT_EQ(readBytes(file) != original, c.rewritten) << c.name;
        for (const OwnedWrite& w : c.writes) {
            EXPECT_EQ(ini_.get(file, w.section, w.key, "", 10),
                      PosixIniFiles().get(file, w.section, w.key, "", 10))
                << c.name;
        }
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"same.ini"}) << c.name;
    }
    // An empty batch creates no file.
    EXPECT_TRUE(ini_.set(dir_ / "none.ini", std::span<const IniWrite>()));
    EXPECT_FALSE(fs::exists(dir_ / "none.ini"));
}

TEST_F(IniTest, ConcurrentBatchAndSingleWritersNeverLoseAKey) {
    const fs::path file = dir_ / "race.ini";
    constexpr int BATCH_WRITERS = 2;
    constexpr int SINGLE_WRITERS = 2;
    constexpr int KEYS_PER_BATCH = 5;
    constexpr int ROUNDS = 12;
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < BATCH_WRITERS; ++t) {
            writers.emplace_back([&, t] {
                // Called through the IniFiles base, so both writers use the same engine through
                // its base-class overloads.
                IniFiles& engine = ini_;
                for (int r = 0; r < ROUNDS; ++r) {
                    std::vector<OwnedWrite> writes;
                    for (int k = 0; k < KEYS_PER_BATCH; ++k) {
                        // Batch writer t owns keys B<t>_0 to B<t>_4, in Shared and in its own
                        // section Own<t>.
                        const std::string key = named("B", t, k);
                        writes.push_back({"Shared", key, std::to_string(r)});
                        writes.push_back({named("Own", t), key, std::to_string(r)});
                    }
                    EXPECT_TRUE(engine.set(file, viewsOf(writes)));
                    (void)engine.get(file, "Shared", "S0", "", 5);
                }
            });
        }
        for (int t = 0; t < SINGLE_WRITERS; ++t) {
            writers.emplace_back([&, t] {
                IniFiles& engine = ini_;
                for (int r = 0; r < ROUNDS; ++r) {
                    EXPECT_TRUE(engine.set(file, "Shared", named("S", t), std::to_string(r)));
                    (void)engine.get(file, "Shared", "B0_0", "", 5);
                }
            });
        }
    }
    PosixIniFiles fresh;
    const std::string last = std::to_string(ROUNDS - 1);
    for (int t = 0; t < BATCH_WRITERS; ++t) {
        for (int k = 0; k < KEYS_PER_BATCH; ++k) {
            const std::string key = named("B", t, k);
            EXPECT_EQ(fresh.get(file, "Shared", key, "", 10), last) << key;
            EXPECT_EQ(fresh.get(file, named("Own", t), key, "", 10), last) << key;
        }
    }
    for (int t = 0; t < SINGLE_WRITERS; ++t) {
        EXPECT_EQ(fresh.get(file, "Shared", named("S", t), "", 10), last);
    }
    const std::string text = readBytes(file);
    // Three section headers, every key once.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              1 + BATCH_WRITERS + 2 * BATCH_WRITERS * KEYS_PER_BATCH + SINGLE_WRITERS);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"race.ini"});
}

TEST_F(IniTest, CacheFollowsTheFileOnDisk) {
    const fs::path file = dir_ / "cache.ini";
    writeBytes(file, "[A]\nK=1\n");
    // An hour-old stamp is trusted to prove the cached content, so it is not re-read.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, old);
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");

    // Same size, same inode, same old modification time: served from the parsed copy.
    writeBytes(file, "[A]\nK=2\n");
    fs::last_write_time(file, old);
    // Same size, inode and old stamp, so the stale cached "1" is still served.
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");

    // Only the modification time differs (by one nanosecond): parsed again.
    fs::last_write_time(file, old + std::chrono::nanoseconds(1));
    // A change of one nanosecond in the stamp is enough to parse again.
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "2");

    // Removed, then written by another engine and back.
    fs::remove(file);
    EXPECT_EQ(ini_.get(file, "A", "K", "gone", 10), "gone");
    PosixIniFiles other;
    ASSERT_TRUE(other.set(file, "A", "K", "3"));
    // A file written by another engine after a removal is picked up, and each engine sees the
    // other's writes.
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "3");
    ASSERT_TRUE(ini_.set(file, "A", "K", "4"));
    EXPECT_EQ(other.get(file, "A", "K", "", 10), "4");
}

TEST_F(IniTest, FreshlyModifiedFilesAreCheckedEvenWhenTheirStampRepeats) {
    // Modification times are coarse: two rewrites within one tick can share a stamp.
    const std::pair<const char*, std::function<void(const fs::path&)>> writers[] = {
        {"external", [](const fs::path& f) { writeBytes(f, "[A]\nK=1\n"); }},
        {"own", [this](const fs::path& f) { ASSERT_TRUE(ini_.set(f, "A", "K", "1")); }},
    };
    for (const auto& [name, write] : writers) {
        const fs::path file = dir_ / (std::string(name) + ".ini");
        write(file);
        EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1") << name;
        // The rewrite keeps the length and the stamp is set back, so only the file's recent
        // modification can make the engine re-check it.
        const auto stamp = fs::last_write_time(file);
        std::string text = readBytes(file);
        // find returns the position of "K=1"; 2 further is the '1'.
        text[text.find("K=1") + 2] = '2';
        writeBytes(file, text);
        fs::last_write_time(file, stamp);
        EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "2") << name;
    }
}

TEST_F(IniTest, WritesGoThroughSymbolicLinks) {
    const fs::path real = dir_ / "real.ini";
    const fs::path link = dir_ / "link.ini";
    writeBytes(real, "[A]\nK=1\n");
    fs::create_symlink(real, link);
    ASSERT_TRUE(ini_.set(link, "A", "K", "2"));
    // The link stays a link and the write lands in its target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real), "[A]\nK=2\n");
}

TEST_F(IniTest, LongFileNamesCanBeWritten) {
    // A 254-byte name, close to the 255-byte name limit of common Linux file systems.
    const fs::path file = dir_ / (std::string(250, 'n') + ".ini");
    ASSERT_TRUE(ini_.set(file, "A", "K", "1"));
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
    // Only the written file remains in the folder.
    EXPECT_EQ(folderEntries().size(), 1u);
}

TEST_F(IniTest, FilesThatCannotBeReadAreMissing) {
    writeBytes(dir_ / "a.ini", "");
    writeBytes(dir_ / "locked.ini", "[A]\nK=1\n");
    fs::permissions(dir_ / "locked.ini", fs::perms::none);
    // Root can read a file whose permission bits deny it, so the locked case is readable only
    // then.
    const bool permissionsBind = ::geteuid() != 0;  // root reads whatever the bits say
    // Reading the process's own memory at address 0 fails with an I/O error, even for root.
    const fs::path ioError = "/proc/self/mem";
    // An empty file exists but holds no key; a missing file, a folder, a path through a regular
    // file and an unreadable file are all missing.
    const std::pair<fs::path, bool> cases[] = {
        {dir_ / "a.ini", true}, {dir_ / "b.ini", false},
        {dir_, false},          {dir_ / "a.ini" / "c.ini", false},
        {ioError, false},       {dir_ / "locked.ini", !permissionsBind},
    };
    for (const auto& [file, readable] : cases) {
        EXPECT_EQ(ini_.exists(file), readable) << file;
        // Only a readable file other than the empty one yields "1".
        EXPECT_EQ(ini_.get(file, "A", "K", "def", 10),
                  readable && file != dir_ / "a.ini" ? "1" : "def")
            << file;
    }
    // A file that cannot be read is never written over.
    if (permissionsBind) {
        // A file the engine cannot read is refused rather than rewritten from empty content.
        EXPECT_FALSE(ini_.set(dir_ / "locked.ini", "A", "K", "2"));
        fs::permissions(dir_ / "locked.ini", fs::perms::owner_read);
        EXPECT_EQ(readBytes(dir_ / "locked.ini"), "[A]\nK=1\n");
    }
}

TEST_F(IniTest, AFileMadeReadOnlyIsNeverWritten) {
    // The owner's write bit decides, for root too: a file without it is one the user made
    // read-only, as the read-only attribute does where the program comes from.
    const std::string original = "[A]\r\nK=1\r\n";
    const std::vector<OwnedWrite> writes[] = {
        {{"A", "K", "2"}},
        {{"A", "K", "1"}},  // changes no byte: fails all the same
        {{"B", "L", "1"}, {"A", "K", "3"}},
    };
    // Three permission sets, none with the owner's write bit; the third gives the group every
    // right, which still does not count.
    const fs::perms readOnly[] = {
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
        fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_all};
    for (const fs::perms perms : readOnly) {
        for (const std::vector<OwnedWrite>& batch : writes) {
            const fs::path file = dir_ / "config.ini";
            fs::remove(file);
            writeBytes(file, original);
            fs::permissions(file, perms);
            EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
            const ino_t inode = inodeOf(file);
            // Refused even when the batch would change no byte.
            EXPECT_FALSE(ini_.set(file, viewsOf(batch))) << static_cast<int>(perms);
            EXPECT_EQ(inodeOf(file), inode);
            EXPECT_EQ(readBytes(file), original);
            // The refusal leaves the inode, bytes, permissions, folder and cached value as before.
            EXPECT_EQ(fs::status(file).permissions(), perms);
            EXPECT_EQ(folderEntries(), std::vector<std::string>{"config.ini"});
            EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "1");
        }
    }
    // Writable again: written, and the permissions stay.
    const fs::path file = dir_ / "config.ini";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(ini_.set(file, "A", "K", "4"));
    // A successful write keeps the file's permissions.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ini_.get(file, "A", "K", "", 10), "4");
}

TEST_F(IniTest, WritesKeepTheEncodingAndLineEndsOfTheFile) {
    struct Encoding {
        const char* name;
        std::function<std::string(std::string_view)> encode;
    };
    // Each encoding is applied to both the starting and the expected text, so the written bytes
    // must keep the file's BOM, code unit width and line end.
    const Encoding encodings[] = {
        {"utf8 lf", [](std::string_view t) { return std::string(t); }},
        {"utf8 crlf", [](std::string_view t) { return withCrlf(t); }},
        {"utf8 cr", [](std::string_view t) { return withCr(t); }},
        {"utf8 bom", [](std::string_view t) { return "\xEF\xBB\xBF" + withCrlf(t); }},
        {"utf16le bom crlf", [](std::string_view t) { return toUtf16LeWithBom(withCrlf(t)); }},
        {"utf16le bom cr", [](std::string_view t) { return toUtf16LeWithBom(withCr(t)); }},
    };
    for (const Encoding& e : encodings) {
        const fs::path file = dir_ / "enc.ini";
        writeBytes(file, e.encode("; \xE4\xB8\xAD\n[A]\nK=1\n"));
        ASSERT_TRUE(ini_.set(file, "A", "K", "\xE6\x96\x87")) << e.name;
        ASSERT_TRUE(ini_.set(file, "B", "L", "2")) << e.name;
        const std::string expected = e.encode("; \xE4\xB8\xAD\n[A]\nK=\xE6\x96\x87\n[B]\nL=2\n");
        EXPECT_EQ(readBytes(file), expected) << e.name;
        // Read by a fresh engine, with names in other case, to confirm the decoding on disk.
        EXPECT_EQ(PosixIniFiles().get(file, "a", "k", "", 10), "\xE6\x96\x87") << e.name;
        // A write of the value the file holds leaves it in place.
        const ino_t inode = inodeOf(file);
        ASSERT_TRUE(ini_.set(file, "B", "L", "2")) << e.name;
        // Writing the value the file already holds leaves the file in place.
        EXPECT_EQ(inodeOf(file), inode) << e.name;
        EXPECT_EQ(readBytes(file), expected) << e.name;
    }
}

// Files, passed through, that looks at the engine's write locks while a file is replaced.
class LockWatchingFiles final : public Files {
  public:
    FileInfo stat(const fs::path& f) override { return real.stat(f); }
    FileContent read(const fs::path& f) override { return real.read(f); }
    bool canWrite(const fs::path& f) override { return real.canWrite(f); }
    std::optional<FileStamp> replace(const fs::path& f, std::string_view content) override {
        // Records how many files the engine holds a write lock for at the moment each replace
        // runs.
        if (engine) locksDuringReplace.push_back(engine->filesBeingWritten());
        return real.replace(f, content);
    }
    fs::path resolve(const fs::path& f) override { return real.resolve(f); }

    PosixFiles real;
    // Set after construction, since the engine must be built with this Files first.
    IniFiles* engine = nullptr;
    std::vector<std::size_t> locksDuringReplace;
};

TEST_F(IniTest, AWriteLockLivesOnlyWhileItsFileIsWritten) {
    LockWatchingFiles files;
    IniFiles engine(files);
    files.engine = &engine;
    EXPECT_EQ(engine.filesBeingWritten(), 0u);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(engine.set(dir_ / (named("f", i) + ".ini"), "A", "K", "1"));
        EXPECT_EQ(engine.filesBeingWritten(), 0u);
    }
    EXPECT_FALSE(engine.set(dir_ / "nofolder" / "x.ini", "A", "K", "1"));
    EXPECT_EQ(engine.filesBeingWritten(), 0u);
    // Twenty successful writes plus the one into a missing folder each reach replace, and each
    // time exactly one lock is held.
    EXPECT_EQ(files.locksDuringReplace, std::vector<std::size_t>(21, 1));
}

// Files, passed through, that counts the reads and can run out of memory while reading.
class ReadCountingFiles final : public Files {
  public:
    FileInfo stat(const fs::path& f) override { return real.stat(f); }
    FileContent read(const fs::path& f) override {
        ++reads;
        // Throwing bad_alloc stands for a file too large for the memory left.
        if (outOfMemory) throw std::bad_alloc();
        return real.read(f);
    }
    bool canWrite(const fs::path& f) override { return real.canWrite(f); }
    std::optional<FileStamp> replace(const fs::path& f, std::string_view content) override {
        return real.replace(f, content);
    }
    fs::path resolve(const fs::path& f) override { return real.resolve(f); }

    PosixFiles real;
    int reads = 0;
    bool outOfMemory = false;
};

TEST_F(IniTest, AFileFoundToExistIsNotReadAgainForItsKeys) {
    const fs::path file = dir_ / "a.ini";
    writeBytes(file, "[A]\nK=1\nL=2\n");
    // Old enough that its stamp alone proves the cached content.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ReadCountingFiles files;
    IniFiles engine(files);
    EXPECT_TRUE(engine.exists(file));
    // exists reads the content once, and the two gets after it are served from that read.
    EXPECT_EQ(files.reads, 1);
    EXPECT_EQ(engine.get(file, "A", "K", "", 10), "1");
    EXPECT_EQ(engine.get(file, "A", "L", "", 10), "2");
    EXPECT_EQ(files.reads, 1);
}

TEST_F(IniTest, AFileTooLargeForTheMemoryLeftIsMissingForExistsAndGetAlike) {
    const fs::path file = dir_ / "a.ini";
    writeBytes(file, "[A]\nK=1\n");
    ReadCountingFiles files;
    files.outOfMemory = true;
    IniFiles engine(files);
    // A read that runs out of memory makes the file missing for both exists and get.
    EXPECT_FALSE(engine.exists(file));
    EXPECT_EQ(engine.get(file, "A", "K", "def", 10), "def");
    files.outOfMemory = false;
    // The failure is not remembered: once reading works again the file and its key are found.
    EXPECT_TRUE(engine.exists(file));
    EXPECT_EQ(engine.get(file, "A", "K", "def", 10), "1");
}

TEST(ToInt, FollowsTheCLibraryRuleAndSaturates) {
    // Leading whitespace and one sign are skipped, digits are read until the first non-digit, and
    // the result saturates at the int range; text with no digits in that position gives 0.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"42", 42},
        {"  \t\n\r\v\f17", 17},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"12ab", 12},
        {"1 2", 1},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {" - 3", 0},
        {"3.9", 3},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"\xEF\xBC\x91", 0},  // fullwidth digit one is not a digit
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(toInt(text), expected) << text;
}

}  // namespace
}  // namespace kor
