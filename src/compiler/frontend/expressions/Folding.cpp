/*
 * Computes operators on constant operands at compile time and answers the result as a new literal
 * over the expression's range. FoldConstantBinop picks a row by the common type; the number rows
 * read both operands with ConvertSemValue, compute in 64-bit integers or doubles, and cut the
 * result back to the common type in MakeSemValue. Comparisons from every row end in FoldComparison
 * or FoldEquality and give a Boolean literal, whatever the operand type. A null answer means that
 * nothing was folded and no error was reported by the row's choice of operator, so a new operator
 * can be left out of a row without harm.
 */
#include "compiler/frontend/expressions/Folding.h"

#include <cmath>
#include <string>
#include <type_traits>

#include "abi/NumberRules.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/expressions/Operators.h"
#include "support/Failure.h"

namespace korvel {
namespace {

SemBase* BooleanValue(bool value, const SourceRange& range) {
  return NewSemValue(value ? gTrueOperand : gFalseOperand, &range);
}

// The six comparisons by a three-way order; null for any other operator.
template <typename Less, typename Equal>
SemBase* FoldComparison(int32_t op, Less less, Equal equal, const SourceRange& range) {
  // Order and equality are passed as separate tests so that unordered reals come out right. With a
  // NaN operand less(false), less(true) and equal() are all false, so <= and >= give False and <>
  // gives True; writing >= as "not less" would give True.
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

// The integer rows; the operands are already converted to the common type, as the run-time
// operation sees them.
template <typename T>
SemBase* FoldIntegers(T a, int32_t op, T b, const IRDataType& common, const SourceRange& range) {
  using U = std::make_unsigned_t<T>;
  // The sums and products are taken in the unsigned type, where overflow wraps; in the signed type
  // it would be undefined behaviour in the compiler itself. For Int32 the wrap to 32 bits comes
  // later, in MakeSemValue: 2147483647 + 1 is 2147483648 here and is stored as -2147483648.
  switch (op) {
    case '+': return MakeSemValue<T>(static_cast<T>(U(a) + U(b)), common, range);
    case '-': return MakeSemValue<T>(static_cast<T>(U(a) - U(b)), common, range);
    case '*': return MakeSemValue<T>(static_cast<T>(U(a) * U(b)), common, range);
    case '\\': return MakeSemValue<T>(WholeQuotient(a, b), common, range);
    case kOperatorMod: return MakeSemValue<T>(WholeRemainder(a, b), common, range);
    case kOperatorAnd: return MakeSemValue<T>(a & b, common, range);
    case kOperatorOr: return MakeSemValue<T>(a | b, common, range);
    case kOperatorXor: return MakeSemValue<T>(a ^ b, common, range);
    default:
      // Operators without an integer row, such as / and ^, also arrive here and leave as null.
      return FoldComparison(
          op, [&](bool swapped) { return swapped ? b < a : a < b; }, [&] { return a == b; }, range);
  }
}

// T is the 64-bit type of the common type's signedness, not its width. The signedness decides the
// comparisons: a UInt32 operand of 4294967295 is read as that number and is greater than 1, where
// a signed reading of the same 32 bits would be -1.
template <typename T>
SemBase* FoldIntegerOperands(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                             const SourceRange& range) {
  const T a = ConvertSemValue<T>(left, common);
  const T b = ConvertSemValue<T>(right, common);
  return FoldIntegers<T>(a, op, b, common, range);
}

// Real32 operands are first rounded to Real32 by the conversion, then computed in double, and the
// result is narrowed once when it is stored. Division by zero needs no case of its own, since IEEE
// arithmetic gives an infinity or NaN. The integer operators \, Mod, And, Or and Xor are not
// folded here.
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
    default:
      return FoldComparison(
          op, [&](bool swapped) { return swapped ? b < a : a < b; }, [&] { return a == b; }, range);
  }
}

// No conversion happens here: both operands must already hold string values. Joining makes a new
// literal in the context, and the comparisons share one Compare call, whose sign gives the order
// and whose zero means equal.
SemBase* FoldStrings(SemBase* left, int32_t op, SemBase* right, const SourceRange& range) {
  const KORVstring a = left->GetValue().String();
  const KORVstring b = right->GetValue().String();
  if (op == '+') return NewSemValue(gContext->GetStringLiteral(a + b), &range);
  const int32_t order = Compare(a, b);
  return FoldComparison(
      op, [&](bool swapped) { return swapped ? order > 0 : order < 0; }, [&] { return order == 0; },
      range);
}

// Only = and <> are folded; for any other operator the null answer leaves the work to run-time
// code. As truth values, 2 and 1 are both reduced to 1 and so are equal, while colors are compared
// by their whole 32-bit value.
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

// The numbers that a conversion reads.
bool IsReadable(const IRDataType& type) {
  switch (type.GetMainType()) {
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type:
    case kUInt8Type:
    case kUInt16Type:
    case kUInt32Type:
    case kSInt64Type:
    case kUInt64Type:
    case kReal32Type:
    case kReal64Type:
    case kCurrencyType: return true;
    default: return false;
  }
}

}  // namespace

