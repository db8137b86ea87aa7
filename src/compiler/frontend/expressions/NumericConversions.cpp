/*
 * Answers which type two operands share and whether one type may stand where another is wanted,
 * and converts numeric values. A constant passes through ReadNumber and, for an integer target,
 * IntegerBits and NarrowToWidth, and comes out as a literal without adding a line; what cannot be
 * folded gets a Cvt line in the caller's code. CanConvert and CommonOperandType look at types
 * alone, so they can be asked before anything is emitted. An enumeration is an integer type with a
 * declaration, which is why several rules test the declaration and not just the main type.
 */
#include "compiler/frontend/expressions/NumericConversions.h"

#include <string_view>

#include "abi/NumberRules.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Delegates.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// A type without a declaration, such as a plain Int32, answers false instead of having a null
// pointer followed.
bool DeclarationIs(const IRDataType& type, Symbol::KindId kind) {
  return type.Declaration() && type.Declaration()->IsA(kind);
}

// A numeric constant as the conversion reads it: integers exactly, with their signedness, reals
// as doubles.
struct Number {
  bool isReal = false;
  // The UInt64 value 18446744073709551615 is held here as -1; isUnsigned64 tells AsDouble to read
  // it back unsigned.
  int64_t bits = 0;  // an integer's value; UInt64 values keep their bits
  bool isUnsigned64 = false;
  // Holds the value only when isReal is set; otherwise bits does.
  double real = 0;

  double AsDouble() const {
    if (isReal) return real;
    return isUnsigned64 ? static_cast<double>(static_cast<uint64_t>(bits))
                        : static_cast<double>(bits);
  }
};

// Goes by how the value is stored, not by its language type, so a real found under an integer or
// Currency type is still read. A kind of storage that is not a number gives 0.
int64_t StoredInteger(const ConstantValue& value) {
  switch (value.StoredKind()) {
    case ConstantValue::kStoredSInt32: return value.SInt32();
    case ConstantValue::kStoredSInt64: return value.SInt64();
    case ConstantValue::kStoredReal32: return RealToInteger<int64_t>(value.Real32());
    case ConstantValue::kStoredReal64: return RealToInteger<int64_t>(value.Real64());
    default: return 0;
  }
}

double StoredReal(const ConstantValue& value) {
  switch (value.StoredKind()) {
    case ConstantValue::kStoredReal32: return value.Real32();
    case ConstantValue::kStoredReal64: return value.Real64();
    // A real constant that is stored as the integer 3 reads as 3.0 this way.
    default: return static_cast<double>(StoredInteger(value));
  }
}

Number ReadNumber(const IRDataType& type, const ConstantValue& value) {
  Number number;
  switch (type.GetMainType()) {
    case kUInt8Type:
    case kUInt16Type:
    // The cast undoes signed 32-bit storage: a UInt32 4294967295 stored as -1 becomes 4294967295
    // again. Without it the sign would spread over 64 bits, and folding to Int64 would give -1.
    case kUInt32Type: number.bits = static_cast<uint32_t>(StoredInteger(value)); break;
    case kUInt64Type:
      number.bits = StoredInteger(value);
      number.isUnsigned64 = true;
      break;
    case kReal32Type:
    case kReal64Type:
      number.isReal = true;
      number.real = StoredReal(value);
      break;
    case kCurrencyType:
      number.isReal = true;
      // This double serves the real targets; for integer targets IntegerBits goes back to the
      // stored integer.
      number.real = static_cast<double>(StoredInteger(value)) / kCurrencyScale;
      break;
    default: number.bits = StoredInteger(value); break;
  }
  return number;
}

// A real or Currency becomes an integer as the run-time conversion makes it: through the
// saturating conversion of 32 bits, of the target's signedness, for types of that width or less,
// and of 64 bits for the others. Integers keep their bits.
int64_t IntegerBits(const IRDataType& sourceType, MainType target, const ConstantValue& value,
                    const Number& number) {
  const bool currency = sourceType.GetMainType() == kCurrencyType;
  if (!currency and !number.isReal) return number.bits;
  const auto convert = [&]<typename Integer>() -> int64_t {
    // Currency truncates exactly, without passing through a double.
    return static_cast<int64_t>(currency ? CurrencyToInteger<Integer>(StoredInteger(value))
                                         : RealToInteger<Integer>(number.real));
  };
  // The 32-bit step shows when a real is out of range. 5e9 to Int16 saturates to 2147483647, which
  // NarrowToWidth then cuts to -1; -5.0 to UInt8 saturates to 0, whereas the integer -5 wraps to
  // 251.
  switch (target) {
    case kSInt64Type: return convert.operator()<int64_t>();
    case kUInt64Type: return convert.operator()<uint64_t>();
    case kSInt8Type:
    case kSInt16Type:
    case kSInt32Type: return convert.operator()<int32_t>();
    default: return convert.operator()<uint32_t>();
  }
}

