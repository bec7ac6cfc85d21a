#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/logic/Prompts.h"
#include "ui/logic/Tray.h"

namespace kor::test {

// Answers the program's questions as a script says, and records them.
class RecordingPrompts : public Prompts {
  public:
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    std::optional<std::filesystem::path> chooseFile(const FileRequest& request) override {
        requests.push_back(request);
        if (fileAnswers.empty()) return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    bool confirmWarning(ScreenPoint at) override {
        warnings.push_back(at);
        return warningAnswer;
    }

    std::vector<std::string> messages;
    std::vector<FileRequest> requests;
    // The files chosen in turn; nothing (or none left): the dialog is cancelled.
    std::deque<std::optional<std::filesystem::path>> fileAnswers;
    std::vector<ScreenPoint> warnings;
    bool warningAnswer = true;
};

// A tray icon that records what the program does with it; the test's hand clicks it.
class RecordingTray : public Tray {
  public:
    void setListener(TrayListener* l) override { listener = l; }
    void add(std::string_view t) override {
        if (present) return;
        present = true;
        tip = t;
        ++adds;
    }
    void remove() override {
        present = false;
        ++removes;
    }
    void setMenu(const MenuDefinition& m) override {
        menu = m;
        ++menuLoads;
    }
    void popUpMenu() override { ++popUps; }

    void click(TrayClick c) { listener->trayClicked(c); }
    void choose(int commandId) { listener->trayCommand(commandId); }

    TrayListener* listener = nullptr;
    bool present = false;
    std::string tip;
    int adds = 0;
    int removes = 0;
    int popUps = 0;
    int menuLoads = 0;
    MenuDefinition menu;
};

}  // namespace kor::test
