/*
 * Compiles member access, operators and logic on Variant values into calls to runtime intrinsics.
 * The lookups match a name against two constant tables: a member becomes a call through
 * VariantCall, while a type constant becomes an Int32 literal with no call. Arithmetic and logical
 * operators also go through VariantCall and yield a Variant, whereas comparisons call one ordering
 * routine and test its Int32 answer to yield a Boolean. Operands are converted to Variant first,
 * so either side of an operator may start as another type.
 */
#include "compiler/frontend/expressions/Variants.h"

#include <vector>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/expressions/Operators.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// Serves both as the type operands are converted to and as the result type of arithmetic and
// logic.
const IRDataType kVariant(kVariantType);

// Each member is a read-only function of the Variant; Equals alone takes an argument.
struct VariantMember {
  const char* name;
  Intrinsic routine;
  // Becomes the type of the code that VariantCall builds, so it has to agree with what the routine
  // writes.
  MainType result;
};

// VariantScopeLookup recognises Equals and DateValue by their routine, not by their name, so a new
// row that reuses either routine gets the same special handling. Sharing other routines is
// harmless, as Int32Value and IntegerValue do.
constexpr VariantMember kVariantMembers[] = {
    {"Type", Intrinsic::VarType, kSInt32Type},
    {"IsNumeric", Intrinsic::RuntimeIsNumeric, kBooleanType},
    {"IsNull", Intrinsic::IsNull, kBooleanType},
    {"IsArray", Intrinsic::VariantIsArray, kBooleanType},
    {"ArrayElementType", Intrinsic::VariantGetArrayElementType, kSInt32Type},
    {"Hash", Intrinsic::VariantHash, kSInt32Type},
    {"Equals", Intrinsic::VariantEqual, kBooleanType},
    {"Int32Value", Intrinsic::VariantToInt32, kSInt32Type},
    {"IntegerValue", Intrinsic::VariantToInt32, kSInt32Type},
    {"UInt32Value", Intrinsic::VariantToUInt32, kUInt32Type},
    {"Int64Value", Intrinsic::VariantToInt64, kSInt64Type},
    {"UInt64Value", Intrinsic::VariantToUInt64, kUInt64Type},
    {"ColorValue", Intrinsic::VariantToColor, kColorType},
    {"SingleValue", Intrinsic::VariantToSingle, kReal32Type},
    {"DoubleValue", Intrinsic::VariantToDouble, kReal64Type},
    {"ObjectValue", Intrinsic::VariantToObject, kObjectType},
    {"StringValue", Intrinsic::VariantToString, kStringType},
    {"BooleanValue", Intrinsic::VariantToBoolean, kBooleanType},
    // Of the type named Date, which the routine's object is cast to.
    {"DateValue", Intrinsic::VariantToDate, kObjectType},
    {"CurrencyValue", Intrinsic::VariantToCurrency, kCurrencyType},
    {"PtrValue", Intrinsic::VariantToPtr, kPtrType},
    {"CStringValue", Intrinsic::VariantToCString, kExternalCStringType},
    {"WStringValue", Intrinsic::VariantToWString, kExternalWStringType},
    {"PStringValue", Intrinsic::VariantToPString, kExternalPStringType},
    {"CFStringRefValue", Intrinsic::VariantToCFStringRef, kCFStringRefType},
    {"WindowPtrValue", Intrinsic::VariantToWindowPtr, kWindowPtrType},
    {"OSTypeValue", Intrinsic::VariantToOSType, kOSTypeType},
};

// The kind codes that the member Type answers.
struct TypeConstant {
  const char* name;
  int32_t value;
};

constexpr TypeConstant kTypeConstants[] = {
    {"TypeNil", 0},      {"TypeInteger", 2},  {"TypeLong", 3},         {"TypeSingle", 4},
    {"TypeDouble", 5},   {"TypeCurrency", 6}, {"TypeDate", 7},         {"TypeString", 8},
    {"TypeObject", 9},   {"TypeBoolean", 11}, {"TypeColor", 16},       {"TypeCString", 18},
    {"TypeWString", 19}, {"TypePString", 20}, {"TypeCFStringRef", 21}, {"TypeWindowPtr", 22},
    {"TypeOSType", 23},  {"TypePtr", 26},     {"TypeStructure", 36},   {"TypeArray", 0x1000},
};

// The result points into the static table, so it stays valid and must not be freed; null means the
// name is no member.
const VariantMember* FindMember(const KORVstring& name) {
  for (const VariantMember& member : kVariantMembers) {
    if (name == member.name) return &member;
  }
  return nullptr;
}

const TypeConstant* FindConstant(const KORVstring& name) {
  for (const TypeConstant& constant : kTypeConstants) {
    if (name == constant.name) return &constant;
  }
  return nullptr;
}

// Arguments arrive as null, as a single expression or as a list. These count as 0, 1 and the
// number of siblings, so a list of a and b gives 2 and an empty list gives 0.
size_t CountArguments(SemBase* arguments) {
  if (!arguments) return 0;
  if (!arguments->IsList()) return 1;
  size_t count = 0;
  for (SemBase* item = arguments->First(); item; item = item->NextSibling()) ++count;
  return count;
}

