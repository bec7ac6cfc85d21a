#pragma once

#include <atomic>

namespace kor {

// A value read and written by more than one thread: every access is one atomic load or
// store, so a record of these can still be copied and assigned like plain data.
// Ordering is relaxed; code that publishes one value before another uses std::atomic directly.
template <class T>
class SharedValue {
public:
    constexpr SharedValue(T v = T{}) noexcept : value_(v) {}
    SharedValue(const SharedValue& o) noexcept : value_(o.load()) {}
    SharedValue& operator=(const SharedValue& o) noexcept {
        store(o.load());
        return *this;
    }
    SharedValue& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};

}  // namespace kor
