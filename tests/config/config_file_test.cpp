/*
 * Tests ConfigFile, which reads and writes mouse profiles, startup keys, resets and exchange files
 * in an INI file, driven by a fixture that points it at config.ini inside a temporary folder. Each
 * test writes INI text, calls a ConfigFile method, and then checks the shared SettingsModel or the
 * sections on disk. Both are compared as Values arrays, one int per entry of PROFILE_KEYS.
 * distinctSettings fills the model so that defaults, zeros and loaded values can be told apart.
 * RecordingResetSteps stands in for the reset's side steps and records the order they run in.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/ConfigFile.h"
#include "config/SettingsRules.h"
#include "platform/linux/PosixFiles.h"
#include "support/TempFolder.h"

namespace kor {
namespace {

namespace fs = std::filesystem;
using Values = std::array<int, PROFILE_KEY_COUNT>;

// Linear search of PROFILE_KEYS. An unknown key records a non-fatal failure and returns 0, so the
// test goes on and writes into the first slot instead of indexing out of range.
std::size_t keyIndex(std::string_view key) {
    for (std::size_t i = 0; i < PROFILE_KEYS.size(); ++i) {
        if (PROFILE_KEYS[i] == key) return i;
    }
    ADD_FAILURE() << "no key " << key;
    return 0;
}

// A profile section as text, keys in write order.
std::string sectionText(std::string_view section, const Values& v) {
    std::string text = "[" + std::string(section) + "]\n";
    // Writes every key in PROFILE_KEYS order, so the section is complete and has the same outline
    // a save produces. Values are plain decimal from std::to_string.
    for (std::size_t i = 0; i < PROFILE_KEY_COUNT; ++i) {
        text += std::string(PROFILE_KEYS[i]) + "=" + std::to_string(v[i]) + "\n";
    }
    return text;
}

// A settings record whose every value differs from the reset defaults and from zero.
MouseSettings distinctSettings() {
    MouseSettings s;
    // Seven entries, matching the loop bound below. The -5 checks that negatives are written with
    // a sign.
    const std::array<std::int32_t, 7> k = {43, -5, 2, 30, 1, 14, 6};
    for (std::size_t i = 0; i < 7; ++i) s.K[i] = k[i];
    s.DPI_LEVEL = 2;
    s.WHEEL_STATUS = 1;
    s.MACRO_MODE2 = 1;
    // 200 is above 127 and, with WHEEL_SPEED 255, checks that 8-bit fields are written unsigned.
    const std::array<std::uint8_t, 4> steps = {11, 0, 7, 200};
    for (std::size_t j = 0; j < 4; ++j) s.DPI_SET[j] = steps[j];
    // Only levels 0 and 2 are enabled, so levels 1 and 3 keep 0.
    s.DPI_SET_EN[0] = 1;
    s.DPI_SET_EN[2] = 1;
    s.LED_STATUS = 2;
    s.DPI_SPEED = 9;
    s.WHEEL_SPEED = 255;
    s.USB_SPEED = 3;
    s.FIRE_TIME = 299;
    return s;
}

class RecordingResetSteps : public ResetSteps {
  public:
    RecordingResetSteps(IniFiles& ini, fs::path config) : ini_(ini), config_(std::move(config)) {}
    // Adds the parent folder name as well, e.g. "loadDefaultUserMacros defMacro.dat INI_EN", so
    // the test can check which language folder was used.
    void loadDefaultUserMacros(const fs::path& file) override {
        calls.push_back("loadDefaultUserMacros " + file.filename().string() + " " +
                        file.parent_path().filename().string());
    }
    void refreshMacroPage() override { calls.push_back("refreshMacroPage"); }
    bool saveUserMacros(const fs::path& file) override {
        calls.push_back("saveUserMacros " + file.filename().string());
        // Reports success, so the reset goes on to apply.
        return true;
    }
    // Reads Config5 from disk at call time. If the snapshot matches the final file, profile 5 was
    // already written before apply ran.
    SaveOutcome apply() override {
        calls.push_back("apply");
        // What the profiles hold when apply starts.
        profile5AtApply = profileValues(readProfileSection(ini_, config_, "Config5"));
        return {};
    }
    std::vector<std::string> calls;
    Values profile5AtApply{};

  private:
    IniFiles& ini_;
    fs::path config_;
};

// The members are declared in the order dir, config, ini, model, cfg, so cfg is destroyed first,
// before the IniFiles and model it refers to, and the folder is removed last.
class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // ConfigFile is given only the folder. ConfigPathIsBesideTheExecutable expects it to
        // derive this same path.
        config = dir / "config.ini";
        cfg = std::make_unique<ConfigFile>(ini, model, dir);
    }
    void write(const fs::path& file, const std::string& text) {
        // Binary mode keeps "\n" untranslated. The temporary stream flushes and closes at the end
        // of the statement, so the file is complete before ConfigFile reads it.
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    Values section(std::string_view name, const fs::path& file) {
        // Reads a section through the same profile reader the code uses, so missing keys come back
        // as whatever that reader yields.
        return profileValues(readProfileSection(ini, file, name));
    }
    Values working() const { return profileValues(model.settings); }

    test::TempFolder dir{"kor_configfile"};
    fs::path config;
    PosixIniFiles ini;
    SettingsModel model;
    std::unique_ptr<ConfigFile> cfg;
};

TEST_F(ConfigFileTest, ConfigPathIsBesideTheExecutable) {
    EXPECT_EQ(cfg->configPath(), config);
    EXPECT_EQ(cfg->folders(), ProgramFolders::same(dir));
}

// distinctSettings, profile 4 and language 1 are set first, so every expected value must come from
// the reset defaults rather than from leftovers.
TEST_F(ConfigFileTest, MissingFileStartsProfileOneWithTheDefaults) {
    model.settings = distinctSettings();
    model.currentProfile = 4;
    model.language = 1;
    cfg->readStartupKeys();
    EXPECT_EQ(model.currentProfile, 1);
    EXPECT_EQ(model.language, 0);  // Chinese
    MouseSettings expected;
    putResetDefaults(expected);
    // Even though distinctSettings had MACRO_MODE2 1, the defaults give 0.
    EXPECT_EQ(expected.MACRO_MODE2, 0);
    EXPECT_EQ(working(), profileValues(expected));
    EXPECT_FALSE(fs::exists(config));  // reading never creates the file

    // A working mouse: a left click, every DPI level on, pointer step 4 (speed 8), three lines.
    EXPECT_FALSE(isOnlyLeftClick(model.settings, 6));
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(isDpiLevelEnabled(model.settings, j)) << j;
    EXPECT_EQ(pointerSpeedOf(model.settings.DPI_SPEED), 8);
    EXPECT_EQ(wheelLinesOf(model.settings.WHEEL_SPEED), 3);
}

// A missing section, or one with no known key, gives the defaults. A found section gives 0 for
// each key it lacks. "config3" matching shows that section names are matched without regard to
// case.
TEST_F(ConfigFileTest, AProfileThatDoesNotExistLoadsTheDefaultsAnExistingOneKeepsItsZeros) {
    const Values defaults = profileValues(defaultSettings());
    Values onlyFireTime{};
    onlyFireTime[keyIndex("FIRE_TIME")] = 7;
    struct Case {
        const char* text;  // config.ini; nullptr: no file
        Values expected;
    };
    const Case cases[] = {
        {nullptr, defaults},
        {"[Init]\nCurConfig=3\n[Config4]\nK0=9\n", defaults},
        {"[Config3]\n", defaults},  // a section without a single setting
        {"[Config3]\nOTHER=1\n[Config4]\nK0=9\n", defaults},
        {"[config3]\nFIRE_TIME=7\n", onlyFireTime},  // missing keys read 0
        {"[Config3]\nK0=\n", Values{}},              // an empty value is a value
    };
    for (const auto& c : cases) {
        // Clears the previous case's file. fs::remove on a missing file returns false without
        // throwing.
        fs::remove(config);
        if (c.text) write(config, c.text);
        // Refilled each round so that defaults, zeros and stale values all differ.
        model.settings = distinctSettings();
        cfg->loadProfile(config, 3, false);
        EXPECT_EQ(working(), c.expected) << (c.text ? c.text : "no file");
    }
}

// Traced examples: USB_SPEED "1000" keeps the low 8 bits, 1000 - 3*256 = 232. LED_STATUS "259"
// gives 259 - 256 = 3, and "-1" gives 255. DPI_SET_EN2 reads any nonzero number as 1, and "x1"
// parses to 0.
TEST_F(ConfigFileTest, ValueTextFollowsTheBufferAndIntegerRules) {
    struct Case {
        const char* key;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"K3", "15abc", 15},
        {"K3", "123456", 1234},  // four characters fit the buffer
        {"K3", "-12", -12},
        {"K3", "+7", 7},
        {"K3", "abc", 0},
        {"K3", "", 0},
        {"K3", "\"42\"", 42},  // one pair of quotes is dropped
        {"FIRE_TIME", "12345", 1234},
        {"FIRE_TIME", "-300", -300},
        {"DPI_LEVEL", "2", 2},
        {"WHEEL_STATUS", "1x", 1},
        {"DPI_SPEED", "00009", 0},       // "0000" is what fits
        {"DPI_SET1", "265", 9},          // low 8 bits
        {"DPI_SET1", "1234567890", 21},  // nine characters: 123456789 & 0xFF
        {"DPI_SET_EN2", "7", 1},
        {"DPI_SET_EN2", "256", 1},
        {"DPI_SET_EN2", "-1", 1},
        {"DPI_SET_EN2", "0", 0},
        {"DPI_SET_EN2", "x1", 0},
        {"LED_STATUS", "259", 3},
        {"LED_STATUS", "-1", 255},
        {"USB_SPEED", "1000", 232},
    };
    for (const auto& c : cases) {
        // One key per file, so every other slot is expected to load as 0.
        write(config, std::string("[Config3]\n") + c.key + "=" + c.text + "\n");
        model.settings = distinctSettings();
        cfg->loadProfile(config, 3, false);
        Values expected{};
        expected[keyIndex(c.key)] = c.value;
        EXPECT_EQ(working(), expected) << c.key << "=" << c.text;
    }
}

TEST_F(ConfigFileTest, SaveWritesTheWriteOrderAndLoadReadsItBack) {
    model.settings = distinctSettings();
    ASSERT_TRUE(cfg->saveProfile(config, 2));

    std::vector<std::string> expected = {"[Config2]"};
    for (auto k : PROFILE_KEYS) expected.emplace_back(k);
    // iniOutline lists the section header and then the keys, so this checks both completeness and
    // write order.
    EXPECT_EQ(test::iniOutline(config), expected);
    // 8-bit values as unsigned, negatives with a sign.
    EXPECT_EQ(ini.get(config, "Config2", "WHEEL_SPEED", "", 10), "255");
    EXPECT_EQ(ini.get(config, "Config2", "DPI_SET3", "", 10), "200");
    EXPECT_EQ(ini.get(config, "Config2", "K1", "", 10), "-5");

    const Values saved = working();
    // The model is cleared before the reload, so equality proves the values came from the file.
    model.settings = MouseSettings{};
    cfg->loadProfile(config, 2, false);
    EXPECT_EQ(working(), saved);
}

// A raw 7 is normalized to 1 on load, and the save writes the normalized value.
TEST_F(ConfigFileTest, EnabledLevelIsWrittenBackAsOne) {
    write(config, "[Config1]\nDPI_SET_EN2=7\n");
    cfg->loadProfile(config, 1, false);
    EXPECT_EQ(model.settings.DPI_SET_EN[2], 1);
    cfg->saveProfile(config, 1);
    EXPECT_EQ(ini.get(config, "Config1", "DPI_SET_EN2", "", 10), "1");
}

// Raw values outside the usable range are loaded and saved unchanged. Only the used* helpers map
// them: step 15 is used as 11 and LED mode 9 as 3.
TEST_F(ConfigFileTest, OutOfRangeStepAndLedModeAreKeptInTheFileAndUsedAsTheNearest) {
    write(config, "[Config1]\nDPI_SET0=15\nLED_STATUS=9\n");
    cfg->loadProfile(config, 1, false);
    EXPECT_EQ(model.settings.DPI_SET[0], 15);
    EXPECT_EQ(model.settings.LED_STATUS, 9);
    EXPECT_EQ(usedDpiStep(model.settings.DPI_SET[0]), 11);
    EXPECT_EQ(usedLedMode(model.settings.LED_STATUS), 3);

    cfg->saveProfile(config, 1);
    EXPECT_EQ(ini.get(config, "Config1", "DPI_SET0", "", 10), "15");
    EXPECT_EQ(ini.get(config, "Config1", "LED_STATUS", "", 10), "9");
}

TEST_F(ConfigFileTest, SingleKeySavesWriteOnlyTheirKey) {
    Values before{};
    // The enable flags are set to 1 rather than 9 because reading normalizes them to 1, which
    // would break the equality checks below.
    before.fill(9);
    for (int j = 0; j < 4; ++j) before[keyIndex("DPI_SET_EN" + std::to_string(j))] = 1;
    // The leading comment line is checked later to show that single-key saves rewrite only their
    // key.
    write(config, ";kept\n" + sectionText("Config2", before));
    model.settings = distinctSettings();
    model.settings.DPI_LEVEL = 3;
    model.settings.USB_SPEED = 1;

    // The model differs in every key, yet only DPI_LEVEL may change in the file.
    cfg->saveDpiLevel(config, 2);
    Values expected = before;
    expected[keyIndex("DPI_LEVEL")] = 3;
    EXPECT_EQ(section("Config2", config), expected);

    cfg->saveUsbSpeed(config, 2);
    expected[keyIndex("USB_SPEED")] = 1;
    EXPECT_EQ(section("Config2", config), expected);
    EXPECT_EQ(read(config).rfind(";kept", 0), 0u);

    // Into a file without the section: the section holds just that key.
    const fs::path other = dir / "other.ini";
    cfg->saveUsbSpeed(other, 5);
    EXPECT_EQ(test::iniOutline(other), (std::vector<std::string>{"[Config5]", "USB_SPEED"}));
}

// Traced cases: "2x" reads as 2. "12345" is outside 1 ... 5, whether or not it is cut short, so it
// gives profile 1. VER_SEL "256" gives 0 and "257" gives 1, matching the low 8 bits. An empty
// VER_SEL gives language 0.
TEST_F(ConfigFileTest, StartupKeysChooseProfileAndLanguage) {
    struct Case {
        const char* curConfig;
        const char* verSel;
        int profile;
        int language;
    };
    // CurConfig outside 1 ... 5 (or missing) selects profile 1.
    const Case cases[] = {
        {"3", "1", 3, 1},    {"", "", 1, 0},   {"2x", "256", 2, 0}, {"12345", "257", 1, 1},
        {"-1", "2", 1, 2},   {"5", "0", 5, 0}, {"0", "1", 1, 1},    {"6", "1", 1, 1},
        {"9999", "1", 1, 1}, {"1", "1", 1, 1},
    };
    // Decoy sections named after out-of-range numbers catch a CurConfig that is used literally
    // instead of falling back to profile 1.
    Values decoy{};
    decoy[0] = 7;
    for (const auto& c : cases) {
        Values v{};
        v[0] = 100 + c.profile;  // K0 tells which section was loaded
        write(config, std::string("[Init]\nCurConfig=") + c.curConfig + "\nVER_SEL=" + c.verSel +
                          "\n" + sectionText("Config" + std::to_string(c.profile), v) +
                          sectionText("Config0", decoy) + sectionText("Config6", decoy) +
                          sectionText("Config9999", decoy));
        model.settings = distinctSettings();
        cfg->readStartupKeys();
        EXPECT_EQ(model.currentProfile, c.profile) << c.curConfig;
        EXPECT_EQ(model.language, c.language) << c.verSel;
        EXPECT_EQ(working(), v) << c.curConfig;
    }
}

// VER_SEL must survive a CurConfig save.
TEST_F(ConfigFileTest, SaveCurConfigWritesTheCurrentProfile) {
    write(config, "[Init]\nCurConfig=1\nVER_SEL=1\n");
    model.currentProfile = 4;
    EXPECT_TRUE(cfg->saveCurConfig());
    EXPECT_EQ(readCurConfig(ini, config), 4);
    EXPECT_EQ(readLanguage(ini, config), 1);
}

TEST_F(ConfigFileTest, SaveLanguageWritesVerSelOnly) {
    write(config, "[Init]\nCurConfig=3\nVER_SEL=1\n");
    EXPECT_TRUE(cfg->saveLanguage(0));
    EXPECT_EQ(readLanguage(ini, config), 0);
    EXPECT_EQ(readCurConfig(ini, config), 3);
    EXPECT_TRUE(cfg->saveLanguage(1));
    EXPECT_EQ(readLanguage(ini, config), 1);
}

// config.ini with factory sections 2 ... 5 (FIRE_TIME 100 + n) and CfgReset_EN5 (FIRE_TIME 555).
std::string factoryFile(int language, int currentProfile) {
    // Each factory section sets MACRO_MODE2 1, so the reset can be checked for keeping profile 1's
    // own macro mode instead.
    std::string text = "[Init]\nCurConfig=" + std::to_string(currentProfile) +
                       "\nVER_SEL=" + std::to_string(language) + "\n";
    for (int n = 2; n <= 5; ++n) {
        Values v{};
        v[keyIndex("FIRE_TIME")] = 100 + n;
        v[keyIndex("MACRO_MODE2")] = 1;
        text += sectionText("CfgReset" + std::to_string(n), v);
    }
    Values en{};
    en[keyIndex("FIRE_TIME")] = 555;
    text += sectionText("CfgReset_EN5", en);
    return text;
}

// Language 1 takes profile 5 from CfgReset_EN5 and macros from INI_EN. Language 0 takes CfgReset5
// and INI_CN. Language 2 uses the English macro files but not the English profile 5.
TEST_F(ConfigFileTest, ResetFillsProfilesAndRunsMacroAndApplySteps) {
    struct Case {
        int language;
        int profile5FireTime;
        const char* macroFolder;
        const char* userMacroFile;
    };
    const Case cases[] = {
        {1, 555, "INI_EN", "Macro_EN.dat"},
        {0, 105, "INI_CN", "Macro_CN.dat"},
        {2, 105, "INI_EN", "Macro_EN.dat"},  // English, but not the English factory profile 5
    };
    for (const auto& c : cases) {
        write(config, factoryFile(c.language, 3));
        // Loads language and current profile 3 from the file just written, since the reset depends
        // on both.
        cfg->readStartupKeys();
        model.settings = distinctSettings();
        model.settings.MACRO_MODE2 = 1;

        RecordingResetSteps steps(ini, config);
        cfg->resetToDefaults(steps);

        const std::vector<std::string> expectedCalls = {
            std::string("loadDefaultUserMacros defMacro.dat ") + c.macroFolder, "refreshMacroPage",
            std::string("saveUserMacros ") + c.userMacroFile, "apply"};
        EXPECT_EQ(steps.calls, expectedCalls) << "language " << c.language;

        MouseSettings defaults;
        defaults.MACRO_MODE2 = 1;  // kept from before the reset
        putResetDefaults(defaults);
        EXPECT_EQ(section("Config1", config), profileValues(defaults));
        EXPECT_EQ(section("Config5", config)[keyIndex("FIRE_TIME")], c.profile5FireTime);
        // Matching the on-disk value shows that profile 5 was rewritten before apply ran.
        EXPECT_EQ(steps.profile5AtApply[keyIndex("FIRE_TIME")], c.profile5FireTime);
        // Profiles 2 ... 4 are copied key for key from their factory sections in the same file.
        for (int n = 2; n <= 4; ++n) {
            EXPECT_EQ(section("Config" + std::to_string(n), config),
                      section("CfgReset" + std::to_string(n), config));
        }
        // The working settings are the current profile's, as rewritten.
        EXPECT_EQ(working(), section("Config3", config));
        // 103 is CfgReset3's FIRE_TIME, 100 + 3, reloaded because profile 3 is current.
        EXPECT_EQ(model.settings.FIRE_TIME, 103);
    }
}

// The file has no CfgReset sections, and Config4's K0=7 must be overwritten too.
TEST_F(ConfigFileTest, ResetKeepsMacroModeOfProfileOneAndGivesMissingFactorySectionsDefaults) {
    for (int macroMode : {0, 1}) {
        write(config, "[Init]\nCurConfig=3\nVER_SEL=1\n[Config4]\nK0=7\n");
        cfg->readStartupKeys();
        model.settings.MACRO_MODE2 = macroMode;
        RecordingResetSteps steps(ini, config);
        cfg->resetToDefaults(steps);

        EXPECT_EQ(ini.get(config, "Config1", "MACRO_MODE2", "", 5), std::to_string(macroMode));
        // No factory sections at all: profiles 2 ... 5 become complete sections of the defaults,
        // and the current profile 3 is one of them.
        for (int n = 2; n <= 5; ++n) {
            const std::string name = "Config" + std::to_string(n);
            EXPECT_EQ(section(name, config), profileValues(defaultSettings())) << name;
            // Reading the text rather than Values proves FIRE_TIME was actually written, since a
            // missing key would return "missing".
            EXPECT_EQ(ini.get(config, name, "FIRE_TIME", "missing", 10), "50") << name;
        }
        EXPECT_EQ(working(), profileValues(defaultSettings()));
    }
}

// Export writes only the exchange section Config7. Import reads it into the model and leaves
// config.ini untouched.
TEST_F(ConfigFileTest, ExportWritesOneExchangeSectionAndImportReadsIt) {
    model.settings = distinctSettings();
    const fs::path exported = dir / "mine.ini";
    ASSERT_TRUE(cfg->exportSettings(exported));
    std::vector<std::string> expected = {"[Config7]"};
    for (auto k : PROFILE_KEYS) expected.emplace_back(k);
    EXPECT_EQ(test::iniOutline(exported), expected);

    const Values saved = working();
    model.settings = MouseSettings{};
    cfg->importSettings(exported);
    EXPECT_EQ(working(), saved);
    EXPECT_FALSE(fs::exists(config));  // an import saves nothing
}

// A file without Config7 gives the defaults. A Config7 holding only K0 gives 3 there and 0 for
// every other key.
TEST_F(ConfigFileTest, ImportWithoutExchangeSectionGivesTheDefaults) {
    Values v{};
    v.fill(5);
    const fs::path file = dir / "foreign.ini";
    write(file, sectionText("Config1", v));
    model.settings = distinctSettings();
    cfg->importSettings(file);
    EXPECT_EQ(working(), profileValues(defaultSettings()));
    // A partial exchange section is read key by key.
    write(file, "[Config7]\nK0=3\n");
    cfg->importSettings(file);
    Values partial{};
    partial[0] = 3;
    EXPECT_EQ(working(), partial);
}

// The parent folder does not exist, so the export must fail and leave no file behind.
TEST_F(ConfigFileTest, ExportToAnUnwritablePlaceReportsFailure) {
    model.settings = distinctSettings();
    const fs::path nowhere = dir / "missing-folder" / "x.ini";
    EXPECT_FALSE(cfg->exportSettings(nowhere));
    EXPECT_FALSE(fs::exists(nowhere));
}

// Config6 is the section checked after saving APPLIED_PROFILE. EXTRA follows Config3's keys, so it
// checks that unknown keys survive a full profile save.
TEST_F(ConfigFileTest, ApplyLikeSavesLeaveAppliedAndCurrentProfilesEqual) {
    Values old{};
    old.fill(1);
    write(config, "[Init]\nCurConfig=2\n" + sectionText("Config6", old) +
                      sectionText("Config3", old) + "EXTRA=1\n");
    model.currentProfile = 3;
    model.settings = distinctSettings();
    cfg->saveCurConfig();
    cfg->saveProfile(config, APPLIED_PROFILE);
    cfg->saveProfile(config, model.currentProfile);
    EXPECT_EQ(readCurConfig(ini, config), 3);
    EXPECT_EQ(section("Config6", config), working());
    EXPECT_EQ(section("Config3", config), working());
    EXPECT_EQ(ini.get(config, "Config3", "EXTRA", "", 5), "1");  // the rest of the file stays
}

// Saves the applied profile, edits K2 without saving it, then saves only DPI_LEVEL. Reloading the
// applied profile restores the old K2 and keeps the new level.
TEST_F(ConfigFileTest, HidingToTrayDropsUnappliedEditsButKeepsTheDpiLevel) {
    model.settings = distinctSettings();
    cfg->saveProfile(config, APPLIED_PROFILE);
    const std::int32_t appliedK2 = model.settings.K[2];
    model.settings.K[2] = 39;      // edited, not applied
    model.settings.DPI_LEVEL = 0;  // reached by the mouse itself
    cfg->saveDpiLevel(config, APPLIED_PROFILE);
    cfg->loadProfile(config, APPLIED_PROFILE, false);
    EXPECT_EQ(model.settings.K[2], appliedK2);
    EXPECT_EQ(model.settings.DPI_LEVEL, 0);
}

// 80 rounds of single-key saves race 40 full profile saves on one file. The end checks need every
// key's last value, the original outline, and the leading comment.
TEST_F(ConfigFileTest, SingleKeySavesFromAnotherThreadAreNeverLost) {
    write(config, ";comment\n[Init]\nCurConfig=1\nVER_SEL=0\n");
    model.currentProfile = 1;
    model.settings = distinctSettings();
    constexpr int ROUNDS = 40;
    // The profile exists before the race, as it does once the program has applied, so the
    // order of its keys is the write order whichever thread saves first.
    ASSERT_TRUE(cfg->saveProfile(config, model.currentProfile));

    std::thread playback([&] {
        for (int i = 0; i < ROUNDS * 2; ++i) {
            // nextUsbSpeed steps from the current value, so the model's final USB_SPEED depends on
            // how many rounds have run.
            model.settings.USB_SPEED = nextUsbSpeed(model.settings.USB_SPEED);
            cfg->saveUsbSpeed(config, model.currentProfile);
            model.settings.DPI_LEVEL = i % 4;
            cfg->saveDpiLevel(config, model.currentProfile);
        }
    });
    for (int i = 0; i < ROUNDS; ++i) {
        model.settings.FIRE_TIME = i;
        cfg->saveProfile(config, model.currentProfile);
    }
    // Joined before any check, so both threads' last writes are on disk when the file is read.
    playback.join();

    // Every key holds the model's last value, and nothing else in the file was lost.
    EXPECT_EQ(section("Config1", config), working());
    std::vector<std::string> expected = {"[Init]", "CurConfig", "VER_SEL", "[Config1]"};
    for (auto k : PROFILE_KEYS) expected.emplace_back(k);
    EXPECT_EQ(test::iniOutline(config), expected);
    EXPECT_EQ(read(config).rfind(";comment", 0), 0u);
}

}  // namespace
}  // namespace kor
