#include "platform/linux/LinuxWorkerPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>

#include "platform/linux/RealtimeKit.h"

namespace kor {

namespace {

// The lowest nice level the kernel lets a process take without privilege: 20 - RLIMIT_NICE.
constexpr int MOST_FAVOURABLE_NICE = -20;
constexpr int LEAST_FAVOURABLE_NICE = 19;

std::uint64_t softLimit(int resource) {
    rlimit r{};
    if (::getrlimit(resource, &r) != 0) return 0;
    if (r.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::uint64_t>::max();
    return r.rlim_cur;
}

int errnoOf(int rc) {
    return rc == 0 ? 0 : (errno != 0 ? errno : EPERM);
}

bool capRealtimeTime(std::uint64_t usec) {
    rlimit r{};
    if (::getrlimit(RLIMIT_RTTIME, &r) != 0) return false;
    const auto cap = static_cast<rlim_t>(usec);
    if (r.rlim_max != RLIM_INFINITY && r.rlim_max <= cap) return true;
    r.rlim_max = cap;
    if (r.rlim_cur == RLIM_INFINITY || r.rlim_cur > cap) r.rlim_cur = cap;
    return ::setrlimit(RLIMIT_RTTIME, &r) == 0;
}

int setRoundRobin(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    errno = 0;
    return errnoOf(::sched_setscheduler(::gettid(), SCHED_RR | SCHED_RESET_ON_FORK, &param));
}

int niceLevel() {
    errno = 0;
    const int level = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return errno == 0 ? level : 0;
}

int setNiceLevel(int level) {
    // Reset on fork first, so that programs started from the thread run at the normal level.
    sched_param param{};
    errno = 0;
    if (::sched_setscheduler(::gettid(), SCHED_OTHER | SCHED_RESET_ON_FORK, &param) != 0) {
        return errnoOf(-1);
    }
    errno = 0;
    return errnoOf(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), level));
}

void onThrowawayThread(const std::function<void()>& work) {
    std::thread(work).join();
}

// The lowest nice level RLIMIT_NICE allows, or nullopt when it allows no raise at all.
std::optional<int> niceFloor(std::uint64_t limit) {
    if (limit >= static_cast<std::uint64_t>(20 - MOST_FAVOURABLE_NICE)) return MOST_FAVOURABLE_NICE;
    const int floor = 20 - static_cast<int>(limit);
    if (floor > LEAST_FAVOURABLE_NICE) return std::nullopt;
    return floor;
}

WorkerRaise raised(RaiseKind kind, int level, RaiseRoute route) {
    WorkerRaise r;
    r.kind = kind;
    r.level = level;
    r.route = route;
    return r;
}

}  // namespace

PrioritySystemCalls linuxPrioritySystemCalls() {
    PrioritySystemCalls c;
    c.realtimePriorityLimit = [] { return softLimit(RLIMIT_RTPRIO); };
    c.niceLimit = [] { return softLimit(RLIMIT_NICE); };
    c.capRealtimeTime = capRealtimeTime;
    c.threadId = [] { return static_cast<std::int64_t>(::gettid()); };
    c.setRoundRobin = setRoundRobin;
    c.niceLevel = niceLevel;
    c.setNiceLevel = setNiceLevel;
    c.realtimeKitLimits = realtimeKitLimits;
    c.realtimeKitMakeRealtime = realtimeKitMakeThreadRealtime;
    c.realtimeKitMakeHighPriority = realtimeKitMakeThreadHighPriority;
    c.onThrowawayThread = onThrowawayThread;
    return c;
}

LinuxWorkerPriority::LinuxWorkerPriority(PrioritySystemCalls calls) : calls_(std::move(calls)) {}

WorkerRaise LinuxWorkerPriority::raiseCurrentThread() {
    try {
        return decide(false);
    } catch (...) {
        return {};
    }
}

WorkerRaise LinuxWorkerPriority::expectedRaise() {
    try {
        WorkerRaise result;
        calls_.onThrowawayThread([&] { result = decide(true); });
        return result;
    } catch (...) {
        return {};
    }
}

WorkerRaise LinuxWorkerPriority::decide(bool probing) {
    // 1. Round-robin set directly: within RLIMIT_RTPRIO, or at our own level when the limit is
    //    0 (only a process with the right to ignore it succeeds).
    const std::uint64_t rtLimit = calls_.realtimePriorityLimit();
    const int ownPriority =
        rtLimit >= 1 ? static_cast<int>(std::min<std::uint64_t>(
                           rtLimit, static_cast<std::uint64_t>(WORKER_ROUND_ROBIN_PRIORITY)))
                     : WORKER_ROUND_ROBIN_PRIORITY;
    if (calls_.setRoundRobin(ownPriority) == 0) {
        return raised(RaiseKind::RoundRobin, ownPriority, RaiseRoute::OwnLimits);
    }

    // 2. Round-robin from RealtimeKit. Its answer is known only by asking, which a probe must
    //    not do: then reachable with a non-zero priority counts as granted.
    const std::optional<RealtimeKitLimits> kit = calls_.realtimeKitLimits();
    if (kit && kit->maxRealtimePriority >= 1 && kit->rtTimeUSecMax > 0) {
        const int priority = std::min(WORKER_ROUND_ROBIN_PRIORITY, kit->maxRealtimePriority);
        if (probing) return raised(RaiseKind::RoundRobin, priority, RaiseRoute::RealtimeKit);
        if (calls_.capRealtimeTime(static_cast<std::uint64_t>(kit->rtTimeUSecMax)) &&
            calls_.realtimeKitMakeRealtime(calls_.threadId(), priority) == 0) {
            return raised(RaiseKind::RoundRobin, priority, RaiseRoute::RealtimeKit);
        }
    }

    // 3. A lower nice level: directly within RLIMIT_NICE (or at our own level when it allows
    //    nothing), else from RealtimeKit. A thread already at our level or lower keeps its own.
    const int current = calls_.niceLevel();
    if (current <= WORKER_NICE_LEVEL)
        return raised(RaiseKind::Nice, current, RaiseRoute::OwnLimits);
    const std::optional<int> floor = niceFloor(calls_.niceLimit());
    const int ownLevel =
        floor && *floor < current ? std::max(WORKER_NICE_LEVEL, *floor) : WORKER_NICE_LEVEL;
    if (calls_.setNiceLevel(ownLevel) == 0) {
        return raised(RaiseKind::Nice, ownLevel, RaiseRoute::OwnLimits);
    }
    if (kit && kit->minNiceLevel < current) {
        const int level = std::max(WORKER_NICE_LEVEL, kit->minNiceLevel);
        if (probing || calls_.realtimeKitMakeHighPriority(calls_.threadId(), level) == 0) {
            return raised(RaiseKind::Nice, level, RaiseRoute::RealtimeKit);
        }
    }

    // 4. Unchanged.
    return {};
}

}  // namespace kor