// Needs non-null arguments; the caller has already established that there is exactly one.
SemBase* FirstArgument(SemBase* arguments) {
  return arguments->IsList() ? arguments->First() : arguments;
}

// Builds code of the given type whose own result receives the routine's answer. Operands are
// passed in the order given, which matters for subtraction, division and the like.
SemCode* VariantCall(Intrinsic routine, const IRDataType& type,
                     const std::vector<SemBase*>& operands) {
  SemCode* code = NewSemCode(type, nullptr);
  // Comes before the operands and the call, because the call writes into this same result. Types
  // without reference counting skip it.
  if (type.RefCounted()) ResetReturnTemp(code->Result(), code);
  std::vector<TacAddr*> values;
  values.reserve(operands.size());
  // Compile every operand before pushing any. An operand may itself contain a call, and its pushes
  // must not land between the parameters of this one.
  for (SemBase* operand : operands)
    values.push_back(CompileRefAs(operand, kVariant, code)->GetAddr());
  for (TacAddr* value : values) code->PushParam(value);
  code->CallIntrinsic(routine, code->GetAddr());
  return code;
}

// A Date is what the type named so is in the script, taken from the routine as an object and cast
// to it, so that nothing else passes for one.
SemBase* DateValue(SemBase* variant, const SourceRange& range) {
  SemCode* object = VariantCall(Intrinsic::VariantToDate, IRDataType(kObjectType), {variant});
  const IRDataType date = ResolveTypeName(KORVstring("Date"));
  // If the name Date does not resolve to a declared object type, the result stays a plain object
  // instead of being cast.
  if (date.GetMainType() != kObjectType or !date.Declaration()) return object;
  return CompileTypecast(date, object, range);
}

}  // namespace