// The bits narrowed to the width of the integer type, extended by its sign.
int64_t NarrowToWidth(int64_t bits, MainType type) {
  // As Int8, 200 becomes -56; as Int16, 65535 becomes -1. The 64-bit types pass through, since the
  // bits already have their width.
  switch (type) {
    case kSInt8Type: return static_cast<int8_t>(bits);
    case kUInt8Type: return static_cast<uint8_t>(bits);
    case kSInt16Type: return static_cast<int16_t>(bits);
    case kUInt16Type: return static_cast<uint16_t>(bits);
    case kSInt32Type: return static_cast<int32_t>(bits);
    case kUInt32Type: return static_cast<uint32_t>(bits);
    default: return bits;
  }
}

KORVstring SourceText(const IRDataType& type, const ConstantValue& value) {
  // The stored integer is scaled, so it is divided first; otherwise the text could not be compared
  // with that of the converted value.
  if (type.GetMainType() == kCurrencyType) {
    return FormatRealLiteral(static_cast<double>(StoredInteger(value)) / kCurrencyScale);
  }
  return ConstantValue::ToString(value, type);
}

// Makes 3.0 and 3 equal as texts, so that folding a whole real into an integer raises no warning.
// The result points into the caller's string, which must outlive it.
std::string_view WithoutPointZero(std::string_view text) {
  if (text.ends_with(".0")) text.remove_suffix(2);
  return text;
}

DiagnosticInfo TypesInfo(const IRDataType& original, const IRDataType& newType) {
  return {{KORVstring("OriginalType"), original.ToString()},
          {KORVstring("NewType"), newType.ToString()}};
}

void WarnOfConversion(WarningCode code, const SourceRange& range, const IRDataType& original,
                      const IRDataType& newType) {
  Warning(code, range, TypesInfo(original, newType));
}

// The warning an implicit conversion of a non-constant value deserves, if any.
bool ConversionWarning(const IRDataType& source, const IRDataType& target, WarningCode* code) {
  *code = WarningCode::ConversionPrecision;
  // Size is tested before sign, so Int64 to UInt32 warns of precision and not of the sign.
  if (source.StorageSize() > target.StorageSize()) return true;
  if (source.GetMainType() == kCurrencyType && target.GetMainType() != kCurrencyType) return true;
  if (source.IsFloat() != target.IsFloat()) {
    if (!source.IsInteger()) return true;
    // A Real32 holds integers of up to 2 bytes exactly and a Real64 those of up to 4, so just the
    // wider ones warn: Int32 to Real32 does, Int16 to Real32 does not.
    if (target.GetMainType() == kReal32Type) return source.StorageSize() >= 4;
    if (target.GetMainType() == kReal64Type) return source.StorageSize() == 8;
    return false;
  }
  if (source.IsSigned() != target.IsSigned() && target.IsInteger()) {
    *code = WarningCode::ConversionSign;
    // A signed source may be negative at any width, so Int8 to UInt32 warns. An unsigned one is at
    // risk only at equal width: UInt32 to Int32 warns, UInt8 to Int32 does not.
    return source.IsSigned() || source.StorageSize() == target.StorageSize();
  }
  return false;
}

// Leaves out enumerations, which are numeric but carry a declaration.
bool IsNumericWithoutDeclaration(const IRDataType& type) {
  return type.IsNumeric() && !type.Declaration();
}

bool IsStringLike(const IRDataType& type) {
  return type.GetMainType() == kStringType || type.IsExternalString();
}

}  // namespace

bool IsEnumType(const IRDataType& type) {
  return type.IsInteger() && DeclarationIs(type, Symbol::kEnum);
}

// An object type without a declaration fails both this test and IsInterfaceType.
bool IsClassType(const IRDataType& type) {
  return type.GetMainType() == kObjectType && DeclarationIs(type, Symbol::kClass);
}

bool IsInterfaceType(const IRDataType& type) {
  return type.GetMainType() == kObjectType && DeclarationIs(type, Symbol::kInterface);
}

// A reference to a Variant counts as well, so callers need not dereference the type first.
bool IsVariantType(const IRDataType& type) {
  return type.GetMainType() == kVariantType ||
         (type.GetMainType() == kReferenceType && type.GetElementType() == kVariantType);
}

bool IsVariantOrNil(const IRDataType& type) {
  return type.GetMainType() == kNilType || IsVariantType(type);
}

