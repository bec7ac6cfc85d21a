#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kor {

struct CommandResult {
    int status = 0;      // the exit status
    std::string output;  // what it wrote on its standard output
};

// Runs a desktop tool and collects what it prints. The arguments go to the program as they
// are, never through a shell, so no value needs quoting.
class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    // Nothing when the program could not start, was killed, or did not end within the time.
    virtual std::optional<CommandResult> run(const std::vector<std::string>& argv) = 0;
    // Whether the program is on the PATH.
    virtual bool available(const std::string& program) = 0;
};

// The real one: posix_spawn with the standard output in a pipe, the standard error and input
// on /dev/null, and a time limit after which the child is killed, so that a hanging tool never
// holds the program up for long.
class ProcessRunner final : public CommandRunner {
  public:
    explicit ProcessRunner(std::chrono::milliseconds limit = std::chrono::milliseconds(2000))
        : limit_(limit) {}
    std::optional<CommandResult> run(const std::vector<std::string>& argv) override;
    bool available(const std::string& program) override;

  private:
    std::chrono::milliseconds limit_;
};

}  // namespace kor
