// The conversions between reals, integers and Currency whose results are defined for every value,
// shared by the conversion routines and the Variants.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "abi/RuntimeRecords.h"

namespace korvel::runtime {

// The fraction dropped; NaN gives 0, and beyond the range the nearest end of it.
template <typename Integer>
inline Integer RealToInteger(double value) {
  using Limits = std::numeric_limits<Integer>;
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  // Both ends are powers of two, so exact as Doubles.
  const double above = std::ldexp(1.0, Limits::digits);
  if (whole >= above) return Limits::max();
  if (whole < static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<Integer>(whole);
}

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

// The fraction dropped, then the nearest value in the target's range.
template <typename Integer>
inline Integer CurrencyToInteger(int64_t value) {
  using Limits = std::numeric_limits<Integer>;
  const int64_t whole = value / kCurrencyScale;
  if (whole < 0 && !Limits::is_signed) return 0;
  if (Limits::is_signed && whole < static_cast<int64_t>(Limits::min())) return Limits::min();
  if (whole > 0 && static_cast<uint64_t>(whole) > static_cast<uint64_t>(Limits::max())) {
    return Limits::max();
  }
  return static_cast<Integer>(whole);
}

}  // namespace korvel::runtime
