#pragma once

#include <string>

namespace kor {

// Starting other programs: the calculator, a command prompt (a terminal), a web page.
// Failures are silent, as a failed launch changes nothing in the program.
class Launcher {
  public:
    virtual ~Launcher() = default;
    virtual void launchCalculator() = 0;
    virtual void launchCommandPrompt() = 0;
    virtual void openUrl(const std::string& url) = 0;
};

}  // namespace kor
