#include "compiler/frontend/declarations/ObjectAccess.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/declarations/Access.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/expressions/Overloads.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

bool IsComputed(SemBase* object, const PropertySymbol* property) {
  return KV_CHECK_AS(object, "base") and KV_CHECK(property) and
         KV_CHECK(property->mCustomAccessors);
}

// The object that the accessor receives as its self: a reference is read through.
SemBase* Receiver(SemBase* object, SemCode* code) {
  IRDataType type = object->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  return CompileRefAs(object, type, code, kImplicit);
}

// A refusal lies at the object as written: the receiver may be code made from it, placed nowhere.
AccessorTarget Target(const SemBase* object, const PropertySymbol* property,
                      const MethodSymbol* accessor, ErrorCode missing) {
  if (property->HasAmbiguousAccessor()) {
    Error(ErrorCode::AmbiguousMethodCall, object->GetSourceRange());
    return AccessorCallTarget(nullptr);
  }
  if (!accessor) Error(missing, object->GetSourceRange());
  return AccessorCallTarget(accessor);
}

TacAddr* Selector(const PropertySymbol* property) {
  return gContext->GetLiteral(static_cast<int64_t>(property->mStorageOffset), kSInt32Type);
}

}  // namespace

SemBase* CheckForNilObject(SemBase* object) {
  if (!KV_CHECK(object)) return object;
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
  // A property of no type is one whose line was a syntax error, reported already.
  if (!IsComputed(object, property) or property->GetType().IsNoType()) {
    return NewSemCode(IRDataType(), nullptr);
  }
  SemCode* code = NewSemCode(property->GetType(), nullptr);
  ResetReturnTemp(code->Result(), code);
  SemBase* receiver = Receiver(object, code);
  const AccessorTarget getter =
      Target(object, property, property->GetGetter(), ErrorCode::ReadFromWriteOnlyProperty);
  code->PushParam(receiver->GetAddr());
  code->PushParam(Selector(property));
  code->AddLine(TacOpcode::Call, getter.target, getter.library, code->GetAddr());
  return code;
}

SemCode* CallPropertySetter(SemBase* object, PropertySymbol* property, SemBase* value) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!IsComputed(object, property) or !KV_CHECK(value)) return code;
  SemBase* receiver = Receiver(object, code);
  const AccessorTarget setter =
      Target(object, property, property->GetSetter(), ErrorCode::AssignToReadOnlyProperty);
  SemBase* converted = CompileRefAs(value, property->GetType(), code, kImplicit);
  code->PushParam(receiver->GetAddr());
  code->PushParam(Selector(property));
  code->PushParam(converted->GetAddr());
  code->AddLine(TacOpcode::Call, setter.target, setter.library);
  return code;
}

namespace {

// The object that a "__New" method of the class being compiled makes, moved into the code's
// result; false when no such method takes the record.
bool AllocateThroughHook(SemCode* record, SemCode* code) {
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current or !IsInstanceContext()) return false;
  const MethodList hooks = current->LookupMethods(WellKnownName(KnownName::New), kPlainCall);
  if (IsEmpty(hooks)) return false;
  SemBase* self = CompileSelf();
  SemCode* argument = NewSemCode(IRDataType(kPtrType), nullptr);
  MethodSymbol* chosen =
      SelectAppropriateVariant(hooks, self->GetType(), argument, kRequireFunctionResult, nullptr);
  // Unchosen, the record's code stays with the record, for the plain allocation to take.
  if (!chosen) return false;
  TacAddr* recordAddr = record->GetAddr();
  argument->Append(record);
  argument->Store(recordAddr, argument->GetAddr());
  SemCode* call = CompileCall(chosen, self, argument);
  if (!KV_CHECK_AS(call, "allocCode")) return false;
  code->Append(call);
  // Whatever the hook answers must be an object of the class, and one: it is checked before the
  // constructor runs, and the reference moves into the result.
  SemBase* made = CompileTypecast(code->GetType(), call, SourceRange());
  TacAddr* madeAddr = made->GetAddr();
  code->Append(made);
  code->Store(madeAddr, code->GetAddr());
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, madeAddr);
  SemBase* checked = CheckForNilObject(NewSemValue(code->GetAddr(), nullptr));
  if (checked->Code()) code->Append(checked);
  return true;
}

