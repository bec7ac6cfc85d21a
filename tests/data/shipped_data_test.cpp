// The data shipped beside the program: config.ini with its profiles and factory presets, and
// the macro files generated from resources/macros/ by tools/macrogen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MacroSource.h"
#include "config/ConfigFile.h"
#include "config/FileSets.h"
#include "config/SettingsRules.h"
#include "macro/KeyNames.h"
#include "macro/MacroFiles.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

// KOR_OUT_DIR and KOR_SOURCE_DIR come from the build: the folder holding the shipped data files
// and the source tree holding the macro sources.
const fs::path OUT_DIR = KOR_OUT_DIR;
const fs::path SOURCE_DIR = KOR_SOURCE_DIR;

using RecordingSink = test::RecordingMessages;

// Reads in binary so line endings and the bytes of the macro files stay as stored; a file that
// cannot be opened gives an empty text.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where two files' bytes first differ, or an empty text when they are equal.
std::string firstDifference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    // The four-iterator form stops at the shorter end, so "abc" against "abd" reports byte 2, and
    // "ab" against "abc" also reports byte 2, with the sizes telling which case it is.
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return "differ at byte " + std::to_string(at.first - a.begin()) + " (sizes " +
           std::to_string(a.size()) + " and " + std::to_string(b.size()) + ")";
}

// Strips spaces, tabs and the carriage return left by CRLF lines; a line of only these becomes
// empty.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The sections of an ini file as written: section -> its key/value lines in file order.
using RawSection = std::vector<std::pair<std::string, std::string>>;
// Parses config.ini independently of the program's reader, keeping values as text; a line outside
// any section or without '=' is filed under "<stray>" so a test can reject it.
std::map<std::string, RawSection> rawSections(const fs::path& path) {
    std::map<std::string, RawSection> sections;
    std::istringstream in(readBytes(path));
    std::string line;
    RawSection* current = nullptr;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // A repeated header reopens the same entry and appends to it; the pointer stays valid
            // because inserting into a std::map never moves existing nodes.
            current = &sections[line.substr(1, line.size() - 2)];
            continue;
        }
        const auto eq = line.find('=');
        if (current != nullptr && eq != std::string::npos) {
            current->emplace_back(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
        } else {
            sections["<stray>"].emplace_back(line, "");
        }
    }
    return sections;
}

using ProfileValues = std::array<int, PROFILE_KEY_COUNT>;

// A profile section as the program reads it.
ProfileValues programValues(const std::string& section) {
    // Goes through the program's own ini reading, so tests can compare its values with the raw
    // text from rawSections.
    PosixIniFiles ini;
    return profileValues(readProfileSection(ini, configPathOf(OUT_DIR), section));
}

// The key's position in PROFILE_KEYS, which is also its index in ProfileValues.
std::size_t keyIndex(std::string_view key) {
    return static_cast<std::size_t>(std::find(PROFILE_KEYS.begin(), PROFILE_KEYS.end(), key) -
                                    PROFILE_KEYS.begin());
}

// The five user profiles and the five factory sections a reset copies from.
const std::vector<std::string> PROFILE_SECTIONS = {
    "Config1",   "Config2",   "Config3",   "Config4",   "Config5",
    "CfgReset2", "CfgReset3", "CfgReset4", "CfgReset5", "CfgReset_EN5"};
// Profile 5 has two factory sections, CfgReset5 and CfgReset_EN5; BoundMacrosExist pairs the first
// with language 0 and the second with language 1.
const std::vector<std::string> FACTORY_SECTIONS = {"CfgReset2", "CfgReset3", "CfgReset4",
                                                   "CfgReset5", "CfgReset_EN5"};

// The range each setting is kept in.
struct KeyRange {
    std::string_view key;
    int min;
    int max;
};
// Inclusive bounds for each setting; the K entries are narrowed further by offeredByPopups.
const std::vector<KeyRange> KEY_RANGES = {
    {"K0", 0, 52},          {"K1", 0, 52},         {"K2", 0, 52},         {"K3", 0, 52},
    {"K4", 0, 52},          {"K5", 0, 52},         {"K6", 0, 52},         {"DPI_LEVEL", 0, 3},
    {"WHEEL_STATUS", 0, 1}, {"MACRO_MODE2", 0, 1}, {"DPI_SET0", 0, 11},   {"DPI_SET_EN0", 0, 1},
    {"DPI_SET1", 0, 11},    {"DPI_SET_EN1", 0, 1}, {"DPI_SET2", 0, 11},   {"DPI_SET_EN2", 0, 1},
    {"DPI_SET3", 0, 11},    {"DPI_SET_EN3", 0, 1}, {"LED_STATUS", 0, 3},  {"DPI_SPEED", 0, 9},
    {"WHEEL_SPEED", 0, 9},  {"USB_SPEED", 0, 3},   {"FIRE_TIME", 0, 300},
};

