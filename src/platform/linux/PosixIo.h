#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kor::posix {

// Writes all of data to fd, going on after interrupted and partial writes; false on an error.
inline bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace kor::posix
