// The conversions between reals, integers and Currency whose results are defined for every value,
// shared by the conversion routines and the Variants.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "abi/NumberRules.h"
#include "abi/RuntimeRecords.h"

namespace korvel::runtime {

// Independent of the floating-point environment's rounding mode.
inline double RoundHalfToEven(double value) {
  const double rounded = std::round(value);
  if (std::fabs(value - std::trunc(value)) != 0.5) return rounded;
  return 2.0 * std::round(value / 2.0);
}

inline int64_t RealToCurrency(double value) {
  if (std::isnan(value)) return 0;
  return RealToInteger<int64_t>(RoundHalfToEven(value * static_cast<double>(kCurrencyScale)));
}

inline int64_t IntegerToCurrency(int64_t value) {
  int64_t scaled = 0;
  if (__builtin_mul_overflow(value, kCurrencyScale, &scaled)) {
    return value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return scaled;
}

}  // namespace korvel::runtime