// Function codes the popups offer (and so can show and change).
bool offeredByPopups(int code) {
    // Accepts 1 to 6, 11 to 16, 21 to 38 and 41 to 52; so 0, 7 to 10, 17 to 20 and 39 to 40 are
    // rejected even though the K range allows them.
    return (code >= 1 && code <= 6) || (code >= 11 && code <= 16) || (code >= 21 && code <= 38) ||
           (code >= 41 && code <= 52);
}

// ---------------------------------------------------------------------------------------------
// config.ini

TEST(ShippedConfig, InitSelectsProfileOneInEnglish) {
    PosixIniFiles ini;
    const fs::path config = configPathOf(OUT_DIR);
    ASSERT_TRUE(ini.exists(config));
    // The init section must select profile 1 and language 1.
    EXPECT_EQ(readCurConfig(ini, config), 1);
    EXPECT_EQ(readLanguage(ini, config), 1);
}

TEST(ShippedConfig, EveryProfileSectionHasTheKeysInWriteOrder) {
    const auto sections = rawSections(configPathOf(OUT_DIR));
    // Catches a misspelt header or a key line with no '=' that the per-section checks would not
    // see.
    EXPECT_EQ(sections.count("<stray>"), 0u) << "a line that is neither section nor key";
    for (const auto& name : PROFILE_SECTIONS) {
        SCOPED_TRACE(name);
        ASSERT_EQ(sections.count(name), 1u);
        const RawSection& section = sections.at(name);
        // Exactly PROFILE_KEY_COUNT entries and each at its index in PROFILE_KEYS, so a missing,
        // extra or reordered key fails.
        ASSERT_EQ(section.size(), PROFILE_KEY_COUNT);
        for (std::size_t i = 0; i < PROFILE_KEY_COUNT; ++i) {
            EXPECT_EQ(section[i].first, PROFILE_KEYS[i]);
            // Plain "%d" text, as the program itself writes it.
            const std::string& value = section[i].second;
            // One to three digits and nothing else: no sign, no spaces, no fraction; the largest
            // bound, 300 for FIRE_TIME, still fits.
            EXPECT_TRUE(!value.empty() && value.size() <= 3 &&
                        std::all_of(value.begin(), value.end(),
                                    [](char c) { return c >= '0' && c <= '9'; }))
                << section[i].first << "=" << value;
        }
    }
}

TEST(ShippedConfig, ProgramReadsEveryValueAsWritten) {
    const auto sections = rawSections(configPathOf(OUT_DIR));
    for (const auto& name : PROFILE_SECTIONS) {
        SCOPED_TRACE(name);
        ASSERT_EQ(sections.count(name), 1u);
        const RawSection& raw = sections.at(name);
        ASSERT_EQ(raw.size(), PROFILE_KEY_COUNT);
        const ProfileValues read = programValues(name);
        for (std::size_t i = 0; i < PROFILE_KEY_COUNT; ++i) {
            // The read value printed back must give the same text, so a form such as "07" that
            // reads as 7 fails here.
            EXPECT_EQ(std::to_string(read[i]), raw[i].second) << PROFILE_KEYS[i];
        }
    }
}

TEST(ShippedConfig, ValuesAreInRange) {
    for (const auto& name : PROFILE_SECTIONS) {
        SCOPED_TRACE(name);
        const ProfileValues v = programValues(name);
        for (const KeyRange& r : KEY_RANGES) {
            const int value = v[keyIndex(r.key)];
            EXPECT_GE(value, r.min) << r.key;
            EXPECT_LE(value, r.max) << r.key;
        }
        // Buttons are K0 up to K(BUTTON_COUNT-1), and each must hold a code a popup can show.
        for (int b = 0; b < BUTTON_COUNT; ++b) {
            const int code = v[keyIndex("K" + std::to_string(b))];
            EXPECT_TRUE(offeredByPopups(code)) << "K" << b << "=" << code;
        }
    }
}

