// Power, 64-bit integer and Currency arithmetic, and the near equality of reals. The results are
// those of the instructions that generated code uses where it has them, so that every level and
// back end agrees.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "abi/NumberRules.h"
#include "abi/RuntimeRecords.h"
#include "host/runtime/RuntimeRoutines.h"

namespace korvel::runtime {
namespace {

// An unsigned 128-bit value in two halves; the IA-32 build has no native type for it.
struct Wide {
  uint64_t mHigh;
  uint64_t mLow;
};

Wide MultiplyWide(uint64_t a, uint64_t b) {
  const uint64_t aLow = a & 0xFFFFFFFF;
  const uint64_t aHigh = a >> 32;
  const uint64_t bLow = b & 0xFFFFFFFF;
  const uint64_t bHigh = b >> 32;
  const uint64_t lowLow = aLow * bLow;
  const uint64_t middle1 = aHigh * bLow + (lowLow >> 32);
  const uint64_t middle2 = aLow * bHigh + (middle1 & 0xFFFFFFFF);
  return {aHigh * bHigh + (middle1 >> 32) + (middle2 >> 32),
          (middle2 << 32) | (lowLow & 0xFFFFFFFF)};
}

// The quotient's low 64 bits, and the remainder, of a 128-bit value by a non-zero divisor.
uint64_t DivideWide(Wide value, uint64_t divisor, uint64_t* remainder) {
  uint64_t rest = 0;
  uint64_t quotient = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const bool carry = rest >> 63;
    const uint64_t next = bit >= 64 ? (value.mHigh >> (bit - 64)) & 1 : (value.mLow >> bit) & 1;
    rest = (rest << 1) | next;
    quotient <<= 1;
    if (carry || rest >= divisor) {
      rest -= divisor;
      quotient |= 1;
    }
  }
  *remainder = rest;
  return quotient;
}

uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// |numerator| * |factor| / |divisor|, rounded to nearest with halves to even, with the sign of the
// operands' product; wraps as an Int64 beyond its range.
int64_t ScaleRounded(int64_t numerator, int64_t factor, int64_t divisor) {
  uint64_t remainder = 0;
  const uint64_t magnitudeDivisor = Magnitude(divisor);
  uint64_t quotient = DivideWide(MultiplyWide(Magnitude(numerator), Magnitude(factor)),
                                 magnitudeDivisor, &remainder);
  const uint64_t twice = remainder * 2;
  const bool overHalf = (remainder >> 63) || twice > magnitudeDivisor;
  if (overHalf || (twice == magnitudeDivisor && (quotient & 1))) ++quotient;
  const bool negative = ((numerator < 0) != (factor < 0)) != (divisor < 0);
  return static_cast<int64_t>(negative ? 0 - quotient : quotient);
}

// How many representable values lie between two reals that are not NaNs; -0 and +0 are one.
template <typename Bits, typename Real>
bool AlmostEquals(Real a, Real b, uint32_t maxUlps) {
  if (std::isnan(a) || std::isnan(b)) return false;
  if (a == b) return true;
  constexpr Bits kSign = Bits{1} << (sizeof(Bits) * 8 - 1);
  const auto bitsA = std::bit_cast<Bits>(a);
  const auto bitsB = std::bit_cast<Bits>(b);
  const Bits magnitudeA = bitsA & ~kSign;
  const Bits magnitudeB = bitsB & ~kSign;
  const uint64_t distance =
      (bitsA & kSign) != (bitsB & kSign)
          ? uint64_t{magnitudeA} + magnitudeB
          : (magnitudeA > magnitudeB ? magnitudeA - magnitudeB : magnitudeB - magnitudeA);
  return distance <= maxUlps;
}

}  // namespace

void RuntimeInit() {}
void RuntimeExit() {}

int64_t RuntimeMulSInt64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

uint64_t RuntimeMulUInt64(uint64_t a, uint64_t b) { return a * b; }

int64_t RuntimeDivSInt64(int64_t a, int64_t b) { return WholeQuotient(a, b); }
uint64_t RuntimeDivUInt64(uint64_t a, uint64_t b) { return WholeQuotient(a, b); }
int64_t RuntimeModSInt64(int64_t a, int64_t b) { return WholeRemainder(a, b); }
uint64_t RuntimeModUInt64(uint64_t a, uint64_t b) { return WholeRemainder(a, b); }

int64_t RuntimeShiftLeftInt64(int64_t value, int32_t count) {
  return static_cast<int64_t>(static_cast<uint64_t>(value) << (count & 63));
}

int64_t RuntimeShiftRightInt64(int64_t value, int32_t count) { return value >> (count & 63); }

int64_t RuntimeMulCurrency(int64_t a, int64_t b) { return ScaleRounded(a, b, kCurrencyScale); }

int64_t RuntimeDivCurrency(int64_t a, int64_t b) {
  if (b == 0) return 0;
  return ScaleRounded(a, kCurrencyScale, b);
}

bool RuntimeSingleAlmostEquals(float a, float b, uint32_t maxUlps) {
  return AlmostEquals<uint32_t>(a, b, maxUlps);
}

bool RuntimeDoubleAlmostEquals(double a, double b, uint32_t maxUlps) {
  return AlmostEquals<uint64_t>(a, b, maxUlps);
}

}  // namespace korvel::runtime
