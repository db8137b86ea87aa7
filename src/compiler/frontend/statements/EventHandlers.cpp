// AddHandler and RemoveHandler: a delegate attached to one event of one object, which the event's
// raising reaches through a stub shared by every event of that number and signature.
#include <memory>
#include <string>

#include "abi/RuntimeLayout.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Delegates.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/statements/Calls.h"
#include "compiler/frontend/statements/Exceptions.h"
#include "support/Failure.h"
#include "text/Characters.h"

namespace korvel {

namespace {

// The event of the name that the class declares, or the nearest ancestor.
MethodSymbol* FindEvent(const ClassSymbol* cls, const KORVstring& name) {
  // The chain starts at the class itself, so its own event hides one of the same name further up.
  for (const ClassSymbol* level : SuperclassChain(cls)) {
    if (MethodSymbol* event = level->LookupEvent(name)) return event;
  }
  return nullptr;
}

// A handler takes the raising object first, then the event's arguments, and gives the event's
// result.
IRDataType MakeAddHandlerStubPrototype(const MethodSymbol* event, const IRDataType& objectType) {
  // A throwaway method that only carries the parameter list from which the delegate type is made.
  MethodSymbol prototype{KORVstring()};
  auto me = std::make_unique<ParameterSymbol>(KORVstring("me"));
  me->SetType(objectType);
  prototype.AddParameter(std::move(me));
  for (uint32_t index = 0; index < event->CountParameters(); ++index) {
    const ParameterSymbol* parameter = event->GetParameter(index);
    // The raising object is already there as "me", so an implicit self is left out: an event with
    // self and x gives a handler taking me and x, not me, self and x.
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) continue;
    auto copy = std::make_unique<ParameterSymbol>(parameter->Name());
    copy->SetType(parameter->GetType());
    prototype.AddParameter(std::move(copy));
  }
  prototype.SetReturnType(event->GetReturnType());
  return MakeImplicitDelegateType(&prototype);
}

// Called as the event's handler with the raising object and the event's arguments: invokes the
// delegate attached to this event of this object with the same arguments, the object first, and
// gives back its result.
SemCode* MakeAddHandlerStub(const MethodSymbol* event, const IRDataType& delegateType,
                            const KORVstring& name) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  const DeclarationSymbol* declaration = delegateType.Declaration();
  // Returns before the symbol table is pushed, so that pushes and pops stay balanced.
  if (!declaration or !declaration->IsA(Symbol::kDelegate)) return code;
  // The stub is built in the middle of compiling another method. Its own table keeps its
  // temporaries apart from that method's, and must be popped before returning.
  const uint32_t scope = PushSymTable(std::make_unique<MethodSymbolTable>(name));
  code->AddLine(TacOpcode::Enter, gContext->GetStringLiteral(name), Int32Literal(scope));
  auto passing = [&](const IRDataType& type) {
    return code->NewTemp(type, nullptr, false, false)->GetAddr();
  };
  const uint32_t count = event->CountParameters();
  std::vector<TacAddr*> arguments(count);
  // Parameters are fetched from the last to the first: with three, arguments[2] is filled first
  // and arguments[0], the raising object, last. That one is typed as a plain object, because
  // events of different classes can share the stub.
  for (uint32_t index = count; index-- > 0;) {
    arguments[index] =
        passing(index == 0 ? IRDataType(kObjectType) : event->GetParameter(index)->GetType());
    code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, arguments[index]);
  }
  const BuildTarget& target = gContext->mTarget;
  TacAddr* table = passing(IRDataType(kPtrType));
  // Held for the call: the handler may detach itself, which releases the table's reference.
  TacAddr* delegate = code->NewTemp(delegateType, nullptr, true, true)->GetAddr();
  // Must run before the delegate is loaded below; afterwards it would wipe the loaded reference.
  InitializeSymbols(gContext->mSymbols, code);
  TacAddr* invoker = passing(IRDataType(kPtrType));
  code->AddLine(TacOpcode::Peek, arguments[0],
                Int32Literal(target.RuntimeStructureOffset(LayoutField::ObjectEvents)), table);
  // The table holds one entry per event slot, and the handler sits at a fixed place in each. If
  // that place were 8 and an entry took 16 bytes, slot 3 would be read at 8 + 3 * 16 = 56.
  code->AddLine(TacOpcode::Peek, table,
                Int32Literal(target.RuntimeStructureOffset(LayoutField::EventAddedHandler) +
                             static_cast<int64_t>(event->GetSlot()) *
                                 target.RuntimeStructureSize(LayoutRecord::EventEntry)),
                delegate);
  // Peek copies the pointer without counting it. This lock adds the reference that the release at
  // the end of the stub gives up.
  code->AddLine(TacOpcode::Lock, delegate);
  code->AddLine(TacOpcode::Peek, delegate,
                Int32Literal(target.RuntimeStructureOffset(LayoutField::DelegateInvoker)), invoker);
  const IRDataType returnType = event->GetReturnType();
  TacAddr* result = returnType.IsNoType() ? nilTacAddr : passing(returnType);
  // The invoker takes the delegate itself ahead of the event's arguments, so the raising object
  // comes second.
  code->PushParam(delegate);
  for (TacAddr* argument : arguments) code->PushParam(argument);
  code->AddLine(TacOpcode::CallPtr, invoker, nilTacAddr, result);
  // The releases are collected apart and handed to the exception handler's builder instead of
  // being appended here directly.
  SemCode* release = NewSemCode(IRDataType(), nullptr);
  FinalizeSymbols(gContext->mSymbols, release);
  code->Append(MakeDefaultExceptionHandler(release));
  // An event without a result leaves with nilTacAddr here.
  code->AddLine(TacOpcode::Leave, result);
  PopSymTable();
  return code;
}

