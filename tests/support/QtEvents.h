#pragma once

#include <QCoreApplication>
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

}  // namespace kor::test
