#include "platform/linux/LinuxLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

extern char** environ;

namespace kor {

namespace {

const std::vector<std::string> CALCULATORS = {"gnome-calculator", "kcalc", "galculator",
                                              "mate-calc", "xcalc"};
const std::vector<std::string> TERMINALS = {"x-terminal-emulator", "gnome-terminal", "konsole",
                                            "xfce4-terminal", "xterm"};

}  // namespace

std::string LinuxLauncher::findOnPath(const std::vector<std::string>& candidates) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    for (const std::string& name : candidates) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view dir = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
            if (dir.empty()) continue;
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return name;
        }
    }
    return {};
}

bool LinuxLauncher::spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that a terminal's signals to us do not reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    // Reap the child when it ends so that it does not linger as a zombie.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

void LinuxLauncher::launchCalculator() {
    spawnDetached({findOnPath(CALCULATORS)});
}

void LinuxLauncher::launchCommandPrompt() {
    spawnDetached({findOnPath(TERMINALS)});
}

void LinuxLauncher::openUrl(const std::string& url) {
    spawnDetached({"xdg-open", url});
}

}  // namespace kor
