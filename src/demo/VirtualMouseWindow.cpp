/*
 * Drives the "Virtual mouse" window: hold buttons press and release the virtual mouse's buttons, a
 * plug button plugs or unplugs it on the bus, and a text log shows what it exchanged with the
 * host. Each look (poll) copies the mouse's host and feature logs, asks the two followers where
 * the unseen entries start, and appends them merged in time order with times counted from start_.
 * A timer repeats the look while the window is shown and slows down after a run of empty looks.
 * Launch notes from other threads reach the log through the window's event queue.
 */
#include "demo/VirtualMouseWindow.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <string>
#include <utility>

#include "macro/KeyNames.h"

namespace kor {

namespace {

// The buttons as the skin names them, by index.
constexpr std::array<const char*, q5::BUTTON_COUNT> BUTTON_NAMES = {
    "Left", "Middle", "Right", "Forward", "Back", "Button 6", "Button 7"};

// Bytes as two-digit upper-case hex separated by spaces: {0x07, 0x10} gives "07 10", and an empty
// vector gives an empty string. text holds the two digits and the terminator.
std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char text[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

}  // namespace

HoldButton::HoldButton(const QString& text, std::function<void(bool)> onHold, QWidget* parent)
    : QPushButton(text, parent), onHold_(std::move(onHold)) {
    setFocusPolicy(Qt::NoFocus);
}

void HoldButton::setHeld(bool down) {
    // The early return makes onHold_ run once per change, so a repeated press or a release of a
    // button not held reports nothing.
    if (held_ == down) return;
    held_ = down;
    setDown(down);
    if (onHold_) onHold_(down);
}

void HoldButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button holds. The base handler is not called, so QPushButton's own press
    // handling does not run, and setDown alone draws the button pressed.
    if (event->button() == Qt::LeftButton) setHeld(true);
}

void HoldButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setHeld(false);
}

void HoldButton::mouseMoveEvent(QMouseEvent*) {
    // Leaving the button while holding it keeps it held.
}

void HoldButton::hideEvent(QHideEvent* event) {
    // A hidden button can no longer get its release, so hiding releases it and the callback
    // reports that release.
    setHeld(false);
    QPushButton::hideEvent(event);
}

