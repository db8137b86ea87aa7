#include "compiler/frontend/expressions/Folding.h"

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/expressions/Operators.h"
#include "support/Failure.h"

namespace korvel {
namespace {

constexpr int64_t kLargestInt32 = 2147483647;
constexpr int64_t kSmallestInt32 = -2147483648LL;

// Reals become 64-bit integers toward zero. Out of range, or NaN, a signed result is the smallest
// value, as the machine's truncating conversion gives it; an unsigned one takes negative values
// through the signed conversion, and is 0 beyond.
template <typename T>
T TruncateReal(double value) {
  constexpr double k2To63 = 9223372036854775808.0;
  const double truncated = std::trunc(value);
  if (truncated >= -k2To63 && truncated < k2To63) {
    return static_cast<T>(static_cast<int64_t>(truncated));
  }
  if constexpr (std::is_signed_v<T>) {
    return std::numeric_limits<T>::min();
  } else {
    return truncated >= k2To63 && truncated < 2 * k2To63 ? static_cast<T>(truncated) : T(0);
  }
}

int32_t TruncateToInt32(double value) {
  const double truncated = std::trunc(value);
  // Written so that NaN falls outside the range too.
  // NOLINTNEXTLINE(readability-simplify-boolean-expr)
  if (!(truncated >= -2147483648.0 && truncated < 2147483648.0)) {
    return static_cast<int32_t>(kSmallestInt32);
  }
  return static_cast<int32_t>(truncated);
}

SemBase* BooleanValue(bool value, const SourceRange& range) {
  return NewSemValue(value ? gTrueOperand : gFalseOperand, &range);
}

// The six comparisons by a three-way order; null for any other operator.
template <typename Less, typename Equal>
SemBase* FoldComparison(int32_t op, Less less, Equal equal, const SourceRange& range) {
  switch (op) {
    case '=': return BooleanValue(equal(), range);
    case kOperatorNE: return BooleanValue(!equal(), range);
    case '<': return BooleanValue(less(false), range);
    case '>': return BooleanValue(less(true), range);
    case kOperatorLE: return BooleanValue(less(false) || equal(), range);
    case kOperatorGE: return BooleanValue(less(true) || equal(), range);
    default: return nullptr;
  }
}

// The integer rows; operands are already narrowed to the common type, as the run-time operation
// would see them.
template <typename T>
SemBase* FoldIntegers(T a, int32_t op, T b, const IRDataType& common, const SourceRange& range) {
  using U = std::make_unsigned_t<T>;
  const bool isSigned = std::is_signed_v<T>;
  // Division by zero gives a value instead of trapping.
  const int64_t byZero = isSigned && a < 0 ? kSmallestInt32 : kLargestInt32;
  const bool wraps = isSigned && a == std::numeric_limits<T>::min() && b == T(-1);
  switch (op) {
    case '+': return MakeSemValue<T>(static_cast<T>(U(a) + U(b)), common, range);
    case '-': return MakeSemValue<T>(static_cast<T>(U(a) - U(b)), common, range);
    case '*': return MakeSemValue<T>(static_cast<T>(U(a) * U(b)), common, range);
    case '\\':
      if (b == 0) return MakeSemValue<T>(static_cast<T>(byZero), common, range);
      return MakeSemValue<T>(wraps ? a : T(a / b), common, range);
    case kOperatorMod:
      if (b == 0) return MakeSemValue<T>(static_cast<T>(byZero), common, range);
      return MakeSemValue<T>(wraps ? T(0) : T(a % b), common, range);
    case '/':
      return MakeSemValue<double>(static_cast<double>(a) / static_cast<double>(b),
                                  IRDataType(kReal64Type), range);
    case '^':
      return MakeSemValue<double>(std::pow(static_cast<double>(a), static_cast<double>(b)),
                                  IRDataType(kReal64Type), range);
    case kOperatorAnd: return MakeSemValue<T>(a & b, common, range);
    case kOperatorOr: return MakeSemValue<T>(a | b, common, range);
    case kOperatorXor: return MakeSemValue<T>(a ^ b, common, range);
    default:
      return FoldComparison(
          op, [&](bool swapped) { return swapped ? b < a : a < b; }, [&] { return a == b; }, range);
  }
}

// Integer results of 32-bit common types keep their low 32 bits, so the operands do too.
template <typename T>
T NarrowToCommon(T value, const IRDataType& common) {
  switch (common.GetMainType()) {
    case kSInt32Type: return static_cast<T>(static_cast<int32_t>(value));
    case kUInt32Type: return static_cast<T>(static_cast<uint32_t>(value));
    default: return value;
  }
}

template <typename T>
SemBase* FoldIntegerOperands(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                             const SourceRange& range) {
  const T a = NarrowToCommon(ConvertSemValue<T>(left, common), common);
  const T b = NarrowToCommon(ConvertSemValue<T>(right, common), common);
  return FoldIntegers<T>(a, op, b, common, range);
}

SemBase* FoldReals(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                   const SourceRange& range) {
  const auto a = ConvertSemValue<double>(left, common);
  const auto b = ConvertSemValue<double>(right, common);
  switch (op) {
    case '+': return MakeSemValue<double>(a + b, common, range);
    case '-': return MakeSemValue<double>(a - b, common, range);
    case '*': return MakeSemValue<double>(a * b, common, range);
    case '/': return MakeSemValue<double>(a / b, common, range);
    case '^': return MakeSemValue<double>(std::pow(a, b), common, range);
    case '\\':
    case kOperatorMod: {
      const int32_t dividend = TruncateToInt32(a);
      const int32_t divisor = TruncateToInt32(b);
      const IRDataType int32(kSInt32Type);
      if (divisor == 0) {
        const bool negative = a < 0 || std::isnan(a);
        return MakeSemValue<int32_t>(
            static_cast<int32_t>(negative ? kSmallestInt32 : kLargestInt32), int32, range);
      }
      // In 64 bits the smallest Int32 divided by -1 cannot trap; its low half wraps.
      const int64_t quotient =
          op == '\\' ? int64_t{dividend} / divisor : int64_t{dividend} % divisor;
      return MakeSemValue<int32_t>(static_cast<int32_t>(quotient), int32, range);
    }
    default:
      return FoldComparison(
          op, [&](bool swapped) { return swapped ? b < a : a < b; }, [&] { return a == b; }, range);
  }
}

SemBase* FoldStrings(SemBase* left, int32_t op, SemBase* right, const SourceRange& range) {
  const KORVstring a = left->GetValue().String();
  const KORVstring b = right->GetValue().String();
  if (op == '+') return NewSemValue(gContext->GetStringLiteral(a + b), &range);
  const int32_t order = Compare(a, b);
  return FoldComparison(
      op, [&](bool swapped) { return swapped ? order > 0 : order < 0; }, [&] { return order == 0; },
      range);
}

SemBase* FoldEquality(SemBase* left, int32_t op, SemBase* right, bool asTruth,
                      const SourceRange& range) {
  int32_t a = left->GetValue().SInt32();
  int32_t b = right->GetValue().SInt32();
  if (asTruth) {
    a = a != 0;
    b = b != 0;
  }
  if (op == '=') return BooleanValue(a == b, range);
  if (op == kOperatorNE) return BooleanValue(a != b, range);
  return nullptr;
}

// The constant's value in C++, by its own type; a real reads as a double.
template <typename T>
bool ReadConstant(SemBase* constant, T* out) {
  const ConstantValue value = constant->GetValue();
  const auto stored = [&]() -> int64_t {
    return value.StoredKind() == ConstantValue::kStoredSInt64 ? value.SInt64() : value.SInt32();
  };
  const auto real = [&]() -> double {
    return value.StoredKind() == ConstantValue::kStoredReal32 ? value.Real32() : value.Real64();
  };
  switch (constant->GetType().GetMainType()) {
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type: *out = static_cast<T>(static_cast<int32_t>(stored())); return true;
    case kUInt8Type:
    case kUInt16Type:
    case kUInt32Type: *out = static_cast<T>(static_cast<uint32_t>(stored())); return true;
    case kSInt64Type: *out = static_cast<T>(stored()); return true;
    case kUInt64Type:
      *out = std::is_floating_point_v<T> ? static_cast<T>(static_cast<uint64_t>(stored()))
                                         : static_cast<T>(stored());
      return true;
    case kReal32Type:
    case kReal64Type:
      if constexpr (std::is_floating_point_v<T>) {
        *out = real();
      } else {
        *out = TruncateReal<T>(real());
      }
      return true;
    // Currency stores its value times 10,000.
    case kCurrencyType:
      if constexpr (std::is_floating_point_v<T>) {
        *out = static_cast<T>(stored()) / 10000;
      } else {
        *out = static_cast<T>(stored() / 10000);
      }
      return true;
    default: return false;
  }
}

}  // namespace

template <typename T>
T ConvertSemValue(SemBase* constant, const IRDataType& type) {
  if (!KV_CHECK_AS(constant, "ref") || !KV_CHECK_AS(constant->IsConstant(), "ref->IsConstant()")) {
    return T(0);
  }
  T value{};
  if (ReadConstant(constant, &value)) return value;
  TypeMismatchError(constant->GetSourceRange(), type,
                    IRDataType(constant->GetType().GetMainType()));
  return T(0);
}

template int64_t ConvertSemValue<int64_t>(SemBase*, const IRDataType&);
template uint64_t ConvertSemValue<uint64_t>(SemBase*, const IRDataType&);
template double ConvertSemValue<double>(SemBase*, const IRDataType&);

template <typename T>
SemBase* MakeSemValue(T value, const IRDataType& type, const SourceRange& range) {
  const auto integer = [&]() -> int64_t {
    if constexpr (std::is_floating_point_v<T>) {
      return TruncateReal<int64_t>(value);
    } else {
      return static_cast<int64_t>(value);
    }
  };
  ConstantValue stored;
  switch (type.GetMainType()) {
    case kSInt32Type:
    case kUInt32Type: stored = ConstantValue(static_cast<int32_t>(integer())); break;
    case kSInt64Type:
    case kUInt64Type: stored = ConstantValue(integer()); break;
    case kReal32Type: stored = ConstantValue(static_cast<float>(value)); break;
    case kReal64Type: stored = ConstantValue(static_cast<double>(value)); break;
    default: {
      const std::string message =
          "can't make a SemConstant from " + std::string(type.ToString().View());
      KV_CHECK(false, message.c_str());
      break;
    }
  }
  return NewSemValue(gContext->GetTypedLiteral(stored, type), &range);
}

template SemBase* MakeSemValue<int64_t>(int64_t, const IRDataType&, const SourceRange&);
template SemBase* MakeSemValue<uint64_t>(uint64_t, const IRDataType&, const SourceRange&);
template SemBase* MakeSemValue<double>(double, const IRDataType&, const SourceRange&);
template SemBase* MakeSemValue<int32_t>(int32_t, const IRDataType&, const SourceRange&);

SemBase* FoldConstantBinop(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                           const SourceRange& range) {
  if (left->GetType().GetMainType() == kNilType && right->GetType().GetMainType() != kNilType) {
    TypeMismatchError(left->GetSourceRange(), right->GetType(), IRDataType(kNilType));
    return NewSemCode(IRDataType(), nullptr);
  }
  switch (common.GetMainType()) {
    case kBooleanType: return FoldEquality(left, op, right, true, range);
    case kColorType: return FoldEquality(left, op, right, false, range);
    case kSInt32Type:
    case kSInt64Type: return FoldIntegerOperands<int64_t>(left, op, right, common, range);
    case kUInt32Type:
    case kUInt64Type: return FoldIntegerOperands<uint64_t>(left, op, right, common, range);
    case kReal32Type:
    case kReal64Type: return FoldReals(left, op, right, common, range);
    case kStringType: return FoldStrings(left, op, right, range);
    default: return nullptr;
  }
}

}  // namespace korvel
