#pragma once

#include <string>

namespace kor {

// How far a worker thread was (or would be) raised above normal scheduling.
enum class RaiseKind {
    Unchanged,   // normal scheduling
    Nice,        // a lower nice level: more of the processor under load
    RoundRobin,  // real-time round-robin: runs as soon as it wakes
};

// Who granted the raise: the process's own limits and rights, or the desktop's RealtimeKit.
enum class RaiseRoute { OwnLimits, RealtimeKit };

struct WorkerRaise {
    RaiseKind kind = RaiseKind::Unchanged;
    int level = 0;  // the round-robin priority, or the nice level
    RaiseRoute route = RaiseRoute::OwnLimits;
    bool supported = true;  // false: this system has no way to raise a thread

    bool operator==(const WorkerRaise&) const = default;
};

// One line for people: "real-time round-robin 10 (RealtimeKit)", "nice -10",
// "unchanged (no permission)".
std::string describe(const WorkerRaise& raise);

// Raises the program's worker threads (the input reader and playback) as far as the user's
// session allows, so that a busy machine delays a press or a macro report as little as
// possible. Neither call throws or blocks for long; a refusal leaves the thread as it was.
class WorkerPriority {
  public:
    virtual ~WorkerPriority() = default;
    // Raises the calling thread; called first thing on each worker thread.
    virtual WorkerRaise raiseCurrentThread() = 0;
    // The raise a worker would get, without changing any thread or limit of the program.
    virtual WorkerRaise expectedRaise() = 0;
};

// For systems without a way to raise a thread, and for tests: everything stays as it is.
class UnchangedWorkerPriority final : public WorkerPriority {
  public:
    WorkerRaise raiseCurrentThread() override { return unchanged(); }
    WorkerRaise expectedRaise() override { return unchanged(); }

  private:
    static WorkerRaise unchanged() {
        WorkerRaise r;
        r.supported = false;
        return r;
    }
};

}  // namespace kor