// The value passes through two steps: ConvertNumericConstant turns it into a constant of the given
// type, and the switch then widens that constant to T. The type therefore sets rounding and range,
// and T only has to be wide enough to carry the result.
template <typename T>
T ConvertSemValue(SemBase* constant, const IRDataType& type) {
  if (!KV_CHECK_AS(constant, "ref") || !KV_CHECK_AS(constant->IsConstant(), "ref->IsConstant()")) {
    return T(0);
  }
  const IRDataType own = constant->GetType();
  SemBase* converted = IsReadable(own) ? ConvertNumericConstant(own, type, constant->GetValue(),
                                                                false, constant->GetSourceRange())
                                       : nullptr;
  // A string or Boolean constant, among others, ends up here without being converted. The caller
  // still gets a number, so folding finishes with a usable literal after the error.
  if (!converted) {
    TypeMismatchError(constant->GetSourceRange(), type, IRDataType(own.GetMainType()));
    return T(0);
  }
  const ConstantValue value = converted->GetValue();
  switch (type.GetMainType()) {
    // UInt32 values are kept in the signed 32-bit slot. Going through uint32_t keeps them positive
    // when widened: stored bits of -1 become 4294967295, not a 64-bit -1.
    case kUInt32Type: return static_cast<T>(static_cast<uint32_t>(value.SInt32()));
    case kSInt64Type:
    case kUInt64Type: return static_cast<T>(value.SInt64());
    case kReal32Type: return static_cast<T>(value.Real32());
    case kReal64Type: return static_cast<T>(value.Real64());
    default: return static_cast<T>(value.SInt32());
  }
}

// The templates are defined in this source file, so other sources can link only to the
// instantiations listed here; a new T needs a line of its own.
template int64_t ConvertSemValue<int64_t>(SemBase*, const IRDataType&);
template uint64_t ConvertSemValue<uint64_t>(SemBase*, const IRDataType&);
template double ConvertSemValue<double>(SemBase*, const IRDataType&);

template <typename T>
SemBase* MakeSemValue(T value, const IRDataType& type, const SourceRange& range) {
  // Reals go through RealToInteger because a plain cast of a real outside the integer's range is
  // undefined in C++. The lambda runs only in the integer cases.
  const auto integer = [&]() -> int64_t {
    if constexpr (std::is_floating_point_v<T>) {
      return RealToInteger<int64_t>(value);
    } else {
      return static_cast<int64_t>(value);
    }
  };
  ConstantValue stored;
  switch (type.GetMainType()) {
    case kSInt32Type:
    // Both 32-bit types share the signed slot, and this cast keeps the low 32 bits. For UInt32, 0
    // - 1 arrives as a 64-bit value of all ones and is stored as -1, which ConvertSemValue reads
    // back as 4294967295.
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
  // Nil on the left of a typed constant is refused before a row is chosen, since the rows would
  // read it as a value of the common type. The answer is not null, so the caller does not go on to
  // compile the operator after the error.
  if (left->GetType().GetMainType() == kNilType && right->GetType().GetMainType() != kNilType) {
    TypeMismatchError(left->GetSourceRange(), right->GetType(), IRDataType(kNilType));
    return NewSemCode(IRDataType(), nullptr);
  }
  switch (common.GetMainType()) {
    case kBooleanType: return FoldEquality(left, op, right, true, range);
    case kColorType: return FoldEquality(left, op, right, false, range);
    case kSInt32Type:
    // 32-bit types are computed in 64 bits as well; the low 32 bits of a sum, difference or
    // product are the same either way.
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