TEST(ShippedConfig, EveryProfileKeepsLeftClickAndAnEnabledCurrentLevel) {
    for (const auto& name : PROFILE_SECTIONS) {
        SCOPED_TRACE(name);
        const ProfileValues v = programValues(name);
        bool leftClick = false;
        for (int b = 0; b < BUTTON_COUNT; ++b) {
            // At least one button must keep LEFT_CLICK so the mouse stays usable after the profile
            // is loaded.
            leftClick = leftClick || v[keyIndex("K" + std::to_string(b))] == LEFT_CLICK;
        }
        EXPECT_TRUE(leftClick);
        const int level = v[keyIndex("DPI_LEVEL")];
        ASSERT_GE(level, 0);
        ASSERT_LT(level, DPI_LEVEL_COUNT);
        // The level picks one of DPI_LEVEL_COUNT slots and that slot must be enabled; DPI_LEVEL 2,
        // for example, needs DPI_SET_EN2 to be 1.
        EXPECT_EQ(v[keyIndex("DPI_SET_EN" + std::to_string(level))], 1);
    }
}

TEST(ShippedConfig, ProfileOneHoldsTheResetDefaults) {
    MouseSettings defaults;  // MACRO_MODE2 0, as a reset of a fresh program leaves it
    // The same defaults a reset puts into profile 1.
    putResetDefaults(defaults);
    EXPECT_EQ(programValues("Config1"), profileValues(defaults));
}

TEST(ShippedConfig, ProfilesTwoToFiveEqualTheirFactorySections) {
    PosixIniFiles ini;
    const int language = readLanguage(ini, configPathOf(OUT_DIR));
    // Each of profiles 2 to 5 must equal the factory section a reset in the shipped language would
    // copy into it.
    for (int n = 2; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(programValues(profileSection(n)), programValues(factorySection(n, language)));
    }
}

TEST(ShippedConfig, FactoryPresetsAreDistinct) {
    MouseSettings defaults;
    putResetDefaults(defaults);
    const ProfileValues resetDefaults = profileValues(defaults);
    // Each pair is compared once (j starts after i), and no preset may equal the reset defaults of
    // profile 1.
    for (std::size_t i = 0; i < FACTORY_SECTIONS.size(); ++i) {
        const ProfileValues a = programValues(FACTORY_SECTIONS[i]);
        EXPECT_NE(a, resetDefaults) << FACTORY_SECTIONS[i];
        for (std::size_t j = i + 1; j < FACTORY_SECTIONS.size(); ++j) {
            EXPECT_NE(a, programValues(FACTORY_SECTIONS[j]))
                << FACTORY_SECTIONS[i] << " vs " << FACTORY_SECTIONS[j];
        }
    }
}

// Every macro a factory profile binds exists in the macro file that is loaded with it.
TEST(ShippedConfig, BoundMacrosExist) {
    struct Case {
        std::string section;
        int language;  // whose default user macros a reset loads with it
    };
    // CfgReset5 goes only with language 0 and CfgReset_EN5 only with language 1; the Config
    // sections use language 1, the one config.ini selects.
    const std::vector<Case> cases = {
        {"CfgReset2", 1}, {"CfgReset2", 0}, {"CfgReset3", 1},    {"CfgReset3", 0}, {"CfgReset4", 1},
        {"CfgReset4", 0}, {"CfgReset5", 0}, {"CfgReset_EN5", 1}, {"Config1", 1},   {"Config2", 1},
        {"Config3", 1},   {"Config4", 1},   {"Config5", 1},
    };
    PosixIniFiles ini;
    RecordingSink sink;
    BuiltInMacroTable builtIn;
    // Built-in macros do not depend on language, so they are loaded once for all cases.
    loadBuiltInMacros(builtInMacroFileOf(OUT_DIR), builtIn, ini, sink);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        MacroTable user;
        loadUserMacros(defaultMacroFileOf(skinsFolderOf(OUT_DIR), c.language), user, ini, sink);
        const ProfileValues v = programValues(c.section);
        for (int b = 0; b < BUTTON_COUNT; ++b) {
            const int code = v[keyIndex("K" + std::to_string(b))];
            // User macro codes count from 41, so code 43 binds the third macro and needs at least
            // three loaded; built-in codes count from 31 in the same way.
            if (code >= 41 && code <= 52) {
                EXPECT_LT(code - 41, user.count()) << "K" << b << "=" << code;
            }
            if (code >= 31 && code <= 38) {
                EXPECT_LT(code - 31, builtIn.count()) << "K" << b << "=" << code;
            }
        }
    }
    // One sink collects the messages of every load above, so any complaint from any file fails
    // here.
    EXPECT_TRUE(sink.messages.empty());
}

