/*
 * Checks LinuxWorkerPriority, which raises a worker thread's scheduling through a table of
 * callbacks. A FakeSystem fills that table with lambdas that apply the kernel's and RealtimeKit's
 * rules to a few fields and log every call, so each case checks both the raise chosen and the
 * exact order of attempts. That order is round-robin under the thread's own limit, then
 * RealtimeKit's limits, a capped RLIMIT_RTTIME and a RealtimeKit real-time request, then a nice
 * level of its own, then one through RealtimeKit. Further tests check that probing happens only on
 * a throwaway thread, that exceptions from callbacks give the default result, and what the real
 * adapter does on this machine.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/WorkerPriority.h"
#include "platform/linux/LinuxWorkerPriority.h"

namespace kor {
namespace {

// The thread id every fake call reports, so the RealtimeKit log entries show it was passed
// through.
constexpr std::int64_t THREAD = 4242;
// An unlimited resource limit, given as the largest 64-bit value.
constexpr std::uint64_t UNLIMITED = std::numeric_limits<std::uint64_t>::max();

// A kernel and a RealtimeKit that follow the real rules, logging every call.
struct FakeSystem {
    // Resource limits as the kernel reports them. At 0, nothing beyond the defaults is allowed
    // without privilege.
    std::uint64_t rtprioLimit = 0;
    std::uint64_t niceLimit = 0;
    bool privileged = false;  // may ignore both limits
    int nice = 0;
    // Empty when RealtimeKit cannot be reached; otherwise it holds the limits the service
    // advertises.
    std::optional<RealtimeKitLimits> kit;
    bool kitGrantsRealtime = true;
    bool kitGrantsNice = true;
    bool rttimeCapFails = false;
    std::vector<std::string> log;

    PrioritySystemCalls calls() {
        PrioritySystemCalls c;
        c.realtimePriorityLimit = [this] { return rtprioLimit; };
        c.niceLimit = [this] { return niceLimit; };
        c.capRealtimeTime = [this](std::uint64_t usec) {
            log.push_back("cap rttime " + std::to_string(usec));
            return !rttimeCapFails;
        };
        c.threadId = [] { return THREAD; };
        // Fails with EPERM, as sched_setscheduler does, when an unprivileged thread asks for more
        // than its RLIMIT_RTPRIO. For example, a limit of 4 refuses 10 and allows 4.
        c.setRoundRobin = [this](int priority) {
            log.push_back("rr " + std::to_string(priority));
            return privileged || static_cast<std::uint64_t>(priority) <= rtprioLimit ? 0 : EPERM;
        };
        c.niceLevel = [this] { return nice; };
        c.setNiceLevel = [this](int level) {
            log.push_back("nice " + std::to_string(level));
            // A thread may always raise its nice value. Lowering it needs privilege or
            // RLIMIT_NICE, whose floor is 20 minus the limit, so a limit of 25 allows -5. Limits
            // of 40 or more allow every level and are tested first, so UNLIMITED never reaches the
            // int cast.
            const bool allowed = privileged || level >= nice ||
                                 (niceLimit >= 40 || level >= 20 - static_cast<int>(niceLimit));
            // Refused with EACCES, as setpriority refuses it; the new level is kept only on
            // success.
            if (!allowed) return EACCES;
            nice = level;
            return 0;
        };
        // Returns a copy of kit and logs that the limits were asked for.
        c.realtimeKitLimits = [this] {
            log.push_back("kit limits");
            return kit;
        };
        c.realtimeKitMakeRealtime = [this](std::int64_t thread, int priority) {
            log.push_back("kit rr " + std::to_string(thread) + " " + std::to_string(priority));
            return kitGrantsRealtime ? 0 : EPERM;
        };
        c.realtimeKitMakeHighPriority = [this](std::int64_t thread, int level) {
            log.push_back("kit nice " + std::to_string(thread) + " " + std::to_string(level));
            return kitGrantsNice ? 0 : EPERM;
        };
        // Runs the work inline but brackets it in the log, so a test sees which calls happened
        // inside the throwaway thread.
        c.onThrowawayThread = [this](const std::function<void()>& work) {
            log.push_back("throwaway");
            work();
            log.push_back("joined");
        };
        return c;
    }
};

// Builds a WorkerRaise field by field for the case tables.
WorkerRaise raise(RaiseKind kind, int level, RaiseRoute route) {
    WorkerRaise r;
    r.kind = kind;
    r.level = level;
    r.route = route;
    return r;
}

const RealtimeKitLimits DESKTOP_KIT{20, -15, 200000};
using Log = std::vector<std::string>;

TEST(LinuxWorkerPriority, TakesTheFirstRoadThatWorks) {
    struct Case {
        const char* name;
        std::function<void(FakeSystem&)> setup;
        WorkerRaise expected;
        Log log;
    };
    const auto rr = RaiseKind::RoundRobin;
    const auto nice = RaiseKind::Nice;
    const auto own = RaiseRoute::OwnLimits;
    const auto kit = RaiseRoute::RealtimeKit;
    // Every case starts with nothing allowed: both limits 0, unprivileged, nice 0 and no
    // RealtimeKit. The logs show that round-robin is always tried first at priority 10 and the own
    // nice level at -10, each capped only by a nonzero limit below it.
    const Case cases[] = {
        {"rtprio limit above our priority",
         [](FakeSystem& s) { s.rtprioLimit = 95; },
         raise(rr, 10, own),
         {"rr 10"}},
        {"rtprio limit below it caps it",
         [](FakeSystem& s) { s.rtprioLimit = 4; },
         raise(rr, 4, own),
         {"rr 4"}},
        {"privileged without a limit",
         [](FakeSystem& s) { s.privileged = true; },
         raise(rr, 10, own),
         {"rr 10"}},
        {"RealtimeKit grants real time",
         [](FakeSystem& s) { s.kit = DESKTOP_KIT; },
         raise(rr, 10, kit),
         {"rr 10", "kit limits", "cap rttime 200000", "kit rr 4242 10"}},
        {"RealtimeKit's maximum caps the priority",
         [](FakeSystem& s) {
             // A RealtimeKit maximum of 3 caps the request at 3, and the RLIMIT_RTTIME cap uses
             // this kit's 50000 rather than 200000.
             s.kit = RealtimeKitLimits{3, -15, 50000};
         },
         raise(rr, 3, kit),
         {"rr 10", "kit limits", "cap rttime 50000", "kit rr 4242 3"}},
        {"RealtimeKit refuses real time, grants a nice level",
         [](FakeSystem& s) {
             // A refused real-time request falls through to the own nice attempt and then to
             // RealtimeKit's nice level.
             s.kit = DESKTOP_KIT;
             s.kitGrantsRealtime = false;
         },
         raise(nice, -10, kit),
         {"rr 10", "kit limits", "cap rttime 200000", "kit rr 4242 10", "nice -10",
          "kit nice 4242 -10"}},
        {"RLIMIT_RTTIME cannot be capped",
         [](FakeSystem& s) {
             // When the cap fails, RealtimeKit is never asked for real time; after the logged cap
             // attempt the road goes straight to nice.
             s.kit = DESKTOP_KIT;
             s.rttimeCapFails = true;
         },
         raise(nice, -10, kit),
         {"rr 10", "kit limits", "cap rttime 200000", "nice -10", "kit nice 4242 -10"}},
        {"RealtimeKit hands out no real time and only nice -5",
         [](FakeSystem& s) {
             // A RealtimeKit maximum of 0 skips both the cap and the real-time request. The own
             // nice -10 then fails, and RealtimeKit is asked for -5, its minimum, rather than -10.
             s.kit = RealtimeKitLimits{0, -5, 200000};
         },
         raise(nice, -5, kit),
         {"rr 10", "kit limits", "nice -10", "kit nice 4242 -5"}},
        {"no RealtimeKit, RLIMIT_NICE allows -5",
         [](FakeSystem& s) { s.niceLimit = 25; },
         raise(nice, -5, own),
         {"rr 10", "kit limits", "nice -5"}},
        {"no RealtimeKit, RLIMIT_NICE unlimited",
         [](FakeSystem& s) { s.niceLimit = UNLIMITED; },
         raise(nice, -10, own),
         {"rr 10", "kit limits", "nice -10"}},
        {"already at nice -15 keeps it",
         [](FakeSystem& s) {
             // A thread already at -15, below the -10 target, makes no nice call and reports its
             // current level as reached through its own limits.
             s.nice = -15;
             s.kit = RealtimeKitLimits{0, -15, 200000};
         },
         raise(nice, -15, own),
         {"rr 10", "kit limits"}},
        {"nothing allowed", [](FakeSystem&) {}, WorkerRaise{}, {"rr 10", "kit limits", "nice -10"}},
        {"RealtimeKit refuses everything",
         [](FakeSystem& s) {
             // Every attempt is made and each one fails, so the default WorkerRaise comes back.
             s.kit = DESKTOP_KIT;
             s.kitGrantsRealtime = s.kitGrantsNice = false;
         },
         WorkerRaise{},
         {"rr 10", "kit limits", "cap rttime 200000", "kit rr 4242 10", "nice -10",
          "kit nice 4242 -10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh FakeSystem per case keeps each log to that case's own calls.
        FakeSystem system;
        c.setup(system);
        LinuxWorkerPriority priority(system.calls());
        const WorkerRaise got = priority.raiseCurrentThread();
        EXPECT_EQ(got, c.expected) << describe(got);
        EXPECT_EQ(system.log, c.log);
    }
}

TEST(LinuxWorkerPriority, ExpectationTriesOnlyOnAThrowawayThreadAndNeverAsksRealtimeKit) {
    struct Case {
        const char* name;
        std::function<void(FakeSystem&)> setup;
        WorkerRaise expected;
        Log log;
    };
    // In every case, expectedRaise runs its probe inside the throwaway bracket and never logs the
    // rttime cap or a RealtimeKit request.
    const Case cases[] = {
        {"own limit",
         [](FakeSystem& s) { s.rtprioLimit = 20; },
         raise(RaiseKind::RoundRobin, 10, RaiseRoute::OwnLimits),
         {"throwaway", "rr 10", "joined"}},
        // Whether RealtimeKit would grant is known only by asking; reachable counts as yes.
        {"RealtimeKit reachable",
         [](FakeSystem& s) {
             s.kit = DESKTOP_KIT;
             s.kitGrantsRealtime = false;
         },
         raise(RaiseKind::RoundRobin, 10, RaiseRoute::RealtimeKit),
         {"throwaway", "rr 10", "kit limits", "joined"}},
        {"RealtimeKit's nice level",
         [](FakeSystem& s) {
             // With no real time from RealtimeKit, the probe's own nice -10 fails, and
             // RealtimeKit's nice level is assumed at the -10 target rather than its -15 minimum.
             s.kit = RealtimeKitLimits{0, -15, 200000};
         },
         raise(RaiseKind::Nice, -10, RaiseRoute::RealtimeKit),
         {"throwaway", "rr 10", "kit limits", "nice -10", "joined"}},
        {"nothing allowed",
         [](FakeSystem&) {},
         WorkerRaise{},
         {"throwaway", "rr 10", "kit limits", "nice -10", "joined"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        c.setup(system);
        LinuxWorkerPriority priority(system.calls());
        EXPECT_EQ(priority.expectedRaise(), c.expected);
        EXPECT_EQ(system.log, c.log);
    }
}

TEST(LinuxWorkerPriority, FailuresOfTheMachineryLeaveTheThreadUnchanged) {
    FakeSystem system;
    system.kit = DESKTOP_KIT;
    PrioritySystemCalls calls = system.calls();
    // Creating a thread can fail with EAGAIN. Both failures here are thrown exceptions, and
    // neither method may let them escape.
    calls.onThrowawayThread = [](const std::function<void()>&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    calls.realtimeKitLimits = []() -> std::optional<RealtimeKitLimits> { throw std::bad_alloc(); };
    LinuxWorkerPriority priority(std::move(calls));
    EXPECT_EQ(priority.expectedRaise(), WorkerRaise{});
    // raiseCurrentThread makes no throwaway bracket, so here its round-robin attempt fails under
    // the zero limit and it then hits the throwing realtimeKitLimits.
    EXPECT_EQ(priority.raiseCurrentThread(), WorkerRaise{});
}

// What the calling thread runs at now: its policy (without the reset-on-fork flag), its
// round-robin priority and its nice level.
struct Scheduling {
    // The policy with SCHED_RESET_ON_FORK masked out, since sched_getscheduler returns that flag
    // or'ed into the policy.
    int policy = 0;
    bool resetOnFork = false;
    int priority = 0;
    int nice = 0;
    bool operator==(const Scheduling&) const = default;
};

Scheduling schedulingOfThisThread() {
    Scheduling s;
    // Argument 0 means the calling thread.
    const int policy = ::sched_getscheduler(0);
    s.policy = policy & ~SCHED_RESET_ON_FORK;
    s.resetOnFork = (policy & SCHED_RESET_ON_FORK) != 0;
    sched_param param{};
    ::sched_getparam(0, &param);
    s.priority = param.sched_priority;
    errno = 0;
    // Nice is per thread on Linux, so asking PRIO_PROCESS about the thread id reads this thread's
    // own level.
    s.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    return s;
}

// The real adapter on this machine: whatever it reports is what the thread got, and asking
// what a worker would get changes nothing.
TEST(LinuxWorkerPriority, ReportsWhatTheThreadReallyGot) {
    // The limit is process-wide, so a probe that capped RLIMIT_RTTIME, even on another thread,
    // would show up here.
    rlimit rttimeBefore{};
    ::getrlimit(RLIMIT_RTTIME, &rttimeBefore);
    LinuxWorkerPriority priority;
    const Scheduling before = schedulingOfThisThread();
    const WorkerRaise expected = priority.expectedRaise();
    EXPECT_EQ(schedulingOfThisThread(), before);
    rlimit rttimeAfter{};
    ::getrlimit(RLIMIT_RTTIME, &rttimeAfter);
    EXPECT_EQ(rttimeAfter.rlim_max, rttimeBefore.rlim_max);

    WorkerRaise got;
    Scheduling after;
    // The raise runs on a thread of its own, so the test's main thread keeps its scheduling.
    std::thread([&] {
        got = priority.raiseCurrentThread();
        after = schedulingOfThisThread();
    }).join();
    SCOPED_TRACE(describe(got));
    // A probe cannot know RealtimeKit's answer; every other road it tried for real.
    if (expected.route == RaiseRoute::OwnLimits) {
        EXPECT_EQ(got, expected);
    }
    switch (got.kind) {
        case RaiseKind::RoundRobin:
            EXPECT_EQ(after.policy, SCHED_RR);
            EXPECT_EQ(after.priority, got.level);
            // A raised thread must not pass real-time scheduling on to children it forks.
            EXPECT_TRUE(after.resetOnFork);
            break;
        case RaiseKind::Nice:
            EXPECT_EQ(after.policy, SCHED_OTHER);
            EXPECT_EQ(after.nice, got.level);
            break;
        case RaiseKind::Unchanged:
            // A new thread inherits its creator's scheduling, so an unchanged worker must match
            // the main thread's earlier values.
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.nice, before.nice);
            break;
    }
}

}  // namespace
}  // namespace kor
