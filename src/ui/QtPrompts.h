#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string_view>

#include "ui/logic/Prompts.h"

namespace kor {

// The Qt dialogs behind the Prompts port: message boxes and file dialogs owned by the main
// window. The warning before a left click is reassigned is the window's own dialog, handed in
// with setWarningDialog.
class QtPrompts final : public Prompts {
  public:
    void setOwner(QWidget* owner) { owner_ = owner; }
    void setWarningDialog(std::function<bool(ScreenPoint)> dialog) {
        warningDialog_ = std::move(dialog);
    }

    void showMessage(std::string_view text) override;
    std::optional<std::filesystem::path> chooseFile(const FileRequest& request) override;
    bool confirmWarning(ScreenPoint at) override;

  private:
    QPointer<QWidget> owner_;
    std::function<bool(ScreenPoint)> warningDialog_;
};

// Qt's name filters for a filter of the program's kind ("All Files(*.ini)|*.ini||"): one entry
// per description and pattern, "description (pattern)" unless the description already shows
// its pattern in parentheses.
QStringList qtNameFilters(std::string_view filter);

}  // namespace kor
