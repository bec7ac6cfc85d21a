#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/LinuxWorkerPriority.h"

namespace kor {

// The desktop's RealtimeKit service (org.freedesktop.RealtimeKit1) on the system bus. Each
// call opens its own connection and waits at most REALTIME_KIT_TIMEOUT_USEC for an answer;
// in builds without libsystemd the service is never reached.
inline constexpr std::uint64_t REALTIME_KIT_TIMEOUT_USEC = 500'000;

// Its limits; null when the bus or the service cannot be reached.
std::optional<RealtimeKitLimits> realtimeKitLimits();
// MakeThreadRealtime and MakeThreadHighPriority for a thread of this process: 0 or an errno
// value.
int realtimeKitMakeThreadRealtime(std::int64_t thread, int priority);
int realtimeKitMakeThreadHighPriority(std::int64_t thread, int level);

}  // namespace kor
