/*
 * Scales the monotonic clock to ticks: 2 s and 500,000,000 ns give 120 + 30 = 150.
 */
#include "platform/Clock.h"

#include <ctime>

namespace korvel {

uint32_t TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ticks = static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond +
                         static_cast<uint64_t>(now.tv_nsec) * kTicksPerSecond / 1'000'000'000;
  return static_cast<uint32_t>(ticks);
}

}  // namespace korvel
