/*
 * Runs an external program with posix_spawnp, sends its standard output through a pipe and waits
 * for it within a time limit counted from the start of the run. The read loop and the reaping loop
 * share one deadline: once the output ends, the time left is spent waiting for the child to exit.
 * Passing the deadline in either loop kills the child and gives no result. Once the kept output
 * reaches MAX_OUTPUT_BYTES, further chunks are still read but discarded.
 */
#include "platform/linux/CommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/LinuxLauncher.h"

// Passed as posix_spawnp's envp, so the child gets this process's environment unchanged.
extern char** environ;

namespace kor {

namespace {

// Output beyond this is not kept (the tools answer in a few lines).
constexpr std::size_t MAX_OUTPUT_BYTES = 1 << 20;

}  // namespace

bool ProcessRunner::available(const std::string& program) {
    // True when LinuxLauncher::findOnPath, given a one-element list, returns a non-empty result.
    return !LinuxLauncher::findOnPath({program}).empty();
}

std::optional<CommandResult> ProcessRunner::run(const std::vector<std::string>& argv) {
    // An empty argv or an empty program name fails at once, before any pipe or process exists.
    if (argv.empty() || argv[0].empty()) return std::nullopt;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The one exception is the copy of the write
    // end that the file action below duplicates onto stdout, since dup2 clears close-on-exec on
    // the copy.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks args[0] up on PATH. args points into argv's strings, which outlive the
    // call. A failure is reported in rc, not in errno.
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end is already closed, so reads see end of file once the child closes its
    // stdout. When the spawn fails, the read end is closed as well.
    if (rc != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }

    CommandResult result;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + limit_;
    char buffer[4096];
    for (;;) {
        // The time left is rounded down to whole milliseconds, so 0.7 ms left becomes 0 and counts
        // as a timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        // On EINTR the loop polls again with a freshly computed timeout. Any other poll error
        // stops reading without marking a timeout.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of output: the tool has closed it, usually by ending
        if (result.output.size() < MAX_OUTPUT_BYTES) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(pipeFds[0]);
    // A tool that closed its output may still be ending; it gets what is left of the time.
    int status = 0;
    // A timed-out child is killed first, so the blocking waitpid below returns promptly.
    if (timedOut) ::kill(pid, SIGKILL);
    for (;;) {
        // Without a timeout, the wait uses WNOHANG and retries every 1 ms until the deadline. At
        // the deadline the child is killed, and timedOut makes the next wait blocking.
        const pid_t ended = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return std::nullopt;
        if (ended == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                timedOut = true;
                ::kill(pid, SIGKILL);
            } else {
                ::usleep(1000);
            }
        }
    }
    // A kill, a signal or a timeout gives nothing. Only a normal exit gives a result, even with a
    // non-zero status.
    if (timedOut || !WIFEXITED(status)) return std::nullopt;
    result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace kor
