// The coarse clock by which compiled scripts decide when to yield to the host.
#pragma once

#include <cstdint>

namespace korvel {

inline constexpr uint32_t kTicksPerSecond = 60;

// Ticks since the system started; it wraps after about two years of uptime.
uint32_t TickCount();

}  // namespace korvel
