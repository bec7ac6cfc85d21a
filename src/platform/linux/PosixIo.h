#pragma once

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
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

// The name of a temporary file written beside `target` before it takes target's name: in the
// same folder (so a rename or link can move it there), hidden, told apart by the process id and
// `counter`, and within NAME_MAX however long target's own name is.
inline std::filesystem::path temporaryBeside(const std::filesystem::path& target,
                                             unsigned counter) {
    std::string name = ".";
    name.append(target.filename().string().substr(0, 200))
        .append(".tmp")
        .append(std::to_string(::getpid()))
        .append("_")
        .append(std::to_string(counter));
    std::filesystem::path tmp = target;
    tmp.replace_filename(name);
    return tmp;
}

}  // namespace kor::posix
