/*
 * Fills a UserEnvironment for this process: XDG_DATA_HOME when it is set, and HOME when it is set
 * and non-empty. Without HOME it uses the home folder from the password entry of the real user id.
 */
#include "platform/linux/UserEnvironment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kor {

UserEnvironment userEnvironmentOfProcess() {
    UserEnvironment env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        env.home = home;
        return env;
    }
    // Holds the entry's strings; when getpwuid_r fails or finds no entry, home stays empty.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        env.home = found->pw_dir;
    }
    return env;
}

}  // namespace kor
