#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Launcher.h"

namespace kor {

// Starts programs the way a Linux desktop does: the first calculator and terminal found on the
// PATH, and xdg-open for web pages. The child runs detached; a failure is silent.
//
// The launcher owns one thread that reaps the children it started, so that none lingers as a
// zombie; destroying the launcher stops and joins that thread (children still running are left
// to run and are reaped by the system when the program ends).
class LinuxLauncher final : public Launcher {
  public:
    LinuxLauncher();
    ~LinuxLauncher() override;
    LinuxLauncher(const LinuxLauncher&) = delete;
    LinuxLauncher& operator=(const LinuxLauncher&) = delete;

    void launchCalculator() override;
    void launchCommandPrompt() override;
    void openUrl(const std::string& url) override;

    // The first of `candidates` found as an executable on the PATH, or empty.
    static std::string findOnPath(const std::vector<std::string>& candidates);
    // Starts argv[0] (searched on the PATH) without waiting for it; false when it could not start.
    bool spawnDetached(const std::vector<std::string>& argv);

    // Children started and not yet reaped.
    std::size_t runningChildren() const;
    // Blocks until every child started so far has ended and been reaped.
    void waitForChildren();

  private:
    void reap(std::stop_token stop);
    void wake();

    mutable std::mutex mutex_;
    std::condition_variable reaped_;
    std::vector<pid_t> children_;
    int wakeFd_ = -1;  // eventfd: a new child or the stop request
    std::jthread reaper_;
};

}  // namespace kor
