// The #pragma settings that code-generating actions read. A method saves them when its body
// begins and restores them at its end, as one value.
#pragma once

#include <cstdint>

namespace korvel {

enum CallingConvention : int16_t {
  kCCallingConvention = 0,
  kStdCallCallingConvention = 1,
};

struct PragmaState {
  bool mBoundsChecking = true;
  bool mBackgroundTasks = true;
  bool mNilObjectChecking = true;
  bool mStackOverflowChecking = true;
  bool mDebug = false;
  bool mLockRefCountedParameters = true;
  CallingConvention mCallingConvention = kCCallingConvention;
  bool mBreakOnExceptions = false;

  bool operator==(const PragmaState&) const = default;
};

}  // namespace korvel
