/*
 * Holds the value of a named constant and converts it to the type the constant is declared with.
 * The conversion has two steps: NumberOf reads the stored value by the type it has, as a real or
 * an integer, and SetValueFromImplicitType stores that number in the form the declared type needs.
 * Integers that do not fit their storage saturate instead of wrapping round.
 */
#include "compiler/core/symbols/ConstantSymbol.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "support/Failure.h"

namespace korvel {

// The term is cloned, not shared, because SetType and ResolveTypes change it in place and would
// otherwise change the original too.
ConstantSymbol::ConstantSymbol(const ConstantSymbol& original, SourceUnitDependencyLink* sourceUnit)
    : MemberSymbol(original, sourceUnit),
      mValue(original.mValue ? original.mValue->Clone() : nullptr) {}

std::unique_ptr<DeclarationSymbol> ConstantSymbol::Clone(
    SourceUnitDependencyLink* sourceUnit) const {
  return std::make_unique<ConstantSymbol>(*this, sourceUnit);
}

ConstantValue ConstantSymbol::GetValue() const {
  return KV_CHECK(mValue) ? mValue->GetValue() : ConstantValue();
}

IRDataType ConstantSymbol::GetType() const {
  return KV_CHECK(mValue) ? mValue->GetType() : IRDataType();
}

void ConstantSymbol::SetType(const IRDataType& type) {
  if (KV_CHECK(mValue)) mValue->SetType(type);
}

void ConstantSymbol::ResolveTypes(TypeVisitor& visitor) {
  // A constant without a term is passed over quietly here, while GetValue, GetType and SetType
  // report it through a failed check.
  if (mValue) mValue->SetType(visitor.Visit(mValue->GetType(), mParent));
}

void ConstantSymbol::ResolveConstants(ConstantVisitor& visitor) {
  ResolveAttributeValues(visitor, mParent);
  ResolveTerm(visitor, mValue, mParent);
}

KORVstring ConstantSymbol::MakePrototype(const MemberSymbol* container) const {
  if (!KV_CHECK(container)) return {};
  KORVstring text = AttributesPrototype();
  // Members of an enum are written as a bare name and value, such as "Red = 1"; elsewhere the
  // scope and "Const" come first.
  if (!container->IsA(kEnum)) {
    text += ScopePrototype(container, mScope);
    text += "Const ";
  }
  if (!KV_CHECK(mValue)) return text;
  return text + Name() + KORVstring(" = ") + mValue->toString() + KORVstring("\n");
}

namespace {

// A constant's value as a number, read by its type as its source text would be: Boolean, Color
// and the texts are no numbers.
struct Number {
  bool real = false;
  double realValue = 0;
  int64_t integerValue = 0;
};

Number NumberOf(const ConstantValue& value, const IRDataType& type) {
  Number number;
  // The number stays an integer 0, so a value that is not numeric becomes 0 when the declared type
  // is a number.
  if (!type.IsNumeric()) return number;
  switch (value.StoredKind()) {
    case ConstantValue::kStoredReal32: number = {true, value.Real32(), 0}; break;
    case ConstantValue::kStoredReal64: number = {true, value.Real64(), 0}; break;
    case ConstantValue::kStoredSInt32:
    case ConstantValue::kStoredSInt64: {
      const int64_t stored = IntegerValueOf(value);
      // Storage is signed, so the unsigned types have to be read back through their own width: a
      // stored -1 is 255 as UInt8 and 4294967295 as UInt32.
      switch (type.GetMainType()) {
        case kUInt8Type: number.integerValue = static_cast<uint8_t>(stored); break;
        case kUInt16Type: number.integerValue = static_cast<uint16_t>(stored); break;
        case kUInt32Type: number.integerValue = static_cast<uint32_t>(stored); break;
        case kUInt64Type:
          // Beyond the signed range the number saturates, as its text would parse.
          number.integerValue = stored < 0 ? std::numeric_limits<int64_t>::max() : stored;
          break;
        default: number.integerValue = stored; break;
      }
      break;
    }
    default: break;
  }
  return number;
}

double AsDouble(const Number& number) {
  return number.real ? number.realValue : static_cast<double>(number.integerValue);
}

template <typename Integer>
Integer Saturated(double value) {
  // NaN passes neither comparison below, and casting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  // The largest int64_t has no exact double and rounds up to 2^63, which is already out of range.
  // Testing with >= catches that value before the cast, which would be undefined for it. Values in
  // range lose their fraction: 2.9 gives 2 and -2.9 gives -2.
  if (value >= static_cast<double>(std::numeric_limits<Integer>::max())) {
    return std::numeric_limits<Integer>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<Integer>::min())) {
    return std::numeric_limits<Integer>::min();
  }
  return static_cast<Integer>(value);
}

template <typename Integer>
Integer Saturated(const Number& number) {
  if (number.real) return Saturated<Integer>(number.realValue);
  // Integers are compared as integers, without a detour through double, so large ones such as
  // 9007199254740993 keep their last digit.
  if (number.integerValue > std::numeric_limits<Integer>::max()) {
    return std::numeric_limits<Integer>::max();
  }
  if (number.integerValue < std::numeric_limits<Integer>::min()) {
    return std::numeric_limits<Integer>::min();
  }
  return static_cast<Integer>(number.integerValue);
}

}  // namespace

void SetValueFromImplicitType(ConstantSymbol* constant, const ConstantTerm* value,
                              const IRDataType& declaredType) {
  if (!KV_CHECK(constant) or !KV_CHECK(value)) return;
  const Number number = NumberOf(value->GetValue(), value->GetType());
  // Declared types that no case below converts, such as texts, get the value as it is.
  ConstantValue converted = value->GetValue();
  switch (declaredType.GetMainType()) {
    case kReal32Type: converted = ConstantValue(static_cast<float>(AsDouble(number))); break;
    case kReal64Type: converted = ConstantValue(AsDouble(number)); break;
    case kCurrencyType:
      // Currency is stored as an integer count of ten-thousandths, and further digits are cut off,
      // not rounded: 1.23456 becomes 12345.
      converted = ConstantValue(Saturated<int64_t>(std::trunc(AsDouble(number) * 10000.0)));
      break;
    default:
      if (declaredType.IsInteger()) {
        // Types of up to four bytes share 32-bit storage and wider ones take 64 bits, so the
        // stored kind follows the declared type and not the type of the value.
        converted = declaredType.StorageSize() <= 4 ? ConstantValue(Saturated<int32_t>(number))
                                                    : ConstantValue(Saturated<int64_t>(number));
      }
      break;
  }
  constant->SetValue(MakeConstantValue(converted, declaredType));
}

}  // namespace korvel
