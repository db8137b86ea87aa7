// The results of integer conversions and divisions that are defined for every value. Compiled
// code gets them from the host's routines or the back ends' guarded instructions, and the folding
// of constants from these same functions, so that an expression has one value however it is
// computed.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "abi/RuntimeRecords.h"

namespace korvel {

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

// The fraction dropped, then the nearest value in the target's range.
template <typename Integer>
constexpr Integer CurrencyToInteger(int64_t value) {
  using Limits = std::numeric_limits<Integer>;
  const int64_t whole = value / kCurrencyScale;
  if (whole < 0 && !Limits::is_signed) return 0;
  if (Limits::is_signed && whole < static_cast<int64_t>(Limits::min())) return Limits::min();
  if (whole > 0 && static_cast<uint64_t>(whole) > static_cast<uint64_t>(Limits::max())) {
    return Limits::max();
  }
  return static_cast<Integer>(whole);
}

// Truncating division that never traps: a zero divisor gives 0, and the most negative value
// divided by -1 wraps to itself.
template <typename Integer>
constexpr Integer WholeQuotient(Integer a, Integer b) {
  if (b == 0) return 0;
  if constexpr (std::is_signed_v<Integer>) {
    using Unsigned = std::make_unsigned_t<Integer>;
    if (b == -1) return static_cast<Integer>(Unsigned(0) - static_cast<Unsigned>(a));
  }
  return a / b;
}

// The remainder of that division, with the dividend's sign; 0 for a zero divisor, and for -1.
template <typename Integer>
constexpr Integer WholeRemainder(Integer a, Integer b) {
  if (b == 0) return 0;
  if constexpr (std::is_signed_v<Integer>) {
    if (b == -1) return 0;
  }
  return a % b;
}

}  // namespace korvel