// The constructor that the arguments choose, or null once it is reported why none does; a class
// without constructors takes no arguments.
MethodSymbol* ChooseConstructor(ClassSymbol* cls, const IRDataType& type, SemBase* arguments,
                                const SourceRange& range) {
  auto refusal = ErrorCode::None;
  const MethodList constructors =
      cls->LookupMethods(WellKnownName(KnownName::Constructor), kPlainCall);
  MethodSymbol* chosen = nullptr;
  if (!IsEmpty(constructors)) {
    chosen =
        SelectAppropriateVariant(constructors, type, arguments, kProhibitFunctionResult, &refusal);
  }
  if (chosen) {
    if (!CurrentlyHasPermissionToAccessFunction(cls, chosen)) {
      Error(ErrorCode::ConstructorIsProtected, range);
    }
    CheckDeprecation(chosen, range);
    return chosen;
  }
  for (const ClassSymbol* level = cls; level; level = level->SuperclassSymbol()) {
    if (!IsEmpty(level->LookupMethods(level->Name(), kPlainCall))) {
      WarningWithoutInfo(WarningCode::OldStyleConstructor, range);
      break;
    }
  }
  if (!IsEmpty(constructors) or arguments) {
    // Too many arguments are shown as such; any other refusal is the whole New's.
    const bool tooMany = refusal == ErrorCode::TooManyParameters and arguments;
    Error(refusal != ErrorCode::None ? refusal : ErrorCode::IncompatibleParameterList,
          tooMany ? arguments->GetSourceRange() : range);
  }
  return nullptr;
}

// The arguments with every one that the constructor takes by value evaluated and converted in
// code already, so that an argument that raises does so before there is an object: its
// destructor must not run when its constructor never began. A ByRef argument is a variable,
// which has nothing to evaluate.
SemBase* EvaluateArguments(MethodSymbol* constructor, SemBase* arguments, SemCode* code) {
  const std::vector<SemBase*> given = ListItems(arguments);
  std::vector<SemBase*> evaluated = given;
  // The receiver is argument 0 of the match.
  const ArgumentMatch match = MatchArguments(constructor, given.size() + 1);
  for (uint32_t i = 1; i < match.bindings.size(); ++i) {
    const ParameterBinding& binding = match.bindings[i];
    const IRDataType type = constructor->GetParameter(i)->GetType();
    const bool packed = binding.source == ParameterBinding::kPacked;
    if (type.GetMainType() == kReferenceType) continue;
    if (!packed and binding.source != ParameterBinding::kArgument) continue;
    const IRDataType passed = packed and type.IsArray() ? type.AsElement() : type;
    const uint32_t count = packed ? binding.count : 1;
    for (uint32_t k = binding.first - 1; k < binding.first - 1 + count; ++k) {
      if (!given[k]->Code()) continue;
      evaluated[k] = FlattenExpression(CompileRefAs(given[k], passed, code), code);
    }
  }
  // The given items are linked as the siblings of their list, so a new list takes copies of those
  // that stay. A placeholder has no copy; then the given list serves, its evaluated items empty of
  // code and converted once more.
  SemBase* list = nullptr;
  for (uint32_t k = 0; k < given.size(); ++k) {
    if (evaluated[k] != given[k]) {
      list = AppendSem(list, evaluated[k]);
    } else if (given[k]->GetTag() != SemBase::kBaseTag) {
      list = AppendSem(list, given[k]->Clone());
    } else {
      return arguments;
    }
  }
  return list;
}

}  // namespace

void CreateNewClassInstance(ClassSymbol* cls, SemBase* arguments, SemCode* code,
                            bool callConstructor) {
  if (!KV_CHECK(code) or !KV_CHECK_AS(cls, "newObjClass")) return;
  SemCode* record = LookupClassRecord(cls);
  if (!KV_CHECK_AS(record, "classRec") or !KV_CHECK(gContext)) return;
  if (!callConstructor) {
    KV_CHECK_AS(!arguments, "!args",
                "makes no sense to pass arguments in but not call a constructor");
  }
  MethodSymbol* constructor =
      callConstructor ? ChooseConstructor(cls, code->GetType(), arguments, code->GetSourceRange())
                      : nullptr;
  if (constructor) arguments = EvaluateArguments(constructor, arguments, code);
  if (!AllocateThroughHook(record, code)) {
    TacAddr* recordAddr = record->GetAddr();
    code->Append(record);
    code->PushParam(recordAddr);
    code->CallIntrinsic(Intrinsic::RuntimeNewObject, code->GetAddr());
  }
  if (constructor) {
    code->Append(CompileCall(constructor, NewSemValue(code->GetAddr(), nullptr), arguments));
  }
}

}  // namespace korvel
