#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/WorkerPriority.h"

namespace kor {

// The round-robin priority and nice level workers ask for: modest, well inside what desktops
// grant (RealtimeKit allows up to 20 and -15 by default), and above every normal thread.
inline constexpr int WORKER_ROUND_ROBIN_PRIORITY = 10;
inline constexpr int WORKER_NICE_LEVEL = -10;

// What the desktop's RealtimeKit service allows (its properties).
struct RealtimeKitLimits {
    int maxRealtimePriority = 0;
    int minNiceLevel = 0;
    std::int64_t rtTimeUSecMax = 0;
};

// The system calls the raise is made of, each about the calling thread; tests replace them.
// Results that can fail are 0 or an errno value.
struct PrioritySystemCalls {
    // Soft RLIMIT_RTPRIO and RLIMIT_NICE; RLIM_INFINITY as UINT64_MAX.
    std::function<std::uint64_t()> realtimePriorityLimit;
    std::function<std::uint64_t()> niceLimit;
    // Lowers RLIMIT_RTTIME (soft and hard) to at most usec, as RealtimeKit demands of its
    // clients; false when that failed.
    std::function<bool(std::uint64_t usec)> capRealtimeTime;
    std::function<std::int64_t()> threadId;
    // SCHED_RR at priority, reset on fork so that started programs run normally.
    std::function<int(int priority)> setRoundRobin;
    std::function<int()> niceLevel;
    std::function<int(int level)> setNiceLevel;
    // RealtimeKit on the system bus, each a call with a short timeout: its limits (null when
    // the bus or the service cannot be reached) and the two requests for a thread id.
    std::function<std::optional<RealtimeKitLimits>()> realtimeKitLimits;
    std::function<int(std::int64_t thread, int priority)> realtimeKitMakeRealtime;
    std::function<int(std::int64_t thread, int level)> realtimeKitMakeHighPriority;
    // Runs work on a short-lived thread of its own and waits for it to end.
    std::function<void(const std::function<void()>& work)> onThrowawayThread;
};

// The calls of this system. RealtimeKit is reachable only in builds with libsystemd.
PrioritySystemCalls linuxPrioritySystemCalls();

// Raises a worker thread on Linux, taking the first road that works:
//  1. SCHED_RR set directly, when RLIMIT_RTPRIO allows it (capped by the limit), or when the
//     process may ignore the limit;
//  2. SCHED_RR from RealtimeKit (after capping RLIMIT_RTTIME as it demands);
//  3. a lower nice level set directly within RLIMIT_NICE (or ignoring it where allowed), else
//     one from RealtimeKit;
//  4. unchanged.
// expectedRaise() tries the direct roads on a throwaway thread and only reads RealtimeKit's
// limits, so it changes nothing that outlives it.
class LinuxWorkerPriority final : public WorkerPriority {
  public:
    explicit LinuxWorkerPriority(PrioritySystemCalls calls = linuxPrioritySystemCalls());

    WorkerRaise raiseCurrentThread() override;
    WorkerRaise expectedRaise() override;

  private:
    WorkerRaise decide(bool probing);

    PrioritySystemCalls calls_;
};

}  // namespace kor
