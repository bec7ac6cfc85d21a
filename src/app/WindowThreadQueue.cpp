/*
 * Each post runs, under the mutex, as a queued call on receiver_; close() refuses later posts.
 */
#include "app/WindowThreadQueue.h"

namespace kor {

void WindowThreadQueue::post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    QMetaObject::invokeMethod(&receiver_, std::move(call), Qt::QueuedConnection);
}

void WindowThreadQueue::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

}  // namespace kor
