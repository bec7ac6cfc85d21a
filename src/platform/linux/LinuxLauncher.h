#pragma once

#include <string>
#include <vector>

#include "platform/Launcher.h"

namespace kor {

// Starts programs the way a Linux desktop does: the first calculator and terminal found on the
// PATH, and xdg-open for web pages. The child runs detached; a failure is silent.
class LinuxLauncher final : public Launcher {
  public:
    void launchCalculator() override;
    void launchCommandPrompt() override;
    void openUrl(const std::string& url) override;

    // The first of `candidates` found as an executable on the PATH, or empty.
    static std::string findOnPath(const std::vector<std::string>& candidates);
    // Starts argv[0] (searched on the PATH) without waiting for it; false when it could not start.
    static bool spawnDetached(const std::vector<std::string>& argv);
};

}  // namespace kor