// A reset of the shipped folder in the shipped language reproduces the shipped profiles and
// user macros; in Chinese, profile 5 and the macros come from the Chinese factory data.
class RecordingResetSteps : public ResetSteps {
  public:
    // Does the macro loading and saving of a reset against real files, skips the page refresh and
    // counts how often apply is called.
    RecordingResetSteps(IniFiles& ini, MacroTable& table, MessageSink& sink)
        : ini_(ini), table_(table), sink_(sink) {}
    void loadDefaultUserMacros(const fs::path& file) override {
        loadUserMacros(file, table_, ini_, sink_);
    }
    void refreshMacroPage() override {}
    void saveUserMacros(const fs::path& file) override { kor::saveUserMacros(file, table_, ini_); }
    void apply() override { ++applied; }
    int applied = 0;

  private:
    IniFiles& ini_;
    MacroTable& table_;
    MessageSink& sink_;
};

TEST(ShippedReset, ResetInEitherLanguageGivesTheFactoryData) {
    // Each language gets a fresh temporary copy of the shipped folder, so the two resets cannot
    // see each other's output.
    for (const int language : {1, 0}) {
        SCOPED_TRACE(language);
        const fs::path folder =
            fs::path(::testing::TempDir()) / ("kor_shipped_reset_" + std::to_string(language));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(OUT_DIR / "config.ini", folder / "config.ini");
        fs::create_directories(folder / "skins" / "INI_EN");
        fs::create_directories(folder / "skins" / "INI_CN");
        for (const char* dir : {"INI_EN", "INI_CN"}) {
            fs::copy(OUT_DIR / "skins" / dir / "defMacro.dat",
                     folder / "skins" / dir / "defMacro.dat");
        }
        PosixIniFiles ini;
        // The language is written before ConfigFile reads the startup keys, so the reset runs in
        // that language.
        ASSERT_TRUE(
            ini.set(folder / "config.ini", INIT_SECTION, VER_SEL_KEY, std::to_string(language)));

        SettingsModel model;
        ConfigFile config(ini, model, folder);
        config.readStartupKeys();
        ASSERT_EQ(model.language, language);
        MacroTable table;
        RecordingSink sink;
        RecordingResetSteps steps(ini, table, sink);
        // Drives the reset through the steps object, which loads the language's default macros and
        // saves them as the user file.
        config.resetToDefaults(steps);

        EXPECT_EQ(steps.applied, 1);
        EXPECT_TRUE(sink.messages.empty());
        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE(n);
            // Profile 1 comes from the reset defaults, which ProfileOneHoldsTheResetDefaults ties
            // to Config1; profiles 2 to 5 come from the factory sections of the chosen language.
            const std::string shipped = n == 1 ? "Config1" : factorySection(n, language);
            EXPECT_EQ(
                profileValues(readProfileSection(ini, folder / "config.ini", profileSection(n))),
                programValues(shipped));
        }
        const fs::path userFile = userMacroFileOf(folder, language);
        ASSERT_TRUE(fs::exists(userFile));
        // Byte-for-byte comparison with the shipped user macro file of the same language; an empty
        // result means equal.
        EXPECT_EQ(
            firstDifference(readBytes(userFile), readBytes(userMacroFileOf(OUT_DIR, language))),
            "");
        // If an assertion above stops the test early, the folder stays until the next run clears
        // it at the start of the loop.
        fs::remove_all(folder);
    }
}

// ---------------------------------------------------------------------------------------------
// Macro files

struct MacroFileCase {
    fs::path file;
    bool builtIn;
    int count;
};

// Index 0 must stay the built-in file, because BuiltInMacrosAreTheirShortcuts takes
// macroFiles()[0]; the counts are what each file must load.
std::vector<MacroFileCase> macroFiles() {
    const fs::path skins = skinsFolderOf(OUT_DIR);
    return {
        {builtInMacroFileOf(OUT_DIR), true, 8},   {defaultMacroFileOf(skins, 1), false, 5},
        {defaultMacroFileOf(skins, 0), false, 5}, {userMacroFileOf(OUT_DIR, 1), false, 5},
        {userMacroFileOf(OUT_DIR, 0), false, 5},
    };
}

// The records of a macro file as the program loads it; the messages the load showed.
struct Loaded {
    std::vector<MacroRecord> records;
    std::vector<std::string> messages;
};

