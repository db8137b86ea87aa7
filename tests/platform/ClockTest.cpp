/*
 * Checks the tick rate by bounding the count over a sleep from both sides.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvel {
namespace {

TEST(ClockTest, TicksAreSixtiethsOfASecond) {
  const auto started = std::chrono::steady_clock::now();
  const uint32_t first = TickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const uint32_t last = TickCount();
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto sixtieths =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 60>>>(elapsed)
          .count();
  // 200 ms is 12 sixtieths, so 11 leaves one tick of slack.
  EXPECT_GE(last - first, 11U);
  // Whole-tick readings can cross one boundary more than the truncated elapsed time counts.
  EXPECT_LE(last - first, static_cast<uint32_t>(sixtieths) + 1);
}

}  // namespace
}  // namespace korvel
