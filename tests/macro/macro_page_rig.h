#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "config/MouseSettings.h"
#include "macro/MacroEditor.h"
#include "macro/MacroFiles.h"
#include "macro/MacroStorage.h"
#include "platform/Clock.h"
#include "platform/linux/PosixFiles.h"
#include "support/Fakes.h"
#include "support/Macros.h"
#include "support/TempFolder.h"

namespace kor::test {

// The macro files through the real storage, counting each save of the language's file.
class CountingStorage final : public MacroStorage {
  public:
    CountingStorage(IniFiles& ini, MessageSink& messages, std::filesystem::path languageFile)
        : inner_(ini, messages, [languageFile] { return languageFile; }) {}
    bool save(const MacroTable& table) override {
        ++saves;
        return inner_.save(table);
    }
    bool importFrom(const std::filesystem::path& file, MacroTable& table) override {
        return inner_.importFrom(file, table);
    }
    bool exportTo(const std::filesystem::path& file, const MacroTable& table) override {
        return inner_.exportTo(file, table);
    }
    int saves = 0;

  private:
    IniMacroStorage inner_;
};

// X11 keycodes (evdev + 8) of the keys the tests press.
namespace xkb {
inline constexpr std::uint32_t ESCAPE = 9, Y = 29, RETURN = 36, A = 38, S = 39, D = 40, F = 41,
                               G = 42, H = 43, J = 44, K = 45, L = 46, LSHIFT = 50, Z = 52, X = 53,
                               C = 54, V = 55, B = 56, RSHIFT = 62, F10 = 76, KP_ENTER = 104;
}  // namespace xkb

// A table, its language file, and a macro page over them.
class MacroPageTest : public testing::Test {
  protected:
    // Fills the table with macros and makes the editor, the page shown.
    void open(std::initializer_list<MacroRecord> macros, int current = -1) {
        table.edit([&](UserMacros& d) {
            int i = 0;
            for (const MacroRecord& r : macros) d.records[static_cast<std::size_t>(i++)] = r;
            d.count = static_cast<std::int16_t>(macros.size());
            d.currentMacro = current >= 0 ? current : std::max(0, i - 1);
        });
        editor.emplace(MacroEditorPorts{table, model, storage, messages, clock});
        editor->enterPage();
    }
    MacroEditor& ed() { return *editor; }
    const MacroPageView& view() { return editor->view(); }
    MacroRecord rec(int i) const { return table.snapshot(i); }

    // The user macros as the language's file holds them now.
    UserMacros fileContents() {
        MacroTable fromFile;
        RecordingMessages quiet;
        loadUserMacros(languageFile, fromFile, ini, quiet);
        return fromFile.contents();
    }
    // The defined macros of the table equal those of the file.
    void expectFileHoldsTable() {
        const UserMacros file = fileContents();
        const UserMacros mem = table.contents();
        ASSERT_EQ(file.count, mem.count);
        for (int i = 0; i < mem.count; ++i)
            EXPECT_EQ(file.records[static_cast<std::size_t>(i)],
                      mem.records[static_cast<std::size_t>(i)])
                << "macro " << i;
    }

    TempFolder dir{"kor_macro_page"};
    std::filesystem::path languageFile = dir / "Macro_EN.dat";
    PosixIniFiles ini;
    RecordingMessages messages;
    VirtualClock clock;
    SettingsModel model;
    MacroTable table;
    CountingStorage storage{ini, messages, languageFile};
    std::optional<MacroEditor> editor;
};

inline MacroRecord named(std::u16string_view name, std::initializer_list<Ev> events = {},
                         std::uint8_t repeatEnabled = 0, std::uint16_t repeatCount = 1) {
    return makeMacro(events, repeatEnabled, repeatCount, name);
}

}  // namespace kor::test
