#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace kor::test
