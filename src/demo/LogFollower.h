#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kor {

// Follows a log that grows at its end and may be cleared or lose its oldest entries: tells
// which entries of each new copy of the log were not seen before. An entry is recognised by
// its content (`Same`), so a log that dropped entries at its front is followed correctly.
template <class Entry, class Same = std::equal_to<Entry>>
class LogFollower {
  public:
    explicit LogFollower(Same same = Same{}) : same_(std::move(same)) {}

    // The index of the first entry of `log` not seen before (log.size() when none is new).
    // Everything in `log` counts as seen afterwards.
    std::size_t newFrom(const std::vector<Entry>& log) {
        std::size_t start = 0;
        if (last_ && seen_ > 0) {
            if (seen_ <= log.size() && same_(log[seen_ - 1], *last_)) {
                start = seen_;
            } else {
                // Cleared, or entries dropped at the front: find the last entry seen.
                for (std::size_t i = std::min(seen_, log.size()); i-- > 0;) {
                    if (same_(log[i], *last_)) {
                        start = i + 1;
                        break;
                    }
                }
            }
        }
        seen_ = log.size();
        if (log.empty()) {
            last_.reset();
        } else {
            last_ = log.back();
        }
        return start;
    }

  private:
    Same same_;
    std::size_t seen_ = 0;
    std::optional<Entry> last_;
};

}  // namespace kor
