/*
 * Renders a WorkerRaise as one line: the kind and level, with " (RealtimeKit)" for that route, or
 * for an unchanged raise the reason, taken from supported.
 */
#include "platform/WorkerPriority.h"

namespace kor {

std::string describe(const WorkerRaise& raise) {
    const std::string via = raise.route == RaiseRoute::RealtimeKit ? " (RealtimeKit)" : "";
    switch (raise.kind) {
        case RaiseKind::RoundRobin:
            return "real-time round-robin " + std::to_string(raise.level) + via;
        case RaiseKind::Nice:
            return "nice " + std::to_string(raise.level) + via;
        case RaiseKind::Unchanged:
            break;
    }
    return raise.supported ? "unchanged (no permission)" : "unchanged (not supported here)";
}

}  // namespace kor
