#include "compiler/frontend/declarations/ObjectAccess.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

bool IsComputed(SemBase* object, const PropertySymbol* property) {
  return KV_CHECK(object, "base") and KV_CHECK(property, "property") and
         KV_CHECK(property->mCustomAccessors, "property->mCustomAccessors");
}

// The object that the accessor receives as its self: a reference is read through.
SemBase* Receiver(SemBase* object, SemCode* code) {
  IRDataType type = object->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  return CompileRefAs(object, type, code, kImplicit);
}

AccessorTarget Target(const SemBase* receiver, const PropertySymbol* property,
                      const MethodSymbol* accessor, ErrorCode missing) {
  if (property->HasAmbiguousAccessor()) {
    Error(ErrorCode::AmbiguousMethodCall, receiver->GetSourceRange());
    return AccessorCallTarget(nullptr);
  }
  if (!accessor) Error(missing, receiver->GetSourceRange());
  return AccessorCallTarget(accessor);
}

TacAddr* Selector(const PropertySymbol* property) {
  return gContext->GetLiteral(static_cast<int64_t>(property->mStorageOffset), kSInt32Type);
}

}  // namespace

SemBase* CheckForNilObject(SemBase* object) {
  if (!KV_CHECK(object, "object")) return object;
  if (!gContext->mPragmas.mNilObjectChecking) return object;
  IRDataType type = object->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  if (type.GetMainType() != kObjectType) return object;
  SemCode* code = NewSemCodeWithResult(object, &object->GetSourceRange());
  SemBase* loaded = CompileRefAs(object, type, code, kImplicit);
  TacAddr* present = NewLabel();
  code->AddLine(TacOpcode::IfNEI, loaded ? loaded->GetAddr() : object->GetAddr(),
                gContext->GetLiteral(0, kSInt32Type), present);
  code->CallIntrinsic(Intrinsic::RuntimeNilObject);
  code->Place(present);
  return code;
}

AccessorTarget AccessorCallTarget(const MethodSymbol* accessor) {
  if (!accessor) return {nilTacAddr, nilTacAddr};
  AccessorTarget operands{gContext->GetStringLiteral(accessor->GetLinkName()), nilTacAddr};
  if (accessor->External())
    operands.library = gContext->GetStringLiteral(accessor->GetLibraryName());
  return operands;
}

SemCode* CallPropertyGetter(SemBase* object, PropertySymbol* property) {
  if (!IsComputed(object, property)) return NewSemCode(IRDataType(), nullptr);
  SemCode* code = NewSemCode(property->GetType(), nullptr);
  ResetReturnTemp(code->Result(), code);
  SemBase* receiver = Receiver(object, code);
  const AccessorTarget getter =
      Target(receiver, property, property->GetGetter(), ErrorCode::ReadFromWriteOnlyProperty);
  code->PushParam(receiver->GetAddr());
  code->PushParam(Selector(property));
  code->AddLine(TacOpcode::Call, getter.target, getter.library, code->GetAddr());
  return code;
}

SemCode* CallPropertySetter(SemBase* object, PropertySymbol* property, SemBase* value) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!IsComputed(object, property) or !KV_CHECK(value, "value")) return code;
  SemBase* receiver = Receiver(object, code);
  const AccessorTarget setter =
      Target(receiver, property, property->GetSetter(), ErrorCode::AssignToReadOnlyProperty);
  SemBase* converted = CompileRefAs(value, property->GetType(), code, kImplicit);
  code->PushParam(receiver->GetAddr());
  code->PushParam(Selector(property));
  code->PushParam(converted->GetAddr());
  code->AddLine(TacOpcode::Call, setter.target, setter.library);
  return code;
}

}  // namespace korvel
