#include "compiler/frontend/expressions/Objects.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileNew(SemBase*, SemBase*, bool) {
  NotBuiltYet("CompileNew");
  return nullptr;
}

SemBase* CompileCType(SemBase* value, SemBase* type) {
  // CType(()) has no value to convert.
  if (!value || !type) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return NewSemCode(IRDataType(kSInt32Type), nullptr);
  }
  const IRDataType target = type->GetType();
  if (!value->GetType().IsResolved() || !target.IsResolved()) return value;
  SemCode* code = NewSemCode(target, nullptr);
  TacAddr* converted = CompileRefAs(value, target, code, kExplicit)->GetAddr();
  TacAddr* result = code->GetAddr();
  // The result holds a reference of its own, and gives up one it may hold from an earlier round.
  if (target.RefCounted()) code->AddLine(TacOpcode::SwapLocks, converted, result);
  code->Store(converted, result);
  return code;
}

SemBase* CompileTypecast(const IRDataType& target, SemBase* argument, const SourceRange& range) {
  SemCode* code = NewSemCode(target, nullptr);
  if (!argument) {
    ErrorAtCurrentLine(ErrorCode::NotEnoughParameters);
    return code;
  }
  if (argument->IsList()) {
    Error(ErrorCode::TooManyParameters, argument->GetSourceRange());
    argument = argument->First();
  }
  TacAddr* result = code->GetAddr();
  ResetReturnTemp(code->Result(), code);
  IRDataType argumentType = argument->GetType();
  if (argumentType.GetMainType() == kReferenceType) argumentType = argumentType.AsElement();
  SemBase* value = CompileRefAs(argument, argumentType, code);
  const IRDataType valueType = value->GetType();
  const MainType from = valueType.GetMainType();
  const MainType to = target.GetMainType();

  if (to == kObjectType && (from == kObjectType || from == kVariantType || from == kNilType)) {
    if (target.Declaration()) {
      NotBuiltYet("LookupClassRecord");
      return code;
    }
    code->Store(value->GetAddr(), result);
    return code;
  }
  const auto isBits = [](const IRDataType& type) {
    return type.IsInteger() || type.GetMainType() == kColorType || type.GetMainType() == kPtrType;
  };
  if (!isBits(target)) {
    TypeMismatchError(range, IRDataType(kPtrType), target);
    return code;
  }
  const bool allowed = target.IsInteger() ? isBits(valueType)
                       : to == kColorType ? valueType.IsInteger()
                                          : valueType.IsInteger() || from == kPtrType;
  if (!allowed) {
    TypeMismatchError(range, target, valueType);
    return code;
  }
  const auto enumOrNone = [](const IRDataType& type) {
    return !type.Declaration() || type.Declaration()->IsA(Symbol::kEnum);
  };
  KV_CHECK(enumOrNone(target), "targetType.Declaration()->IsA( Symbol::kEnum )");
  KV_CHECK(enumOrNone(valueType), "argType.Declaration()->IsA( Symbol::kEnum )");
  if (target.StorageSize() != valueType.StorageSize() ||
      (target.Declaration() && valueType.Declaration())) {
    TypeMismatchError(range, target, valueType);
  }
  code->Store(value->GetAddr(), result);
  return code;
}

SemBase* CompileGetType(SemBase*) {
  NotBuiltYet("CompileGetType");
  return nullptr;
}

bool IsFloatingPointMethodName(const KORVstring& name) { return name == "Equals"; }

SemBase* CompileFloatingPointMethodCall(SemBase* base, SemBase* name, SemBase* arguments, SemBase*,
                                        ResultUsage usage) {
  if (!KV_CHECK(base, "base") or !KV_CHECK(name, "ident") or
      !KV_CHECK(IsFloatingPointMethodName(name->toString()), "false")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  if (!arguments) {
    Error(ErrorCode::NotEnoughParameters, name->GetSourceRange());
    return NewSemCode(IRDataType(), nullptr);
  }
  if (usage == kProhibitFunctionResult) {
    Error(ErrorCode::CantIgnoreFunctionResult,
          MergeSourceRange(base->GetSourceRange(), name->GetSourceRange()));
  }
  SemBase* other = arguments->IsList() ? arguments->First() : arguments;
  SemBase* maxUlps = other->NextSibling();
  if (maxUlps) {
    for (SemBase* extra = maxUlps->NextSibling(); extra; extra = extra->NextSibling()) {
      Error(ErrorCode::TooManyParameters, extra->GetSourceRange());
    }
  }
  SemCode* code = NewSemCode(IRDataType(kBooleanType), nullptr);
  code->SetSourceRange(SourceRange());
  ResetReturnTemp(code->Result(), code);
  IRDataType common = CommonOperandType(base->GetType(), other->GetType());
  if (common.IsNoType()) {
    TypeMismatchError(MergeSourceRange(base->GetSourceRange(), other->GetSourceRange()),
                      base->GetType(), other->GetType());
    common = base->GetType();
  }
  TacAddr* a = CompileRefAs(base, common, code, kExplicit)->GetAddr();
  TacAddr* b = CompileRefAs(other, common, code, kExplicit)->GetAddr();
  SemBase* ulps = maxUlps;
  if (!ulps or !ulps->IsConstant()) {
    if (ulps) Error(ErrorCode::MaxUlpsMustBeConstant, ulps->GetSourceRange());
    ulps = NewSemValue(gContext->GetLiteral(1, kUInt32Type), nullptr);
  }
  SemBase* m = CompileRefAs(ulps, IRDataType(kUInt32Type), code, kExplicit);
  const auto steps = m->IsConstant() ? static_cast<uint32_t>(m->GetValue().SInt32()) : 1u;
  if (steps >= 4194304u) Error(ErrorCode::MaxUlpsOutOfRange, m->GetSourceRange());
  if (steps == 0) {
    code->AddLine(TacOpcode::EQ, a, b, code->GetAddr());
    return code;
  }
  code->PushParam(a);
  code->PushParam(b);
  code->PushParam(m->GetAddr());
  code->CallIntrinsic(common.GetMainType() == kReal64Type ? Intrinsic::RuntimeDoubleAlmostEquals
                                                          : Intrinsic::RuntimeSingleAlmostEquals,
                      code->GetAddr());
  return code;
}

}  // namespace korvel
