#pragma once

#include <filesystem>
#include <functional>
#include <utility>

#include "macro/MacroRecord.h"

namespace kor {

class IniFiles;
class MessageSink;

// Where the macro page keeps the user macros: the macro file of the current language, and the
// files the user imports from and exports to.
class MacroStorage {
  public:
    virtual ~MacroStorage() = default;
    // Writes the whole table to the macro file of the current language; false when the write
    // failed (the file is then as it was).
    virtual bool save(const MacroTable& table) = 0;
    // Replaces the table with the macros of file. False, and the table untouched, when the file
    // cannot be read.
    virtual bool importFrom(const std::filesystem::path& file, MacroTable& table) = 0;
    // Writes the whole table to file.
    virtual bool exportTo(const std::filesystem::path& file, const MacroTable& table) = 0;
};

// The macro files themselves (saveUserMacros / loadUserMacros). languageFile names the macro
// file of the current language at the time of each save (macroFilePath).
class IniMacroStorage final : public MacroStorage {
  public:
    IniMacroStorage(IniFiles& ini, MessageSink& messages,
                    std::function<std::filesystem::path()> languageFile)
        : ini_(ini), messages_(messages), languageFile_(std::move(languageFile)) {}

    bool save(const MacroTable& table) override;
    // A missing file shows "找不到配置文件" and keeps the macros in memory, so that the next save
    // does not write an empty table over the user's file.
    bool importFrom(const std::filesystem::path& file, MacroTable& table) override;
    bool exportTo(const std::filesystem::path& file, const MacroTable& table) override;

  private:
    IniFiles& ini_;
    MessageSink& messages_;
    std::function<std::filesystem::path()> languageFile_;
};

}  // namespace kor
