/*
 * Checks the one-line text describe() gives for a WorkerRaise across kinds, routes and support,
 * and that UnchangedWorkerPriority reports an unsupported raise that matches its expectation.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/WorkerPriority.h"

namespace kor {
namespace {

TEST(WorkerPriority, DescribesEachRaiseInOneLine) {
    struct Case {
        RaiseKind kind;
        int level;
        RaiseRoute route;
        bool supported;
        std::string text;
    };
    // The RealtimeKit route appends a parenthesised suffix; for Unchanged the level is 0 and the
    // supported flag alone picks the no-permission or not-supported text.
    const Case cases[] = {
        {RaiseKind::RoundRobin, 10, RaiseRoute::OwnLimits, true, "real-time round-robin 10"},
        {RaiseKind::RoundRobin, 3, RaiseRoute::RealtimeKit, true,
         "real-time round-robin 3 (RealtimeKit)"},
        {RaiseKind::Nice, -10, RaiseRoute::OwnLimits, true, "nice -10"},
        {RaiseKind::Nice, -5, RaiseRoute::RealtimeKit, true, "nice -5 (RealtimeKit)"},
        {RaiseKind::Unchanged, 0, RaiseRoute::OwnLimits, true, "unchanged (no permission)"},
        {RaiseKind::Unchanged, 0, RaiseRoute::OwnLimits, false, "unchanged (not supported here)"},
    };
    for (const Case& c : cases) {
        WorkerRaise r;
        r.kind = c.kind;
        r.level = c.level;
        r.route = c.route;
        r.supported = c.supported;
        EXPECT_EQ(describe(r), c.text);
    }
    UnchangedWorkerPriority unchanged;
    // UnchangedWorkerPriority must describe its raise as not supported here.
    EXPECT_EQ(describe(unchanged.raiseCurrentThread()), "unchanged (not supported here)");
    // Its predicted raise must equal what raising the current thread actually returns.
    EXPECT_EQ(unchanged.expectedRaise(), unchanged.raiseCurrentThread());
}

}  // namespace
}  // namespace kor
