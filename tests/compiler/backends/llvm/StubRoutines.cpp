// Stand-ins for the host's run-time routines, with the host's prototypes, and the C++ run time's
// personality routine, to which the host's hands over.
#include <unwind.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/compiler/backends/llvm/BackendTest.h"

// The C++ run time's personality routine, which no public header declares.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" _Unwind_Reason_Code __gxx_personality_v0(int, _Unwind_Action, _Unwind_Exception_Class,
                                                    _Unwind_Exception*, _Unwind_Context*);

namespace korvel {
namespace {

constexpr int64_t kCurrencyScale = 10000;

int64_t MulCurrency(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<__int128>(a) * b / kCurrencyScale);
}
int64_t DivCurrency(int64_t a, int64_t b) {
  return b == 0 ? 0 : static_cast<int64_t>(static_cast<__int128>(a) * kCurrencyScale / b);
}
int64_t SInt32ToCurrency(int32_t a) { return a * kCurrencyScale; }
int64_t Real64ToCurrency(double a) { return std::llround(a * kCurrencyScale); }
double CurrencyToReal64(int64_t a) { return static_cast<double>(a) / kCurrencyScale; }
int32_t CurrencyToSInt32(int64_t a) { return static_cast<int32_t>(a / kCurrencyScale); }

// Truncating, with NaN as 0 and saturation at the ends of the range.
template <typename Integer, typename Real>
Integer RealToInteger(Real value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<Real>(std::numeric_limits<Integer>::min())) {
    return std::numeric_limits<Integer>::min();
  }
  if (value >= static_cast<Real>(std::numeric_limits<Integer>::max())) {
    return std::numeric_limits<Integer>::max();
  }
  return static_cast<Integer>(value);
}

}  // namespace

std::map<std::string, void*> StubRoutines() {
  const auto address = [](auto function) { return reinterpret_cast<void*>(function); };
  return {
      {"RuntimeMulCurrency", address(&MulCurrency)},
      {"RuntimeDivCurrency", address(&DivCurrency)},
      {"RuntimeCvtSInt32ToCurrency", address(&SInt32ToCurrency)},
      {"RuntimeCvtReal64ToCurrency", address(&Real64ToCurrency)},
      {"RuntimeCvtCurrencyToReal64", address(&CurrencyToReal64)},
      {"RuntimeCvtCurrencyToSInt32", address(&CurrencyToSInt32)},
      {"RuntimeCvtReal64ToSInt32", address(&RealToInteger<int32_t, double>)},
      {"RuntimeCvtReal64ToUInt32", address(&RealToInteger<uint32_t, double>)},
      {"RuntimeCvtReal64ToSInt64", address(&RealToInteger<int64_t, double>)},
      {"RuntimeCvtReal64ToUInt64", address(&RealToInteger<uint64_t, double>)},
      {"RuntimeCvtReal32ToSInt32", address(&RealToInteger<int32_t, float>)},
      {"fabs", address(static_cast<double (*)(double)>(&std::fabs))},
      {"__kv_exception_personality", address(&__gxx_personality_v0)},
  };
}

}  // namespace korvel
