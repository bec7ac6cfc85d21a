#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"

namespace kor {

// The filters of the program's file dialogs: description and pattern pairs, each part ended
// by '|', the list ended by one more '|'.
inline constexpr std::string_view SETTINGS_FILE_FILTER = "All Files(*.ini)|*.ini||";
inline constexpr std::string_view MACRO_FILE_FILTER = "All Files(*.dat)|*.dat||";

// One file dialog: which kind, what it shows and where it starts.
struct FileRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string filter;            // as SETTINGS_FILE_FILTER
    std::filesystem::path folder;  // where the dialog starts
    std::string defaultExtension;  // added to a name typed without one; empty: none
    bool promptOverwrite = false;  // ask before replacing an existing file
};

// Where the warning dialog appears: its top-left corner on the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The program's modal questions: the message box (OK button, no icon, the program's name as
// caption), the file dialogs and the warning before a button's left click is reassigned. The
// window uses the Qt dialogs; tests and scripted runs answer without blocking.
class Prompts : public MessageSink {
  public:
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseFile(const FileRequest& request) = 0;
    // True when the user confirms (OK), false for Cancel.
    virtual bool confirmWarning(ScreenPoint at) = 0;
};

}  // namespace kor