// Tries members, then type constants, then extensions. A name that matches a table but is misused
// also goes to ExtensionLookup, carrying the error found here, so nothing is reported directly in
// this function. A non-null value means the access is an assignment.
SemBase* VariantScopeLookup(SemBase* variant, SemBase* name, SemBase* arguments, SemBase* value,
                            ResultUsage usage) {
  if (!KV_CHECK_AS(variant, "expr") or !KV_CHECK_AS(name, "ident")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  const KORVstring text = name->toString();
  // Held back rather than acted on at once, since a wrong argument count takes precedence over it.
  // For example, assigning to v.Hash(1) yields TooManyParameters, not AssignToReadOnlyProperty.
  ErrorCode pending = ErrorCode::None;
  if (value) {
    pending = ErrorCode::AssignToReadOnlyProperty;
  } else if (usage == kProhibitFunctionResult) {
    pending = ErrorCode::CantIgnoreFunctionResult;
  }
  const size_t count = CountArguments(arguments);
  if (const VariantMember* member = FindMember(text)) {
    const bool equals = member->routine == Intrinsic::VariantEqual;
    ErrorCode error = pending;
    if (equals and count == 0) {
      error = ErrorCode::NotEnoughParameters;
    } else if (count > (equals ? 1U : 0U)) {
      error = ErrorCode::TooManyParameters;
    }
    if (error != ErrorCode::None)
      return ExtensionLookup(variant, name, arguments, value, usage, error);
    // Handled apart because the table can hold only a main type, while this result needs the
    // script's own Date type.
    if (member->routine == Intrinsic::VariantToDate) {
      return DateValue(variant, name->GetSourceRange());
    }
    std::vector<SemBase*> operands = {variant};
    if (equals) operands.push_back(FirstArgument(arguments));
    return VariantCall(member->routine, IRDataType(member->result), operands);
  }
  // The answer depends on the name alone: v.TypeString is the literal 8 whatever v holds.
  if (const TypeConstant* constant = FindConstant(text)) {
    const ErrorCode error = count > 0 ? ErrorCode::TooManyParameters : pending;
    if (error != ErrorCode::None)
      return ExtensionLookup(variant, name, arguments, value, usage, error);
    return NewSemValue(gContext->GetLiteral(constant->value, kSInt32Type), nullptr);
  }
  return ExtensionLookup(variant, name, arguments, value, usage, ErrorCode::UndefinedIdentifier);
}

// Lookup on the type itself, where there is no value to pass to a routine. Only the type constants
// resolve, so Hash is an undefined identifier here, and errors are reported directly instead of
// going to extensions. The first failing test decides the error: unknown name, arguments,
// assignment, then ignored result.
SemBase* StaticVariantScopeLookup(SemBase* typeName, SemBase* name, SemBase* arguments,
                                  SemBase* value, ResultUsage usage) {
  if (!KV_CHECK_AS(typeName, "expr") or !KV_CHECK_AS(name, "ident")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  const TypeConstant* constant = FindConstant(name->toString());
  ErrorCode error = ErrorCode::None;
  if (!constant) {
    error = ErrorCode::UndefinedIdentifier;
  } else if (arguments) {
    error = ErrorCode::TooManyParameters;
  } else if (value) {
    error = ErrorCode::AssignToReadOnlyProperty;
  } else if (usage == kProhibitFunctionResult) {
    error = ErrorCode::CantIgnoreFunctionResult;
  }
  if (error == ErrorCode::None) {
    return NewSemValue(gContext->GetLiteral(constant->value, kSInt32Type), nullptr);
  }
  Error(error, MergeSourceRange(typeName->GetSourceRange(), name->GetSourceRange()));
  return NewSemCode(IRDataType(), nullptr);
}

// Tries the operator as arithmetic first and then as a comparison; the two differ in result type,
// Variant against Boolean.
SemBase* VariantBinop(SemBase* left, int32_t op, SemBase* right) {
  if (!KV_CHECK_AS(left and right, "opA and opB")) return NewSemCode(IRDataType(), nullptr);
  const SourceRange range = MergeSourceRange(left->GetSourceRange(), right->GetSourceRange());
  // None doubles as the mark that the operator is not arithmetic and falls through to the
  // comparisons.
  Intrinsic arithmetic = Intrinsic::None;
  switch (op) {
    case '+': arithmetic = Intrinsic::VariantAdd; break;
    case '-': arithmetic = Intrinsic::VariantSubtract; break;
    case '*': arithmetic = Intrinsic::VariantMultiply; break;
    case '/': arithmetic = Intrinsic::VariantDivide; break;
    case '\\': arithmetic = Intrinsic::VariantIntegerDivide; break;
    case kOperatorMod: arithmetic = Intrinsic::VariantModulo; break;
    case '^': arithmetic = Intrinsic::VariantPower; break;
    default: break;
  }
  if (arithmetic != Intrinsic::None) {
    SemCode* code = VariantCall(arithmetic, kVariant, {left, right});
    // VariantCall creates its code without a range, so the span of both operands is attached
    // afterwards.
    code->SetSourceRange(range);
    return code;
  }
  // Each comparison tests the routine's order against 0; > and >= take their operands the other
  // way round.
  TacOpcode opcode = TacOpcode::Nop;
  // With an order of 1, meaning left is greater, > emits 0 < 1, which is true, while < emits 1 <
  // 0, which is false.
  bool swapped = false;
  switch (op) {
    case '<': opcode = TacOpcode::LT; break;
    case '=': opcode = TacOpcode::EQ; break;
    case '>':
      opcode = TacOpcode::LT;
      swapped = true;
      break;
    case kOperatorLE: opcode = TacOpcode::LE; break;
    case kOperatorNE: opcode = TacOpcode::NE; break;
    case kOperatorGE:
      opcode = TacOpcode::LE;
      swapped = true;
      break;
    default:
      // Reached by an operator in neither switch. Boolean code is still returned after the error,
      // so the caller gets a usable node rather than null.
      Error(ErrorCode::UndefinedOperator, range);
      return NewSemCode(IRDataType(kBooleanType), &range);
  }
  SemCode* code = NewSemCode(IRDataType(kBooleanType), &range);
  // The order needs its own Int32 temporary, because the result of this code is the Boolean
  // written by the final test.
  SemBase* order = code->NewTemp(IRDataType(kSInt32Type), nullptr, true, true);
  TacAddr* a = CompileRefAs(left, kVariant, code)->GetAddr();
  TacAddr* b = CompileRefAs(right, kVariant, code)->GetAddr();
  code->PushParam(a);
  code->PushParam(b);
  code->CallIntrinsic(Intrinsic::VariantCompare, order->GetAddr());
  TacAddr* zero = gContext->GetLiteral(0, kSInt32Type);
  code->AddLine(opcode, swapped ? zero : order->GetAddr(), swapped ? order->GetAddr() : zero,
                code->GetAddr());
  return code;
}

// Both operands are compiled and passed to the routine, so the right one is evaluated whatever the
// left one holds. The result is a Variant, not a Boolean.
SemBase* CompileVariantAnd(SemBase* left, SemBase* right) {
  return VariantCall(Intrinsic::VariantAnd, kVariant, {left, right});
}

SemBase* CompileVariantOr(SemBase* left, SemBase* right) {
  return VariantCall(Intrinsic::VariantOr, kVariant, {left, right});
}

SemBase* CompileVariantXor(SemBase* left, SemBase* right) {
  return VariantCall(Intrinsic::VariantXOr, kVariant, {left, right});
}

SemBase* VariantNot(SemBase* operand) {
  // A null operand gives empty code that still has the Variant type, matching the type of the
  // normal path.
  if (!KV_CHECK_AS(operand, "expr")) return NewSemCode(kVariant, nullptr);
  return VariantCall(Intrinsic::VariantNot, kVariant, {operand});
}

SemBase* VariantNegation(SemBase* operand) {
  if (!KV_CHECK_AS(operand, "expr")) return NewSemCode(kVariant, nullptr);
  return VariantCall(Intrinsic::VariantNegate, kVariant, {operand});
}

}  // namespace korvel
