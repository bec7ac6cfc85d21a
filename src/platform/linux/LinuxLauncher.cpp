/*
 * Starts helper programs (a calculator, a terminal, a URL opener) as detached children and reaps
 * them on a background thread so that none stays a zombie. spawnDetached records each pid under
 * mutex_ and signals an eventfd. The reaper, started by the constructor, adopts new pids, opens a
 * pidfd for each where the kernel allows it, collects ended children with waitpid, and sleeps in
 * poll on the eventfd and the pidfds. If any child lacks a pidfd, or the eventfd could not be
 * made, it polls every 100 ms instead. waitForChildren blocks until children_ is empty, and the
 * destructor stops, wakes and joins the thread before closing the eventfd.
 */
#include "platform/linux/LinuxLauncher.h"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

// Passed to posix_spawnp so each child gets this process's environment.
extern char** environ;

namespace kor {

namespace {

// Tried in this order, and the first one found on PATH is used.
const std::vector<std::string> CALCULATORS = {"gnome-calculator", "kcalc", "galculator",
                                              "mate-calc", "xcalc"};
const std::vector<std::string> TERMINALS = {"x-terminal-emulator", "gnome-terminal", "konsole",
                                            "xfce4-terminal", "xterm"};

// Without pidfds (kernels before 5.3) the reaper looks at its children this often.
constexpr int FALLBACK_POLL_MS = 100;

// Gives -1 where the headers lack the call or the kernel refuses it. That child is then watched by
// timed polling.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

LinuxLauncher::LinuxLauncher() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Started in the body, after every member including wakeFd_ is initialised, since the thread
    // uses them at once.
    reaper_ = std::jthread([this](std::stop_token stop) { reap(stop); });
}

LinuxLauncher::~LinuxLauncher() {
    reaper_.request_stop();
    // Without this wake a poll with no timeout would never return, and join would hang.
    wake();
    if (reaper_.joinable()) reaper_.join();
    // Closed only after join, so the thread never polls a closed descriptor.
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void LinuxLauncher::wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    // Any pending count already wakes the poll, so a failed write is ignored.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Returns the bare name, not the full path, because posix_spawnp searches PATH again. Candidate
// order outranks PATH order, and empty PATH entries are skipped. An empty result makes
// spawnDetached refuse the launch.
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
    // Group 0 makes the child's own pid its process group id.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    // On failure rc holds the error number, and no pid is recorded.
    if (rc != 0) return false;
    {
        std::lock_guard lock(mutex_);
        children_.push_back(pid);
    }
    // Wakes the reaper so the new pid is adopted without waiting for a timeout.
    wake();
    return true;
}

std::size_t LinuxLauncher::runningChildren() const {
    std::lock_guard lock(mutex_);
    return children_.size();
}

void LinuxLauncher::waitForChildren() {
    std::unique_lock lock(mutex_);
    // Returns at once when no child is recorded.
    reaped_.wait(lock, [this] { return children_.empty(); });
}

void LinuxLauncher::reap(std::stop_token stop) {
    struct Watched {
        pid_t pid;
        int fd;  // pidfd, or -1
    };
    std::vector<Watched> watched;
    const auto closeAll = [&watched] {
        for (const Watched& w : watched) {
            if (w.fd >= 0) ::close(w.fd);
        }
    };
    while (!stop.stop_requested()) {
        // Take up the children started since the last round.
        {
            std::lock_guard lock(mutex_);
            for (const pid_t pid : children_) {
                const bool known = std::any_of(watched.begin(), watched.end(),
                                               [pid](const Watched& w) { return w.pid == pid; });
                if (!known) watched.push_back({pid, openPidFd(pid)});
            }
        }
        // Reap every child that has ended.
        std::vector<pid_t> ended;
        for (auto it = watched.begin(); it != watched.end();) {
            const pid_t r = ::waitpid(it->pid, nullptr, WNOHANG);
            // WNOHANG returns 0 while the child runs. ECHILD means it is no longer a child of this
            // process, so it is dropped like an ended one, while other errors keep it watched.
            if (r == it->pid || (r < 0 && errno == ECHILD)) {
                ended.push_back(it->pid);
                if (it->fd >= 0) ::close(it->fd);
                it = watched.erase(it);
            } else {
                ++it;
            }
        }
        if (!ended.empty()) {
            std::lock_guard lock(mutex_);
            std::erase_if(children_, [&ended](pid_t pid) {
                return std::find(ended.begin(), ended.end(), pid) != ended.end();
            });
            // Notified after the erase and under the lock, so waiters see the updated list.
            reaped_.notify_all();
        }
        // Sleep until a child ends, a new one starts or stop is requested.
        std::vector<pollfd> fds;
        // The eventfd always takes slot 0, which the read below depends on. A -1 entry is ignored
        // by poll, and allWatchable then forces the timed wait.
        fds.push_back({wakeFd_, POLLIN, 0});
        bool allWatchable = wakeFd_ >= 0;
        for (const Watched& w : watched) {
            if (w.fd >= 0) {
                fds.push_back({w.fd, POLLIN, 0});
            } else {
                allWatchable = false;
            }
        }
        // Checked again so a stop requested during this round does not cost another wait.
        if (stop.stop_requested()) break;
        const int timeout = allWatchable ? -1 : FALLBACK_POLL_MS;
        if (::poll(fds.data(), fds.size(), timeout) > 0 && (fds[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            // Reading resets the eventfd counter, or every later poll would return at once. A
            // ready pidfd only ends the poll, and the next round's waitpid collects that child.
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
    }
    // Closes pidfds of children still running at stop, and those children are not reaped.
    closeAll();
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
