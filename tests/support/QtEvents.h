#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <thread>

namespace kor::test {

// Runs the window's events until `done` holds (work posted from other threads), at most a
// bounded number of rounds.
inline bool processUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 100000 && !done(); ++round) {
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    return done();
}

// A left-button press, release or a move without buttons, sent straight to the widget at `at`
// (its own pixels).
inline void sendMouse(QWidget* to, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

}  // namespace kor::test