// Picks the table type by the builtIn flag, copies out each record and keeps whatever the load
// reported; count is not used here.
Loaded load(const MacroFileCase& c) {
    PosixIniFiles ini;
    RecordingSink sink;
    Loaded loaded;
    if (c.builtIn) {
        BuiltInMacroTable table;
        loadBuiltInMacros(c.file, table, ini, sink);
        for (int i = 0; i < table.count(); ++i) loaded.records.push_back(table.snapshot(i));
    } else {
        MacroTable table;
        loadUserMacros(c.file, table, ini, sink);
        for (int i = 0; i < table.count(); ++i) loaded.records.push_back(table.snapshot(i));
    }
    loaded.messages = sink.messages;
    return loaded;
}

// What is wrong with a macro's events, or an empty text.
std::string eventProblem(const MacroRecord& m) {
    // Codes pressed and not yet released, used to pair each up with an earlier down.
    std::set<int> held;
    if (m.eventCount == 0) return "no events";
    // Same bound as the source parser, so a file that macrogen could not have produced fails.
    if (m.eventCount > macrogen::MAX_SOURCE_EVENTS) return "more events than the editor allows";
    for (int k = 0; k < m.eventCount; ++k) {
        const MacroEvent e = m.events[static_cast<std::size_t>(k)];
        const std::string at = "event " + std::to_string(k) + ": ";
        if (KeyNameOf(e.code) == KEY_NAME_NONE)
            return at + "unnamed code " + std::to_string(e.code);
        // The message names 15 ms, the value macrogen::MIN_DELAY_MS is expected to hold.
        if (m.delay(static_cast<std::size_t>(k)) < macrogen::MIN_DELAY_MS)
            return at + "delay below 15 ms";
        if (e.type == EVENT_DOWN) {
            // insert reports false when the code is already held, which is a second press without
            // a release.
            if (!held.insert(e.code).second) return at + "pressed twice";
        } else if (e.type == EVENT_UP) {
            if (held.erase(e.code) == 0) return at + "released but not held";
        } else {
            return at + "type " + std::to_string(e.type);
        }
    }
    // The set is ordered, so the lowest code still held is named.
    if (!held.empty()) return "code " + std::to_string(*held.begin()) + " is never released";
    return {};
}

TEST(ShippedMacros, FilesLoadWithTheirCounts) {
    for (const auto& c : macroFiles()) {
        SCOPED_TRACE(c.file.string());
        ASSERT_TRUE(fs::exists(c.file));
        const Loaded loaded = load(c);
        EXPECT_TRUE(loaded.messages.empty());
        // Each file must load silently and give exactly the count listed in macroFiles.
        EXPECT_EQ(static_cast<int>(loaded.records.size()), c.count);
    }
}

TEST(ShippedMacros, NamesAreNonEmptyUniqueAndFit) {
    for (const auto& c : macroFiles()) {
        SCOPED_TRACE(c.file.string());
        std::set<std::u16string> names;
        for (const MacroRecord& m : load(c).records) {
            const std::u16string name = m.nameText();
            EXPECT_FALSE(name.empty());
            // The text may use at most MACRO_NAME_MAX_UNITS units, and the slot right after them
            // must be zero, so a name of full length still ends with a terminator.
            EXPECT_LE(name.size(), MACRO_NAME_MAX_UNITS);
            EXPECT_EQ(m.name[MACRO_NAME_MAX_UNITS], 0) << "no terminator";
            // Nothing hides behind the terminator.
            for (std::size_t u = name.size(); u < MACRO_NAME_UNITS; ++u) {
                EXPECT_EQ(m.name[u], 0) << utf16ToUtf8(name);
            }
            // Names need only be unique within one file; the same name may appear in different
            // files.
            EXPECT_TRUE(names.insert(name).second) << "twice: " << utf16ToUtf8(name);
        }
    }
}

TEST(ShippedMacros, EventsAreNamedAndEveryPressIsReleased) {
    for (const auto& c : macroFiles()) {
        SCOPED_TRACE(c.file.string());
        for (const MacroRecord& m : load(c).records) {
            EXPECT_EQ(eventProblem(m), "") << utf16ToUtf8(m.nameText());
        }
    }
}

