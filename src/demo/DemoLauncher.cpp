/*
 * Wraps the real launcher so each launch is first reported to a virtual mouse window, then
 * performed. placeBeside computes where to put a second window next to the main one on a screen.
 * The window pointer is guarded by a mutex, because setWindow and the launches may run on
 * different threads.
 */
#include "demo/DemoLauncher.h"

#include <QString>
#include <algorithm>

#include "demo/VirtualMouseWindow.h"

namespace kor {

void DemoLauncher::setWindow(VirtualMouseWindow* window) {
    const std::lock_guard lock(mutex_);
    window_ = window;
}

void DemoLauncher::launchCalculator() {
    note("calculator");
    real_.launchCalculator();
}

void DemoLauncher::launchCommandPrompt() {
    note("command prompt");
    real_.launchCommandPrompt();
}

void DemoLauncher::openUrl(const std::string& url) {
    note("web page", url);
    real_.openUrl(url);
}

// The text is built before locking, so the lock covers only the window pointer. With no window
// set, the note is dropped.
void DemoLauncher::note(const char* what, const std::string& detail) {
    QString line = QString::fromLatin1(what);
    if (!detail.empty()) line += QLatin1Char(' ') + QString::fromStdString(detail);
    const std::lock_guard lock(mutex_);
    if (window_ != nullptr) window_->noteLaunch(line);
}

// The side window is tried right of main, then left of it. Next the pair is centred, then main
// moves to the screen's left edge and the side window shrinks to the room left. As a last resort
// it overlaps at the right edge. For example, with screen x 0..999, main at x 300 w 600, side w
// 300 and gap 10, right 910 overflows and left -10 is off screen. The pair width 910 fits, so main
// moves to 45 and the side window to 655.
SideBySide placeBeside(const QRect& main, QSize beside, int minWidth, const QRect& screen,
                       int gap) {
    SideBySide placed{main.topLeft(), {}, beside.width()};
    // The top is clamped so the side window fits vertically, but never above the screen's top.
    const int top = std::clamp(main.top(), screen.top(),
                               std::max(screen.top(), screen.bottom() + 1 - beside.height()));
    const int right = main.right() + 1 + gap;
    const int left = main.left() - gap - beside.width();
    const int pairWidth = main.width() + gap + beside.width();
    const int roomBesideMain = screen.width() - main.width() - gap;
    if (right + beside.width() <= screen.right() + 1) {
        placed.beside = {right, top};
    } else if (left >= screen.left()) {
        placed.beside = {left, top};
    } else if (pairWidth <= screen.width()) {
        placed.main.setX(screen.left() + (screen.width() - pairWidth) / 2);
        placed.beside = {placed.main.x() + main.width() + gap, top};
    } else if (roomBesideMain >= minWidth) {
        placed.main.setX(screen.left());
        placed.beside = {screen.left() + main.width() + gap, top};
        placed.besideWidth = roomBesideMain;
    } else {
        // The side window is pushed inside the right edge, yet never left of the screen's left
        // edge.
        placed.beside = {std::max(screen.left(), screen.right() + 1 - beside.width()), top};
    }
    return placed;
}

}  // namespace kor