// The literal is built from the main type alone, so a declaration on newType, such as an
// enumeration, is not carried over to the result.
SemBase* ConvertNumericConstant(const IRDataType& sourceType, const IRDataType& newType,
                                const ConstantValue& value, bool warn, const SourceRange& range) {
  const Number number = ReadNumber(sourceType, value);
  const MainType target = newType.GetMainType();
  TacAddr* literal = nullptr;
  switch (target) {
    case kSInt8Type:
    case kUInt8Type:
    case kSInt16Type:
    case kUInt16Type:
    case kSInt32Type:
    case kUInt32Type:
    case kSInt64Type:
    case kUInt64Type:
      // 300.7 to UInt8 is first truncated to 300 by IntegerBits and then wrapped to 44 by
      // NarrowToWidth.
      literal = gContext->GetLiteral(
          NarrowToWidth(IntegerBits(sourceType, target, value, number), target), target);
      break;
    case kReal32Type:
      literal = gContext->GetTypedLiteral(ConstantValue(static_cast<float>(number.AsDouble())),
                                          IRDataType(kReal32Type));
      break;
    case kReal64Type:
      literal =
          gContext->GetTypedLiteral(ConstantValue(number.AsDouble()), IRDataType(kReal64Type));
      break;
    // CompileNumericConversion takes this null as the sign to convert at run time.
    default: return nullptr;
  }
  if (!KV_CHECK(literal)) return nullptr;
  if (warn) {
    const KORVstring before = SourceText(sourceType, value);
    const KORVstring after = ConstantValue::ToString(literal->GetValue(), IRDataType(target));
    const std::string_view oldText = WithoutPointZero(before.View());
    const std::string_view newText = WithoutPointZero(after.View());
    // Comparing the texts judges the value and not the types. An Int64 constant 5 folded to Int32
    // stays silent; 3.5 to Int32 gives 3 and warns of precision; -1 to UInt32 gives 4294967295 and
    // warns of the sign.
    if (oldText != newText) {
      const bool signChanged = oldText.starts_with('-') != newText.starts_with('-');
      WarnOfConversion(signChanged ? WarningCode::ConversionSign : WarningCode::ConversionPrecision,
                       range, sourceType, newType);
    }
  }
  return NewSemValue(literal, &range);
}

SemBase* CompileNumericConversion(SemBase* value, const IRDataType& newType, SemCode* code,
                                  bool warn) {
  if (!KV_CHECK_AS(value, "op") || !KV_CHECK(code)) return value;
  const IRDataType source = value->GetType();
  if (value->IsConstant()) {
    SemBase* folded =
        ConvertNumericConstant(source, newType, value->GetValue(), warn, value->GetSourceRange());
    // A folded constant has had its warning, judged by its value, and needs no line. One that did
    // not fold goes on like any other value and is judged by its types.
    if (folded) return folded;
  }
  WarningCode warning;
  if (warn && ConversionWarning(source, newType, &warning)) {
    WarnOfConversion(warning, value->GetSourceRange(), source, newType);
  }
  // The temporary has just the main type, so converting to an enumeration yields its underlying
  // integer type. If no temporary can be had, the value is answered unconverted and no line is
  // added.
  SemBase* temporary = code->NewTemp(IRDataType(newType.GetMainType()), nullptr, false, true);
  if (!temporary) return value;
  code->AddLine(TacOpcode::Cvt, value->GetAddr(), nilTacAddr, temporary->GetAddr());
  return temporary;
}

SemBase* CompileEnumConversion(SemBase* value, const IRDataType& newType, SemCode* code) {
  return CompileNumericConversion(value, newType, code, false);
}