TacAddr* LookupAddHandlerStub(const MethodSymbol* event, const IRDataType& delegateType,
                              SemCode* code) {
  // Slot and signature together are the key: slot 2 gives "AddHandler.Stub.2" followed by the
  // signature. The stub takes nothing else from the event that would tell two such events apart,
  // so the first use builds it and later ones find it by name.
  const KORVstring name = KORVstring("AddHandler.Stub.") +
                          LongToString(static_cast<int32_t>(event->GetSlot())) +
                          MethodTypeSignature(event);
  if (!gContext->HasInvokerStub(name)) {
    gContext->AddInvokerStub(MakeAddHandlerStub(event, delegateType, name), name);
  }
  TacAddr* stub = code->NewTemp(IRDataType(kPtrType), nullptr, false, false)->GetAddr();
  // The address is taken by name, so the code using the stub needs no hold on the stub's own code.
  code->AddLine(TacOpcode::FuncPtr, gContext->GetStringLiteral(name), nilTacAddr, stub);
  return stub;
}

}  // namespace

SemBase* CompileAddRemoveHandler(SemBase* object, SemBase* eventName, SemBase* handler, bool add) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK_AS(object, "baseExpr") or !KV_CHECK_AS(eventName, "eventIdentifier") or
      !KV_CHECK_AS(handler, "delegate")) {
    return code;
  }
  IRDataType type = object->GetType();
  // An object passed by reference is judged by the type it refers to.
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  const DeclarationSymbol* declaration = type.Declaration();
  if (type.GetMainType() != kObjectType or !declaration or !declaration->IsA(Symbol::kClass)) {
    Error(ErrorCode::MustUseObjectsWithAddRemoveHandler, object->GetSourceRange(),
          {{KORVstring("Keyword"), KORVstring(add ? "AddHandler" : "RemoveHandler")}});
    return code;
  }
  const KORVstring name = eventName->toString();
  const MethodSymbol* event = FindEvent(static_cast<const ClassSymbol*>(declaration), name);
  if (!event) {
    Error(ErrorCode::EventDoesNotExist, eventName->GetSourceRange(),
          {{KORVstring("TypeName"), type.ToString()}, {KORVstring("EventName"), name}});
    return code;
  }
  // A literal Nil is known to fail already, so the run-time nil error takes the place of the whole
  // statement.
  if (handler->GetType().GetMainType() == kNilType) {
    code->CallIntrinsic(Intrinsic::RuntimeNilObject);
    return code;
  }
  const IRDataType prototype = MakeAddHandlerStubPrototype(event, type);
  // The object's code goes in before the handler's, which keeps the order of evaluation that the
  // source shows.
  TacAddr* target =
      CompileRefAs(CheckForNilObject(object), IRDataType(kObjectType), code)->GetAddr();
  SemBase* delegate = CompileRefAs(CheckForNilObject(handler), prototype, code);
  // Uses the delegate's type after the conversion, since the stub keeps a temporary of that type
  // for the call.
  TacAddr* stub = LookupAddHandlerStub(event, delegate->GetType(), code);
  // Both routines take the same four arguments in this order: object, slot, stub, delegate.
  // RemoveHandler looks the stub up under the same name as AddHandler, so for the same event both
  // pass the same stub.
  code->PushParam(target);
  code->PushParam(Int32Literal(event->GetSlot()));
  code->PushParam(stub);
  code->PushParam(delegate->GetAddr());
  code->CallIntrinsic(add ? Intrinsic::RuntimeAddEventHandler
                          : Intrinsic::RuntimeRemoveEventHandler);
  return code;
}

}  // namespace korvel
