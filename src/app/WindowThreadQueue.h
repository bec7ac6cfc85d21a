#pragma once

#include <QObject>
#include <functional>
#include <mutex>

namespace kor {

// Calls from any thread, run later on the window's thread in the order posted (the device
// notifications of the bus's thread, repaints asked by the workers). After close() nothing more
// is run.
class WindowThreadQueue {
  public:
    WindowThreadQueue() = default;
    ~WindowThreadQueue() { close(); }
    WindowThreadQueue(const WindowThreadQueue&) = delete;
    WindowThreadQueue& operator=(const WindowThreadQueue&) = delete;

    void post(std::function<void()> call);
    void close();

  private:
    std::mutex mutex_;
    bool open_ = true;
    QObject receiver_;  // lives on the window's thread; its queued calls die with it
};

}  // namespace kor