namespace {

// The type in which two numbers (pointers count) meet; no type when either is none.
IRDataType CommonNumericType(const IRDataType& a, const IRDataType& b) {
  if (a.IsInteger() && b.IsInteger()) {
    const bool bothUnsigned = !a.IsSigned() && !b.IsSigned();
    // Small integers meet in 32 bits, and mixed signs meet in the signed type: UInt8 with UInt16
    // gives UInt32, Int32 with UInt32 gives Int32, and, below, Int32 with UInt64 gives Int64.
    if (a.StorageSize() <= 4 && b.StorageSize() <= 4) {
      return IRDataType(bothUnsigned ? kUInt32Type : kSInt32Type);
    }
    return IRDataType(bothUnsigned ? kUInt64Type : kSInt64Type);
  }
  const bool aPtr = a.GetMainType() == kPtrType;
  const bool bPtr = b.GetMainType() == kPtrType;
  // Two integers have returned above, so at least one side is a pointer here.
  if ((aPtr || a.IsInteger()) && (bPtr || b.IsInteger())) return IRDataType(kPtrType);
  if (a.GetMainType() == kReal32Type && b.GetMainType() == kReal32Type) return a;
  // An integer beside a Real32 ends here too: Int16 with Real32 gives Real64, not Real32.
  if (a.IsNumeric() && b.IsNumeric()) return IRDataType(kReal64Type);
  return {};
}

// The delegate type that can stand for both, when one of them can.
IRDataType CommonDelegateType(const IRDataType& a, const IRDataType& b) {
  // The casts rely on the caller having tested both types with IsDelegate. The target goes first
  // in DelegateSignaturesMatch, as in ConvertsImplicitly; when both directions match, the left
  // operand's type is chosen.
  const auto* first = static_cast<const DelegateSymbol*>(a.Declaration());
  const auto* second = static_cast<const DelegateSymbol*>(b.Declaration());
  if (DelegateSignaturesMatch(first, second)) return a;
  if (DelegateSignaturesMatch(second, first)) return b;
  return {};
}

// The conversions that only an explicit one makes: between numbers and enumerations, between
// structures, and between Booleans and numbers.
bool ConvertsExplicitly(const IRDataType& target, const IRDataType& source) {
  const MainType to = target.GetMainType();
  const MainType from = source.GetMainType();
  // One enumeration on either side is enough, and two different ones pass as well.
  if ((IsEnumType(target) || IsEnumType(source)) && target.IsNumeric() && source.IsNumeric()) {
    return true;
  }
  if (to == kStructureType && from == kStructureType) return true;
  return (to == kBooleanType && source.IsNumeric()) || (from == kBooleanType && target.IsNumeric());
}

// The conversions that any assignment may make, of distinct types.
bool ConvertsImplicitly(const IRDataType& target, const IRDataType& source) {
  const MainType to = target.GetMainType();
  const MainType from = source.GetMainType();
  // Width and sign play no part here: a conversion that loses digits exists all the same, and the
  // loss is left to the warnings.
  if (IsNumericWithoutDeclaration(target) && IsNumericWithoutDeclaration(source)) return true;
  if (from == kNilType && NilConvertsTo(target)) return true;
  if ((to == kStringType && source.IsExternalString()) ||
      (from == kStringType && target.IsExternalString())) {
    return true;
  }
  if (IsVariantType(source) || IsVariantType(target)) return true;
  if (IsReferenceConvertible(target, source)) return true;
  if (!IsEmpty(LookupConversionOperator(target, source))) return true;
  // Elements are held to reference convertibility alone; the rules above for numbers, strings and
  // Variants are not applied to them.
  if (target.IsArray() && source.IsArray() &&
      IsReferenceConvertible(target.AsElement(), source.AsElement())) {
    return true;
  }
  if (target.IsDelegate() && source.IsDelegate() &&
      DelegateSignaturesMatch(static_cast<const DelegateSymbol*>(target.Declaration()),
                              static_cast<const DelegateSymbol*>(source.Declaration()))) {
    return true;
  }
  // The reverse, from a Ptr to a delegate, has no rule of its own here.
  return to == kPtrType && source.IsDelegate();
}

}  // namespace

IRDataType CommonOperandType(const IRDataType& left, const IRDataType& right) {
  IRDataType a = left.Dereferenced();
  IRDataType b = right.Dereferenced();
  if (a == b) return a;
  // A Variant or nil gives way to the other side, so nil beside a String gives String. This must
  // precede the array test, or nil could not be paired with an array.
  if (IsVariantOrNil(a)) return b;
  if (IsVariantOrNil(b)) return a;
  if (a.IsArray() || b.IsArray()) return {};
  // Enumerations count as integers here: two different ones based on Int32 meet in plain Int32,
  // while two of the same type have returned above.
  if (const IRDataType numeric = CommonNumericType(a, b); !numeric.IsNoType()) return numeric;
  if (IsStringLike(a) && IsStringLike(b)) return IRDataType(kStringType);
  if (a.IsDelegate() && b.IsDelegate()) return CommonDelegateType(a, b);
  return {};
}

bool CanConvert(const IRDataType& target, const IRDataType& givenSource, bool* needs,
                Conversion conversion) {
  IRDataType source = givenSource;
  // A reference is read through only for a target that is not one; two references are compared
  // whole further down.
  if (source.GetMainType() == kReferenceType && target.GetMainType() != kReferenceType) {
    source = source.AsElement();
  } else if (target.GetMainType() == kReferenceType && source.GetMainType() != kReferenceType) {
    // A ByRef argument must be of exactly the referenced type.
    return target.AsElement() == source;
  }
  if (target == source) {
    if (needs) *needs = false;
    return true;
  }
  // Set before the outcome is known, so it means something only when the answer is true.
  if (needs) *needs = true;
  if (conversion == kExplicit && ConvertsExplicitly(target, source)) return true;
  return ConvertsImplicitly(target, source);
}

}  // namespace korvel
