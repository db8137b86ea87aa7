// The numeric conversions that have no single instruction whose result is defined for every
// value: reals to integers, and everything to and from Currency.
#include <cstdint>
#include <limits>

#include "host/runtime/NumberConversions.h"
#include "host/runtime/RuntimeRoutines.h"

namespace korvel::runtime {
namespace {

// Rounds to what a float can hold and returns it widened to double, so 16777217 becomes 16777216.
// Casting the integer straight to float rounds once; a step through double could round a 64-bit
// value twice.
template <typename Value>
double AsSingle(Value value) {
  return static_cast<double>(static_cast<float>(value));
}

}  // namespace

// Every 32-bit integer fits a double exactly, while the 64-bit versions below round once a value
// needs more than 53 bits.
double RuntimeCvtSInt32ToReal64(int32_t value) { return value; }
int64_t RuntimeCvtSInt32ToCurrency(int32_t value) { return IntegerToCurrency(value); }
double RuntimeCvtUInt32ToReal64(uint32_t value) { return value; }
int64_t RuntimeCvtUInt32ToCurrency(uint32_t value) { return IntegerToCurrency(value); }
double RuntimeCvtSInt64ToReal64(int64_t value) { return static_cast<double>(value); }
int64_t RuntimeCvtSInt64ToCurrency(int64_t value) { return IntegerToCurrency(value); }
double RuntimeCvtUInt64ToReal64(uint64_t value) { return static_cast<double>(value); }

// IntegerToCurrency takes a signed value, so anything above the int64_t maximum is clamped first.
// A plain cast would make 2^63 negative and saturate it at the smallest Currency instead of the
// largest.
int64_t RuntimeCvtUInt64ToCurrency(uint64_t value) {
  constexpr auto kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return IntegerToCurrency(static_cast<int64_t>(value > kLargest ? kLargest : value));
}

int32_t RuntimeCvtReal32ToSInt32(float value) { return RealToInteger<int32_t>(value); }
uint32_t RuntimeCvtReal32ToUInt32(float value) { return RealToInteger<uint32_t>(value); }
int64_t RuntimeCvtReal32ToSInt64(float value) { return RealToInteger<int64_t>(value); }
uint64_t RuntimeCvtReal32ToUInt64(float value) { return RealToInteger<uint64_t>(value); }
// RealToCurrency gives 0 for NaN and rounds the scaled value half to even, so a scaled 2.5 becomes
// 2 and 3.5 becomes 4.
int64_t RuntimeCvtReal32ToCurrency(float value) { return RealToCurrency(value); }
int32_t RuntimeCvtReal64ToSInt32(double value) { return RealToInteger<int32_t>(value); }
uint32_t RuntimeCvtReal64ToUInt32(double value) { return RealToInteger<uint32_t>(value); }
int64_t RuntimeCvtReal64ToSInt64(double value) { return RealToInteger<int64_t>(value); }
uint64_t RuntimeCvtReal64ToUInt64(double value) { return RealToInteger<uint64_t>(value); }
int64_t RuntimeCvtReal64ToCurrency(double value) { return RealToCurrency(value); }

int32_t RuntimeCvtCurrencyToSInt32(int64_t value) { return CurrencyToInteger<int32_t>(value); }
uint32_t RuntimeCvtCurrencyToUInt32(int64_t value) { return CurrencyToInteger<uint32_t>(value); }
int64_t RuntimeCvtCurrencyToSInt64(int64_t value) { return CurrencyToInteger<int64_t>(value); }
uint64_t RuntimeCvtCurrencyToUInt64(int64_t value) { return CurrencyToInteger<uint64_t>(value); }

// Both operands become doubles before the division, which keeps the fraction that an integer
// division would drop.
double RuntimeCvtCurrencyToReal64(int64_t value) {
  return static_cast<double>(value) / static_cast<double>(kCurrencyScale);
}

// The result is a double that already has single precision: 4294967295 comes back as 4294967296.
double RuntimeCvtUInt32ToReal32(uint32_t value) { return AsSingle(value); }
double RuntimeCvtInt64ToReal32(int64_t value) { return AsSingle(value); }
double RuntimeCvtUInt64ToReal32(uint64_t value) { return AsSingle(value); }

}  // namespace korvel::runtime