TEST(ShippedMacros, BuiltInMacrosAreTheirShortcuts) {
    struct Shortcut {
        std::u16string name;
        std::uint8_t modifier;
        std::uint8_t key;
    };
    // With these values Copy must load as 224 down, 6 down, 6 up, 224 up: the modifier pressed
    // first and released last.
    constexpr std::uint8_t LCONTROL = 224, LMENU = 226, LWIN = 227;
    const std::vector<Shortcut> shortcuts = {
        {u"Copy", LCONTROL, 6},         // C
        {u"Paste", LCONTROL, 25},       // V
        {u"Cut", LCONTROL, 27},         // X
        {u"Undo", LCONTROL, 29},        // Z
        {u"Select all", LCONTROL, 4},   // A
        {u"Save", LCONTROL, 22},        // S
        {u"Switch window", LMENU, 43},  // TAB
        {u"Show desktop", LWIN, 7},     // D
    };
    // The built-in file, whose macros must follow the order of the shortcuts list.
    const Loaded loaded = load(macroFiles()[0]);
    ASSERT_EQ(loaded.records.size(), shortcuts.size());
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        const Shortcut& s = shortcuts[i];
        const MacroRecord& m = loaded.records[i];
        SCOPED_TRACE(utf16ToUtf8(s.name));
        EXPECT_EQ(m.nameText(), s.name);
        ASSERT_EQ(m.eventCount, 4);
        const std::array<std::pair<std::uint8_t, std::uint8_t>, 4> want = {
            {{s.modifier, EVENT_DOWN},
             {s.key, EVENT_DOWN},
             {s.key, EVENT_UP},
             {s.modifier, EVENT_UP}}};
        for (std::size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(m.events[k].code, want[k].first) << k;
            EXPECT_EQ(m.events[k].type, want[k].second) << k;
        }
    }
}

TEST(ShippedMacros, UserMacroFilesEqualTheirLanguageDefaults) {
    for (const int language : {1, 0}) {
        SCOPED_TRACE(language);
        const std::string user = readBytes(userMacroFileOf(OUT_DIR, language));
        // Guards against two missing files, which would both read as empty and compare equal.
        ASSERT_FALSE(user.empty());
        EXPECT_EQ(
            firstDifference(user, readBytes(defaultMacroFileOf(skinsFolderOf(OUT_DIR), language))),
            "");
    }
}

// The factory profiles bind default macros by position, so both languages have the same
// number; English names are ASCII and each Chinese name has Chinese characters.
TEST(ShippedMacros, DefaultNamesAreInTheirLanguage) {
    const fs::path skins = skinsFolderOf(OUT_DIR);
    // The count field is ignored by load, so 0 serves here.
    const Loaded english = load({defaultMacroFileOf(skins, 1), false, 0});
    const Loaded chinese = load({defaultMacroFileOf(skins, 0), false, 0});
    EXPECT_EQ(english.records.size(), chinese.records.size());
    for (const MacroRecord& m : english.records) {
        const std::u16string name = m.nameText();
        // Every unit is ASCII in English, and every Chinese name needs at least one unit in the
        // CJK Unified Ideographs block, 0x4E00 to 0x9FFF.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char16_t u) { return u < 0x80; }))
            << utf16ToUtf8(name);
    }
    for (const MacroRecord& m : chinese.records) {
        const std::u16string name = m.nameText();
        EXPECT_TRUE(std::any_of(name.begin(), name.end(), [](char16_t u) {
            return u >= 0x4E00 && u <= 0x9FFF;
        })) << utf16ToUtf8(name);
    }
}

