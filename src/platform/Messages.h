#pragma once

#include <string_view>

namespace kor {

// The program's message boxes (OK button, no icon, owned by the main window, the program's
// name as caption). The window implements it; korctl prints to stderr; tests record.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(std::string_view text) = 0;
};

// The orderly end of the program (ExitDriver). Requesting it more than once is harmless.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void exitDriver() = 0;
    virtual bool hasBegun() const = 0;
};

// The program's two file messages, shown in Chinese whatever the language.
inline constexpr std::string_view MSG_FILE_NOT_FOUND = "找不到配置文件";
inline constexpr std::string_view MSG_INI_ERROR = "加载ini错误！";

}  // namespace kor
