#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "demo/LogFollower.h"
#include "platform/Clock.h"
#include "platform/emulated/EmulatedHidBus.h"
#include "platform/emulated/VirtualQ5.h"

class QLabel;

namespace kor {

// A push button held down from the mouse press to the mouse release, wherever the pointer
// goes in between: a mouse button under the user's finger.
class HoldButton : public QPushButton {
  public:
    HoldButton(const QString& text, std::function<void(bool down)> onHold, QWidget* parent);
    bool held() const { return held_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void setHeld(bool down);
    std::function<void(bool)> onHold_;
    bool held_ = false;
};

// The demo's "Virtual mouse" window: the seven buttons of the virtual Q5 to press and hold,
// plugging and unplugging it, and a live log of what the mouse sends to the host (keys with
// their names, buttons, consumer keys, vendor reports) and of the feature reports it received,
// with times since the window opened. The logs are read on this window's thread.
class VirtualMouseWindow : public QWidget {
  public:
    // The logs are read while the window is shown: often while the mouse is busy, less often
    // once it has been quiet for a while (each look copies the mouse's logs).
    static constexpr int POLL_INTERVAL_MS = 100;
    static constexpr int QUIET_POLL_INTERVAL_MS = 500;
    static constexpr int QUIET_POLLS = 10;  // looks without news before slowing down
    static constexpr int LOG_LINE_LIMIT = 5000;

    // Times in the log count from `origin` (a time of `clock`); without one, from the window's
    // opening.
    VirtualMouseWindow(EmulatedHidBus& bus, Clock& clock, QWidget* parent = nullptr,
                       std::optional<Duration> origin = std::nullopt);

    // Appends what the mouse sent and received since the last look; true when there was
    // something.
    bool poll();
    // One look of the timer: poll() and the pace of the next look.
    void pollTick();
    int pollInterval() const { return timer_.interval(); }
    // Adds a line for a program the driver started (the demo's launcher calls it from any
    // thread), e.g. "calculator".
    void noteLaunch(const QString& what);

    QString logText() const;
    HoldButton* buttonWidget(int button) const;
    QPushButton* plugWidget() const { return plug_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void togglePlug();
    void updatePlugState();
    void appendLine(const QString& line);
    QString stamp(Duration time) const;

    struct SameFeature {
        bool operator()(const FeatureLogEntry& a, const FeatureLogEntry& b) const {
            return a.time == b.time && a.bytes == b.bytes && a.applied == b.applied;
        }
    };

    EmulatedHidBus& bus_;
    VirtualQ5& q5_;
    Clock& clock_;
    Duration start_;
    bool plugged_ = true;
    std::array<HoldButton*, q5::BUTTON_COUNT> buttons_{};
    QPushButton* plug_ = nullptr;
    QLabel* state_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QTimer timer_;
    int quietPolls_ = 0;
    LogFollower<HostEvent> hostFollower_;
    LogFollower<FeatureLogEntry, SameFeature> featureFollower_;
};

}  // namespace kor