// The shipped files are what their sources say (the build has not gone stale).
TEST(ShippedMacros, FilesMatchTheirSources) {
    struct Case {
        const char* source;
        MacroFileCase file;
    };
    const fs::path skins = skinsFolderOf(OUT_DIR);
    const std::vector<Case> cases = {
        {"builtin.txt", {builtInMacroFileOf(OUT_DIR), true, 8}},
        {"default_en.txt", {defaultMacroFileOf(skins, 1), false, 5}},
        {"default_cn.txt", {defaultMacroFileOf(skins, 0), false, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto parsed = macrogen::parseMacroSource(
            readBytes(SOURCE_DIR / "resources" / "macros" / c.source), c.source, 12);
        ASSERT_FALSE(parsed.error) << parsed.error->text();
        const Loaded loaded = load(c.file);
        ASSERT_EQ(loaded.records.size(), parsed.macros.size());
        for (std::size_t i = 0; i < parsed.macros.size(); ++i) {
            // The loaded record must equal what toRecord builds from the parsed source, field for
            // field.
            EXPECT_EQ(loaded.records[i], macrogen::toRecord(parsed.macros[i])) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The macro source parser of tools/macrogen

TEST(MacroSource, ParsesMacrosWithTheirOptionsAndEvents) {
    // Exercises a UTF-8 byte order mark, CRLF and LF lines, leading spaces, comments with '#' and
    // ';', a blank line, key names in any case, the code: form, the largest delay, a final line
    // without a newline and a non-ASCII name.
    const auto parsed = macrogen::parseMacroSource(
        "\xEF\xBB\xBF# comment\r\n"
        "macro \"Two words\" repeat=on count=300\r\n"
        "  down lcontrol 20\n"
        "down code:6 15\n"
        "; another comment\n"
        "\n"
        "up C 65535\n"
        "up LCONTROL 20\n"
        "macro \"双击\"\n"
        "down L-KEY 30\n"
        "up l-key 40",
        "t.txt", 12);
    ASSERT_FALSE(parsed.error) << parsed.error->text();
    ASSERT_EQ(parsed.macros.size(), 2u);
    const auto& a = parsed.macros[0];
    EXPECT_EQ(a.name, u"Two words");
    EXPECT_TRUE(a.repeatEnabled);
    EXPECT_EQ(a.repeatCount, 300);
    const std::vector<macrogen::SourceEvent> events = {
        {224, 1, 20}, {6, 1, 15}, {6, 2, 65535}, {224, 2, 20}};
    EXPECT_EQ(a.events, events);
    const auto& b = parsed.macros[1];
    EXPECT_EQ(b.name, u"双击");
    EXPECT_FALSE(b.repeatEnabled);
    // A macro without options has repeat off and a count of 1.
    EXPECT_EQ(b.repeatCount, 1);
    EXPECT_EQ(b.events, (std::vector<macrogen::SourceEvent>{{240, 1, 30}, {240, 2, 40}}));

    const MacroRecord r = macrogen::toRecord(a);
    EXPECT_EQ(r.nameText(), u"Two words");
    EXPECT_EQ(r.repeatEnabled, 1);
    EXPECT_EQ(r.repeatCount, 300);
    EXPECT_EQ(r.eventCount, 4);
    EXPECT_EQ(r.events[2].code, 6);
    EXPECT_EQ(r.events[2].type, 2);
    EXPECT_EQ(r.delay(2), 65535);
    // Slots after eventCount stay zero.
    EXPECT_EQ(r.events[4].code, 0);
}

TEST(MacroSource, KeyTokens) {
    // Key names match in any case; code:N accepts 52 and 224 but rejects 100, 256, an empty number
    // and a negative one; names not in the table, such as CTRL, give no code.
    const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
        {"LCONTROL", 224}, {"lcontrol", 224}, {"c", 6},
        {"Z", 29},         {"1", 30},         {"0", 39},
        {"F12", 69},       {"`~", 53},        {"L-KEY", 240},
        {"m-key", 242},    {"code:52", 52},   {"code:224", 224},
        {"code:100", {}},  {"code:256", {}},  {"code:", {}},
        {"code:-1", {}},   {"CTRL", {}},      {"NON-AVAILABLE", {}},
    };
    for (const auto& [token, code] : cases) {
        EXPECT_EQ(macrogen::keyCodeOf(token), code) << token;
    }
}

TEST(MacroSource, ReportsTheFirstMistakeWithItsLine) {
    struct Case {
        std::string text;
        std::size_t maxMacros;
        int line;
        std::string message;  // a part of it
    };
    const std::string ok = "macro \"A\"\ndown A 20\nup A 20\n";
    // Each row gives the text, the macro limit, the line the first error must be on and a part of
    // its message; for example count=65536 is rejected just like count=x, and a delay of 65536
    // fails while 65535 parsed above.
    const std::vector<Case> cases = {
        {"", 12, 1, "no macro defined"},
        {"# only a comment\n", 12, 1, "no macro defined"},
        {"down A 20\n", 12, 1, "event outside a macro"},
        {"macro \"A\"\npress A 20\n", 12, 2, "unknown statement \"press\""},
        {"macro A\n", 12, 1, "double quotes"},
        {"macro \"A\n", 12, 1, "no closing double quote"},
        {"macro \"\"\ndown A 20\nup A 20\n", 12, 1, "name is empty"},
        {"macro \"abcdefghijklmnopqrst\"\n", 12, 1, "20 UTF-16 units"},
        {"macro \"\xFF\"\n", 12, 1, "not valid UTF-8"},
        {ok + "macro \"A\"\n", 12, 4, "already defined on line 1"},
        {"macro \"A\" repeat=maybe\n", 12, 1, "repeat must be on or off"},
        {"macro \"A\" count=65536\n", 12, 1, "count must be a number"},
        {"macro \"A\" count=x\n", 12, 1, "count must be a number"},
        {"macro \"A\" repeat=on repeat=off\n", 12, 1, "repeat is given twice"},
        {"macro \"A\" count=1 count=2\n", 12, 1, "count is given twice"},
        {"macro \"A\" speed=2\n", 12, 1, "unknown option \"speed\""},
        {"macro \"A\" loud\n", 12, 1, "expected repeat=on|off"},
        {"macro \"A\" repeat=on count=0\n", 12, 1, "never play"},
        {"macro \"A\"\ndown A\n", 12, 2, "expected down KEY DELAY_MS"},
        {"macro \"A\"\ndown A 20 30\n", 12, 2, "expected down KEY DELAY_MS"},
        {"macro \"A\"\ndown CTRL 20\n", 12, 2, "unknown key \"CTRL\""},
        {"macro \"A\"\ndown MENU 20\n", 12, 2, "loads back as"},
        {"macro \"A\"\ndown A 14\n", 12, 2, "below 15 ms"},
        {"macro \"A\"\ndown A 65536\n", 12, 2, "delay must be a number"},
        {"macro \"A\"\ndown A -5\n", 12, 2, "delay must be a number"},
        {"macro \"A\"\ndown A 20\ndown A 20\n", 12, 3, "already down (pressed on line 2)"},
        {"macro \"A\"\nup A 20\n", 12, 2, "released but not held"},
        {"macro \"A\"\ndown A 20\n", 12, 2, "never released in macro \"A\""},
        {"macro \"A\"\ndown A 20\nmacro \"B\"\n", 12, 2, "never released"},
        {"macro \"A\"\nmacro \"B\"\n", 12, 1, "macro \"A\" has no events"},
        {ok + "macro \"B\"\ndown B 20\nup B 20\n", 1, 4, "too many macros"},
        {"macro \"A\"\ndown A 20\ndown B 20\ndown C 20\ndown D 20\ndown E 20\ndown F 20\n"
         "down G 20\n",
         12, 8, "more than 6 keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = macrogen::parseMacroSource(c.text, "src.txt", c.maxMacros);
        ASSERT_TRUE(parsed.error);
        EXPECT_EQ(parsed.error->line, c.line);
        EXPECT_NE(parsed.error->message.find(c.message), std::string::npos)
            << parsed.error->message;
        // rfind from position 0 tests that the text begins with "src.txt:LINE: error: ", the file
        // name and line the parser was given.
        EXPECT_EQ(parsed.error->text().rfind("src.txt:" + std::to_string(c.line) + ": error: ", 0),
                  0u);
    }
}

// Six keyboard keys and two mouse buttons are held at once without error, and once A is up G may
// go down, so the limit counts keys held at the same time and leaves mouse buttons out of it.
TEST(MacroSource, SixKeysAndMouseButtonsMayBeHeldTogether) {
    const auto parsed = macrogen::parseMacroSource(
        "macro \"A\"\n"
        "down A 20\ndown B 20\ndown C 20\ndown D 20\ndown E 20\ndown F 20\n"
        "down L-KEY 20\ndown R-KEY 20\n"
        "up A 20\ndown G 20\n"
        "up B 20\nup C 20\nup D 20\nup E 20\nup F 20\nup G 20\nup L-KEY 20\nup R-KEY 20\n",
        "src.txt", 12);
    ASSERT_FALSE(parsed.error) << parsed.error->text();
    EXPECT_EQ(parsed.macros[0].events.size(), 18u);
}

TEST(MacroSource, EventLimit) {
    // 127 pairs give 254 events and 128 give 256, and the branch takes MAX_SOURCE_EVENTS to decide
    // which outcome to expect.
    for (const std::size_t pairs : {std::size_t{127}, std::size_t{128}}) {
        std::string text = "macro \"Long\"\n";
        for (std::size_t i = 0; i < pairs; ++i) text += "down A 15\nup A 15\n";
        const auto parsed = macrogen::parseMacroSource(text, "src.txt", 12);
        if (pairs * 2 <= macrogen::MAX_SOURCE_EVENTS) {
            ASSERT_FALSE(parsed.error) << parsed.error->text();
            EXPECT_EQ(parsed.macros[0].events.size(), pairs * 2);
        } else {
            ASSERT_TRUE(parsed.error);
            EXPECT_EQ(parsed.error->line, 256);  // the 255th event
            EXPECT_NE(parsed.error->message.find("too many events"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kor
