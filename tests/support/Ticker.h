#pragma once

#include <chrono>
#include <stop_token>
#include <thread>

#include "platform/Clock.h"

namespace kor::test {

// Advances a manual virtual clock while it lives, so that threads sleeping on it (the
// start-up's pause, the workers, the LED preview) run to their end without real waiting.
class Ticker {
  public:
    explicit Ticker(VirtualClock& clock)
        : thread_([&clock](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  clock.advance(std::chrono::milliseconds(1));
                  std::this_thread::yield();
              }
          }) {}

  private:
    std::jthread thread_;
};

}  // namespace kor::test
