#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Launcher.h"
#include "platform/Messages.h"

namespace kor::test {

// Records every message instead of showing it; safe to call from several threads.
class RecordingMessages : public MessageSink {
  public:
    void showMessage(std::string_view text) override {
        std::lock_guard lock(mutex_);
        messages.emplace_back(text);
    }
    std::vector<std::string> messages;

  private:
    std::mutex mutex_;
};

// Counts requests for the orderly end.
class RecordingEnd : public ProgramEnd {
  public:
    void exitDriver() override { ++exitCount; }
    bool hasBegun() const override { return exitCount > 0; }
    int exitCount = 0;
};

// Counts the programs it was asked to start and keeps the pages it was asked to open.
class RecordingLauncher : public Launcher {
  public:
    void launchCalculator() override { ++calculators; }
    void launchCommandPrompt() override { ++commandPrompts; }
    void openUrl(const std::string& url) override {
        std::lock_guard lock(mutex_);
        urls.push_back(url);
    }
    void clear() {
        calculators = 0;
        commandPrompts = 0;
        std::lock_guard lock(mutex_);
        urls.clear();
    }
    std::atomic<int> calculators{0};
    std::atomic<int> commandPrompts{0};
    std::vector<std::string> urls;

  private:
    std::mutex mutex_;
};

}  // namespace kor::test
