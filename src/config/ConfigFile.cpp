/*
 * Turns profiles into ini keys and back through IniFiles. SectionReader reads each key with a line
 * break as the default, so a missing key reads as 0 yet can be told from a present one.
 * profileValues flattens MouseSettings into the PROFILE_KEYS order that writeProfile writes in one
 * call. Whole-profile and single-key saves take saveMutex_, while reset, import and export reuse
 * loadProfile and saveProfile.
 */
#include "config/ConfigFile.h"

#include <array>
#include <string>
#include <utility>

#include "config/FileSets.h"
#include "config/SettingsRules.h"

namespace kor {

namespace {

// Long enough for any number a save writes (and for telling a longer text from it).
constexpr std::size_t COMPARED_VALUE_CHARS = 32;

// DPI_SET0, DPI_SET_EN0, DPI_SET1, ... follow each other in PROFILE_KEYS.
constexpr std::size_t FIRST_DPI_SET_KEY = 10;
// Stops the build if PROFILE_KEYS moves the DPI keys that readProfileSection finds at 10 + 2j; j =
// 3 gives 16 and 17.
static_assert(PROFILE_KEYS[FIRST_DPI_SET_KEY] == "DPI_SET0" &&
              PROFILE_KEYS[FIRST_DPI_SET_KEY + 7] == "DPI_SET_EN3");
static_assert(PROFILE_KEYS[0] == "K0" && PROFILE_KEYS[6] == "K6");

// Keeps the low 8 bits: 300 gives 44 and -1 gives 255.
std::uint8_t low8(int v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

// Read back for a missing key: no value can hold a line break, and it reads as 0.
constexpr std::string_view MISSING_VALUE = "\n";

// One key of one section, read the way every setting is read; remembers whether any key read
// was there.
class SectionReader {
  public:
    // Holds references to ini and file, so a reader must not outlive the path it was given.
    SectionReader(IniFiles& ini, const std::filesystem::path& file, std::string_view section)
        : ini_(ini), file_(file), section_(section) {}

    // Only text exactly equal to MISSING_VALUE counts as absent; any other text marks the section
    // found, even one that toInt turns into 0.
    int number(std::string_view key, std::size_t bufferChars = VALUE_BUFFER_CHARS) {
        const std::string text = ini_.get(file_, section_, key, MISSING_VALUE, bufferChars);
        if (text == MISSING_VALUE) return 0;
        found_ = true;
        return toInt(text);
    }
    bool found() const { return found_; }

  private:
    IniFiles& ini_;
    const std::filesystem::path& file_;
    std::string_view section_;
    bool found_ = false;
};

}  // namespace

// The order must follow PROFILE_KEYS, as writeProfile pairs values[i] with PROFILE_KEYS[i].
std::array<int, PROFILE_KEY_COUNT> profileValues(const MouseSettings& s) {
    std::array<int, PROFILE_KEY_COUNT> v{};
    std::size_t i = 0;
    for (const auto& k : s.K) v[i++] = k;
    v[i++] = s.DPI_LEVEL;
    v[i++] = s.WHEEL_STATUS;
    v[i++] = s.MACRO_MODE2;
    for (std::size_t j = 0; j < s.DPI_SET.size(); ++j) {
        v[i++] = s.DPI_SET[j];
        v[i++] = s.DPI_SET_EN[j] != 0 ? 1 : 0;
    }
    v[i++] = s.LED_STATUS;
    v[i++] = s.DPI_SPEED;
    v[i++] = s.WHEEL_SPEED;
    v[i++] = s.USB_SPEED;
    v[i++] = s.FIRE_TIME;
    return v;
}

MouseSettings readProfileSection(IniFiles& ini, const std::filesystem::path& file,
                                 std::string_view section, bool* found) {
    SectionReader r(ini, file, section);
    MouseSettings s;
    for (std::size_t i = 0; i < s.K.size(); ++i) s.K[i] = r.number(PROFILE_KEYS[i]);
    s.WHEEL_STATUS = r.number("WHEEL_STATUS");
    s.MACRO_MODE2 = r.number("MACRO_MODE2");
    s.DPI_LEVEL = r.number("DPI_LEVEL");
    for (std::size_t j = 0; j < s.DPI_SET.size(); ++j) {
        const std::size_t key = FIRST_DPI_SET_KEY + 2 * j;
        // DPI keys are read through the wider buffer before low8, so a stored 400 becomes 144.
        s.DPI_SET[j] = low8(r.number(PROFILE_KEYS[key], DPI_VALUE_BUFFER_CHARS));
        s.DPI_SET_EN[j] = r.number(PROFILE_KEYS[key + 1], DPI_VALUE_BUFFER_CHARS) != 0 ? 1 : 0;
    }
    s.LED_STATUS = low8(r.number("LED_STATUS"));
    s.DPI_SPEED = low8(r.number("DPI_SPEED"));
    s.WHEEL_SPEED = low8(r.number("WHEEL_SPEED"));
    s.USB_SPEED = low8(r.number("USB_SPEED"));
    s.FIRE_TIME = r.number("FIRE_TIME");
    // found is only written when the caller passed a pointer.
    if (found) *found = r.found();
    return s;
}

MouseSettings loadProfileSection(IniFiles& ini, const std::filesystem::path& file,
                                 std::string_view section) {
    bool found = false;
    MouseSettings s = readProfileSection(ini, file, section, &found);
    // One present key keeps the read values: a section holding only K0 gives 0 for every other
    // setting, not the defaults.
    return found ? s : defaultSettings();
}

int readCurConfig(IniFiles& ini, const std::filesystem::path& configPath) {
    // A missing CurConfig reads as 0.
    return SectionReader(ini, configPath, INIT_SECTION).number(CUR_CONFIG_KEY);
}

int startupProfile(IniFiles& ini, const std::filesystem::path& configPath) {
    const int n = readCurConfig(ini, configPath);
    // 0, 6 or 7 all give profile 1, while 3 stays 3.
    return n >= FIRST_USER_PROFILE && n <= LAST_USER_PROFILE ? n : FIRST_USER_PROFILE;
}

int readLanguage(IniFiles& ini, const std::filesystem::path& configPath) {
    // A VER_SEL of 257 reads as language 1.
    return low8(SectionReader(ini, configPath, INIT_SECTION).number(VER_SEL_KEY));
}

ConfigFile::ConfigFile(IniFiles& ini, SettingsModel& model, ProgramFolders folders)
    : ini_(ini),
      model_(model),
      folders_(std::move(folders)),
      configPath_(configPathOf(folders_.data)) {}

void ConfigFile::loadProfile(const std::filesystem::path& file, int n, bool fromReset) {
    // A factory section depends on the model's language as well as on n.
    const std::string section = fromReset ? factorySection(n, model_.language) : profileSection(n);
    model_.settings = loadProfileSection(ini_, file, section);
}

bool ConfigFile::saveProfile(const std::filesystem::path& file, int n) {
    // The values are taken under the lock, so a single-key save waiting for it writes a value
    // at least as new as the one written here.
    std::lock_guard lock(saveMutex_);
    return writeProfile(file, n, profileValues(model_.settings));
}

bool ConfigFile::saveProfile(const std::filesystem::path& file, int n,
                             const MouseSettings& values) {
    std::lock_guard lock(saveMutex_);
    return writeProfile(file, n, profileValues(values));
}

bool ConfigFile::writeProfile(const std::filesystem::path& file, int n,
                              const std::array<int, PROFILE_KEY_COUNT>& values) {
    const std::string section = profileSection(n);
    std::array<std::string, PROFILE_KEY_COUNT> texts;
    std::array<IniWrite, PROFILE_KEY_COUNT> writes;
    for (std::size_t i = 0; i < PROFILE_KEY_COUNT; ++i) {
        texts[i] = std::to_string(values[i]);
        writes[i] = IniWrite{section, PROFILE_KEYS[i], texts[i]};
    }
    // One rewrite of the file for the whole profile, none when the file already holds it; a
    // failed save leaves the whole section as it was.
    return ini_.set(file, writes);
}

// Has no lock of its own; saveDpiLevel and saveUsbSpeed call it while holding saveMutex_.
bool ConfigFile::writeKey(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, int value) {
    const std::string text = std::to_string(value);
    // A key that already reads back as this value is left as it is, quotes or blanks included.
    if (ini_.get(file, section, key, "", COMPARED_VALUE_CHARS) == text) return true;
    return ini_.set(file, section, key, text);
}

bool ConfigFile::saveDpiLevel(const std::filesystem::path& file, int n) {
    std::lock_guard lock(saveMutex_);
    return writeKey(file, profileSection(n), "DPI_LEVEL", model_.settings.DPI_LEVEL);
}

bool ConfigFile::saveUsbSpeed(const std::filesystem::path& file, int n) {
    std::lock_guard lock(saveMutex_);
    return writeKey(file, profileSection(n), "USB_SPEED", model_.settings.USB_SPEED);
}

// Neither Init save takes saveMutex_ or compares first; each calls ini_.set directly.
bool ConfigFile::saveCurConfig() {
    return ini_.set(configPath_, INIT_SECTION, CUR_CONFIG_KEY,
                    std::to_string(model_.currentProfile.load()));
}

bool ConfigFile::saveLanguage(int language) {
    return ini_.set(configPath_, INIT_SECTION, VER_SEL_KEY, std::to_string(language));
}

void ConfigFile::readStartupKeys() {
    // The profile number is settled before its user section is loaded.
    model_.currentProfile = startupProfile(ini_, configPath_);
    model_.language = readLanguage(ini_, configPath_);
    loadProfile(configPath_, model_.currentProfile, false);
}

SaveOutcome ConfigFile::resetToDefaults(ResetSteps& steps) {
    SaveOutcome outcome;
    // Profile 1 gets putResetDefaults, not a factory section.
    putResetDefaults(model_.settings);
    outcome.note(saveProfile(configPath_, 1), configPath_);
    // Each pass overwrites model_.settings with factory profile n and saves it; a failed save is
    // noted and the loop goes on.
    for (int n = 5; n >= 2; --n) {
        loadProfile(configPath_, n, true);
        outcome.note(saveProfile(configPath_, n), configPath_);
    }
    // Puts back the current profile's settings, which the loop overwrote, from config.ini as it
    // now stands.
    loadProfile(configPath_, model_.currentProfile, false);

    const int language = model_.language;
    // apply() runs only after the macros are loaded, shown and saved.
    steps.loadDefaultUserMacros(defaultMacroFileOf(skinsFolderOf(folders_.program), language));
    steps.refreshMacroPage();
    const auto macroFile = userMacroFileOf(folders_.data, language);
    outcome.note(steps.saveUserMacros(macroFile), macroFile);
    // A failure inside apply() is reported only if no earlier save failed.
    outcome.note(steps.apply());
    return outcome;
}

bool ConfigFile::exportSettings(const std::filesystem::path& chosenPath) {
    // Writes the model's settings as section 7 of the chosen file, creating it when missing.
    return saveProfile(chosenPath, EXCHANGE_PROFILE);
}

void ConfigFile::importSettings(const std::filesystem::path& chosenPath) {
    // Replaces the model's settings with section 7, or with the defaults when it is absent;
    // nothing is saved.
    loadProfile(chosenPath, EXCHANGE_PROFILE, false);
}

}  // namespace kor