VirtualMouseWindow::VirtualMouseWindow(EmulatedHidBus& bus, Clock& clock, QWidget* parent,
                                       std::optional<Duration> origin)
    : QWidget(parent),
      bus_(bus),
      q5_(bus.q5()),
      clock_(clock),
      start_(origin.value_or(clock.now())) {
    setWindowTitle(QStringLiteral("Virtual mouse"));
    // The window starts in the mouse's current state, so the first toggle unplugs a powered mouse.
    plugged_ = q5_.powered();

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        // Numbered from 1, as the main page's picture of the mouse numbers them.
        const QString text =
            QStringLiteral("%1  %2").arg(i + 1).arg(QString::fromLatin1(BUTTON_NAMES[i]));
        // Each callback presses or releases button i and polls at once, so the reports it caused
        // appear without waiting for the timer.
        buttons_[i] = new HoldButton(
            text,
            [this, i](bool down) {
                if (down) {
                    q5_.press(i);
                } else {
                    q5_.release(i);
                }
                poll();
            },
            this);
        buttons_[i]->setToolTip(QStringLiteral("Hold to keep the button pressed"));
        // Four per row: the seven named buttons fill row 0, columns 0-3, and row 1, columns 0-2.
        grid->addWidget(buttons_[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
    }
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    plug_ = new QPushButton(this);
    connect(plug_, &QPushButton::clicked, this, [this] { togglePlug(); });
    state_ = new QLabel(this);
    auto* clear = new QPushButton(QStringLiteral("Clear log"), this);
    // Clears only the text shown. The followers keep what they saw, so cleared entries are not
    // shown again.
    connect(clear, &QPushButton::clicked, this, [this] { log_->clear(); });
    row->addWidget(plug_);
    row->addWidget(state_, 1);
    row->addWidget(clear);
    layout->addLayout(row);
    layout->addWidget(
        new QLabel(QStringLiteral("Log, t= milliseconds since the demo started"), this));

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    // Beyond LOG_LINE_LIMIT lines, the oldest lines are dropped.
    log_->setMaximumBlockCount(LOG_LINE_LIMIT);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log_->setPlaceholderText(
        QStringLiteral("What the mouse sends to the host and the reports it receives"));
    layout->addWidget(log_, 1);

    timer_.setInterval(POLL_INTERVAL_MS);
    connect(&timer_, &QTimer::timeout, this, [this] { pollTick(); });
    updatePlugState();
    resize(560, 420);
}

QString VirtualMouseWindow::stamp(Duration time) const {
    return QString::fromStdString(formatTimestamp(time - start_));
}

void VirtualMouseWindow::pollTick() {
    // Any news restores the fast pace. After QUIET_POLLS (10) empty looks in a row the interval
    // becomes 500 ms, that is, after about one second of quiet at 100 ms.
    if (poll()) {
        quietPolls_ = 0;
        timer_.setInterval(POLL_INTERVAL_MS);
    } else if (++quietPolls_ >= QUIET_POLLS) {
        timer_.setInterval(QUIET_POLL_INTERVAL_MS);
    }
}

bool VirtualMouseWindow::poll() {
    const std::vector<HostEvent> host = q5_.hostLog();
    const std::vector<FeatureLogEntry> features = q5_.featureLog();
    // Each follower gives the index of the first unseen entry in its copy. news is decided before
    // the merge moves h and f.
    std::size_t h = hostFollower_.newFrom(host);
    std::size_t f = featureFollower_.newFrom(features);
    const bool news = h < host.size() || f < features.size();
    // Both logs in time order; a report comes before what it made the mouse send.
    while (h < host.size() || f < features.size()) {
        // On equal times the feature entry goes first: with a feature entry and a host entry both
        // at t=10, the feature line prints first.
        const bool featureNext =
            f < features.size() && (h >= host.size() || features[f].time <= host[h].time);
        if (featureNext) {
            const FeatureLogEntry& e = features[f++];
            std::string line = formatTimestamp(e.time - start_) + " feature " + hexBytes(e.bytes);
            if (!e.applied) line += " (ignored)";
            appendLine(QString::fromStdString(line));
        } else {
            // Copied because host is const and the time must be made relative to start_.
            HostEvent e = host[h++];
            e.time -= start_;
            std::string name;
            // Names are looked up only for key events whose code fits in a byte.
            if ((e.kind == HostEventKind::KeyDown || e.kind == HostEventKind::KeyUp) &&
                e.code <= 0xFF) {
                name = KeyNameOf(static_cast<std::uint8_t>(e.code));
            }
            appendLine(QString::fromStdString(formatHostEvent(e, name)));
        }
    }
    return news;
}

void VirtualMouseWindow::noteLaunch(const QString& what) {
    // The stamp is taken on the calling thread. appendLine is queued so that the text widget is
    // touched on the window's thread.
    const QString line = stamp(clock_.now()) + QStringLiteral(" launch ") + what;
    QMetaObject::invokeMethod(
        this, [this, line] { appendLine(line); }, Qt::QueuedConnection);
}

void VirtualMouseWindow::appendLine(const QString& line) {
    log_->appendPlainText(line);
}

QString VirtualMouseWindow::logText() const {
    return log_->toPlainText();
}

HoldButton* VirtualMouseWindow::buttonWidget(int button) const {
    // Null for an index outside the buttons array.
    if (button < 0 || button >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(button)];
}

void VirtualMouseWindow::togglePlug() {
    // What the mouse sent up to now belongs before the plug line.
    poll();
    if (plugged_) {
        bus_.unplug(bus_.q5Device());
    } else {
        bus_.plug(bus_.q5Device());
    }
    // Flipped after the bus call, so plugged_ names the state just set.
    plugged_ = !plugged_;
    appendLine(stamp(clock_.now()) + (plugged_ ? QStringLiteral(" mouse plugged in")
                                               : QStringLiteral(" mouse unplugged")));
    updatePlugState();
    // Shows what plugging or unplugging made the mouse send, after the plug line.
    poll();
}

void VirtualMouseWindow::updatePlugState() {
    plug_->setText(plugged_ ? QStringLiteral("Unplug") : QStringLiteral("Plug in"));
    state_->setText(plugged_ ? QStringLiteral("The mouse is plugged in")
                             : QStringLiteral("The mouse is unplugged"));
    // While unplugged, the hold buttons are disabled.
    for (HoldButton* b : buttons_) b->setEnabled(plugged_);
}

void VirtualMouseWindow::showEvent(QShowEvent* event) {
    // Polls before starting the timer, so what happened while the window was hidden shows at once;
    // the followers resume after the last entry seen.
    poll();
    timer_.start();
    QWidget::showEvent(event);
}

void VirtualMouseWindow::hideEvent(QHideEvent* event) {
    // While the window is hidden, the logs are not read.
    timer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace kor
