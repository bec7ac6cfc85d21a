#pragma once

#include <QRect>
#include <QSize>
#include <mutex>

#include "platform/Launcher.h"

namespace kor {

class VirtualMouseWindow;

// kor-demo's Launcher: starts the programs as the real launcher does and shows each launch in
// the "Virtual mouse" window. The playback thread launches; the window is set and cleared on
// the window's thread.
class DemoLauncher final : public Launcher {
  public:
    explicit DemoLauncher(Launcher& real) : real_(real) {}

    // The window that shows the launches; null: none.
    void setWindow(VirtualMouseWindow* window);

    void launchCalculator() override;
    void launchCommandPrompt() override;
    void openUrl(const std::string& url) override;

  private:
    void note(const char* what, const std::string& detail = {});

    Launcher& real_;
    std::mutex mutex_;
    VirtualMouseWindow* window_ = nullptr;
};

// Where two windows go side by side: the top-left corners of the main window and of the one
// beside it (`beside` pixels big, `gap` pixels apart), and the width the second one gets. On
// the main window's right when the screen has room there, else on its left; when neither side
// has room but the screen is wide enough for both, the main window moves over so that the
// pair is centred. On a screen too narrow for both, the main window moves to its left edge and
// the second one takes the rest of the width, down to `minWidth`; narrower still, the second
// window keeps to the screen's right edge over the main window. Both keep the main window's
// top, within the screen.
struct SideBySide {
    QPoint main;
    QPoint beside;
    int besideWidth = 0;
};
SideBySide placeBeside(const QRect& main, QSize beside, int minWidth, const QRect& screen, int gap);

}  // namespace kor
