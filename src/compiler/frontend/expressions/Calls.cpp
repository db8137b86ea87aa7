#include "compiler/frontend/expressions/Calls.h"

#include <algorithm>
#include <cctype>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

#include "abi/RuntimeLayout.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/expressions/Overloads.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

const IRDataType kPtr(kPtrType);

SemBase* Temporary(SemCode* code, const IRDataType& type) {
  return code->NewTemp(type, nullptr, true, true);
}

// The receiver's own reference for the length of the call: the arguments may clear the variable
// it came from, and the call must not reach a freed object. Argument passing takes it for every
// receiver that arguments follow, unless the receiver is a temporary that holds one already, or a
// local variable that keeps its value through the arguments, none of which is the variable itself,
// which a ByRef parameter would let the callee write.
SemBase* HoldReceiver(SemBase* receiver, std::span<SemBase* const> arguments, SemCode* code) {
  SemBase* value = FlattenExpression(receiver, code);
  if (!value->GetType().RefCounted() or value->IsConstant() or IsHeldTemporary(value, code)) {
    return value;
  }
  const auto names = [&](SemBase* argument) {
    return argument->IsValue() and argument->GetAddr() == value->GetAddr();
  };
  if (KeepsValueThrough(value->GetAddr(), arguments) and std::ranges::none_of(arguments, names)) {
    return value;
  }
  SemBase* held = Temporary(code, value->GetType());
  code->Store(value->GetAddr(), held->GetAddr());
  code->AddLine(TacOpcode::Lock, held->GetAddr());
  return held;
}

// The base as a value of its referenced type, when it is a reference.
SemBase* Dereferenced(SemBase* base, SemCode* code) {
  const IRDataType type = base->GetType();
  if (type.GetMainType() != kReferenceType) return base;
  return CompileRefAs(base, type.AsElement(), code);
}

// The library operand of a call by name: its text, or none.
TacAddr* LibraryOperand(const MethodSymbol* target) {
  const KORVstring library = target->GetLibraryName();
  return library.Length() > 0 ? StringLiteral(library) : nilTacAddr;
}

bool HasLinkName(const MethodSymbol* target) {
  return KV_CHECK(target->GetLinkName().Length() > 0);
}

void CallNormal(MethodSymbol* target, SemBase* base, SemBase* arguments, TacAddr* result,
                SemCode* code) {
  PushArguments(target, base, arguments, code);
  if (!HasLinkName(target)) return;
  code->AddLine(TacOpcode::Call, StringLiteral(target->GetLinkName()), LibraryOperand(target),
                result);
  ApplyCFStringCreateRule(target, code, result);
}

void CallVtable(MethodSymbol* target, SemBase* base, SemBase* arguments, TacAddr* result,
                SemCode* code) {
  if (!KV_CHECK_AS(base, "baseExpr")) return;
  IRDataType type = base->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  if (!KV_CHECK_AS(type.GetMainType() == kObjectType,
                   "baseExprType.GetMainType() == kObjectType")) {
    return;
  }
  DeclarationSymbol* declaration = type.Declaration();
  if (declaration and declaration->IsA(Symbol::kInterface)) {
    // The method may come from an aggregated interface, whose own table holds it.
    const InterfaceSymbol* owner =
        static_cast<const InterfaceSymbol*>(declaration)->LookupMethodOwner(target);
    if (!owner) {
      Error(ErrorCode::Syntax, base->GetSourceRange());
    } else if (!(owner->InstanceType() == type)) {
      type = owner->InstanceType();
    }
  }
  SemBase* receiver = CompileRefAs(base, type, code);
  DeclarationSymbol* host = receiver->GetType().Declaration();
  if (!KV_CHECK_AS(host, "hostType")) return;
  if (host->IsA(Symbol::kInterface)) {
    // The object's class has a table of its own for the interface, which the host finds.
    SemCode* record = LookupInterfaceRecord(static_cast<InterfaceSymbol*>(host));
    if (!KV_CHECK_AS(record, "interfacePtr")) return;
    receiver = FlattenExpression(receiver, code);
    TacAddr* recordAddr = record->GetAddr();
    code->Append(record);
    SemBase* table = Temporary(code, kPtr);
    code->PushParam(receiver->GetAddr());
    code->PushParam(recordAddr);
    code->CallIntrinsic(Intrinsic::RuntimeLookupInterfaceVtable, table->GetAddr());
    PushArguments(target, receiver, arguments, code);
    SemBase* function = Temporary(code, kPtr);
    code->AddLine(TacOpcode::Peek, table->GetAddr(),
                  Int32Literal(static_cast<int64_t>(target->GetSlot()) *
                               gContext->mTarget.RuntimeStructureSize(LayoutRecord::VtableSlot)),
                  function->GetAddr());
    code->AddLine(TacOpcode::CallPtr, function->GetAddr(), nilTacAddr, result);
  } else if (host->IsA(Symbol::kClass)) {
    // The receiver is the first argument pushed; the back ends take the table from it.
    PushArguments(target, receiver, arguments, code);
    code->AddLine(TacOpcode::CallVirtual, Int32Literal(target->GetSlot()), nilTacAddr, result);
  } else {
    KV_CHECK(host->IsA(Symbol::kGenericParameter),
             "calling a method on a type which cannot have methods");
  }
}

void CallEvent(MethodSymbol* target, SemBase* base, SemBase* arguments, TacAddr* result,
               SemCode* code) {
  if (!KV_CHECK_AS(base, "baseExpr")) return;
  SemBase* object = FlattenExpression(Dereferenced(base, code), code);
  SemBase* handler = Temporary(code, kPtr);
  SemBase* events = Temporary(code, kPtr);
  const BuildTarget& build = gContext->mTarget;
  code->AddLine(TacOpcode::Peek, object->GetAddr(), LayoutOffset(LayoutField::ObjectEvents),
                events->GetAddr());
  code->AddLine(TacOpcode::Peek, events->GetAddr(),
                Int32Literal(build.RuntimeStructureOffset(LayoutField::EventHandler) +
                             build.RuntimeStructureSize(LayoutRecord::EventEntry) *
                                 static_cast<int64_t>(target->GetSlot())),
                handler->GetAddr());
  // Without a handler attached nothing is called, and the result keeps what it held.
  TacAddr* skip = NewLabel();
  code->AddLine(TacOpcode::IfEQI, handler->GetAddr(), gZeroOperand, skip);
  PushArguments(target, object, arguments, code);
  code->AddLine(TacOpcode::CallPtr, handler->GetAddr(), nilTacAddr, result);
  code->Place(skip);
}

void CallWeakLinkedAddress(MethodSymbol* target, SemBase* base, SemBase* arguments, TacAddr* result,
                           SemCode* code) {
  if (!HasLinkName(target)) return;
  TacAddr* library = StringLiteral(target->GetLibraryName());
  TacAddr* name = StringLiteral(target->GetLinkName());
  // Looked up at every call, so that a missing function fails where it is called.
  SemBase* function = Temporary(code, kPtr);
  code->PushParam(name);
  code->PushParam(library);
  code->CallIntrinsic(Intrinsic::LoadFunctionPointerFromLibrary, function->GetAddr());
  TacAddr* found = NewLabel();
  code->AddLine(TacOpcode::IfNEI, function->GetAddr(), gZeroOperand, found);
  code->PushParam(name);
  code->PushParam(library);
  code->CallIntrinsic(Intrinsic::RuntimeRaiseFunctionNotFoundException);
  code->Place(found);
  PushArguments(target, base, arguments, code);
  code->AddLine(TacOpcode::CallPtr, function->GetAddr(), nilTacAddr, result);
  ApplyCFStringCreateRule(target, code, result);
}

constexpr const char* kObjCRuntime = "/usr/lib/libobjc.dylib";

// A call of a function of the Objective-C runtime or of the C library, by name.
void CallLibrary(SemCode* code, const char* name, const char* library, TacAddr* result) {
  code->AddLine(TacOpcode::Call, StringLiteral(KORVstring(name)),
                StringLiteral(KORVstring(library)), result);
}

// Whether a structure of the size comes back in registers rather than through a hidden pointer.
bool ReturnedInRegisters(int32_t size) {
  return gContext->mTarget.NeedsSpecialStructureHandling() and size >= 0 and size <= 8 and
         (0x11F >> size & 1);
}

// A message to the first argument, with the selector registered from the link name, inside an
// exception frame of the Objective-C runtime: an exception that the message raises comes back
// as a script exception. The module Korvel declares the frame's type.
void CallObjCMsgSend(MethodSymbol* target, SemBase* base, SemBase* arguments, TacAddr* result,
                     SemCode* code) {
  if (!arguments) return;
  GlobalSymbolTable* global = gContext->blocks.CurrentGlobalTable();
  ModuleSymbol* korvel = global ? global->LookupModule(KORVstring("Korvel")) : nullptr;
  if (!korvel) {
    ErrorAtCurrentLine(ErrorCode::UndefinedIdentifier);
    return;
  }
  // The message send is made for the 32-bit runtime's exception frames; no other target has one.
  if (gContext->mTarget.Arch() != kI386) {
    ErrorAtCurrentLine(ErrorCode::UndefinedIdentifier);
    return;
  }
  TypeSymbol* frameType = korvel->LookupType(KORVstring("_objc_exception_data_i386"));
  if (!frameType) {
    ErrorAtCurrentLine(ErrorCode::UndefinedIdentifier);
    return;
  }
  SemBase* frame = Temporary(code, frameType->InstanceType());
  SemBase* framePointer = Temporary(code, kPtr);
  code->AddLine(TacOpcode::Varptr, frame->GetAddr(), nilTacAddr, framePointer->GetAddr());
  code->PushParam(framePointer->GetAddr());
  CallLibrary(code, "objc_exception_try_enter", kObjCRuntime, nilTacAddr);
  TacAddr* raised = NewLabel();
  SemBase* jumped = Temporary(code, IRDataType(kSInt32Type));
  code->PushParam(framePointer->GetAddr());
  CallLibrary(code, "_setjmp", "/usr/lib/libSystem.dylib", jumped->GetAddr());
  code->AddLine(TacOpcode::IfNEI, jumped->GetAddr(), gZeroOperand, raised);

  SemBase* selector = Temporary(code, kPtr);
  const IRDataType returned = target->GetReturnType();
  const bool hiddenResult =
      returned.GetMainType() == kStructureType and !ReturnedInRegisters(returned.StorageSize());
  SemBase* name = CompileRefAs(NewSemValue(StringLiteral(target->GetLinkName()), nullptr),
                               IRDataType(kExternalCStringType), code);
  code->PushParam(name->GetAddr());
  CallLibrary(code, "sel_registerName", kObjCRuntime, selector->GetAddr());
  // The receiver, the selector into the hidden parameter that waits for it, then the rest.
  const std::vector<SemBase*> given = ListItems(arguments);
  SemBase* sent = NewSemList(given.front()->Clone());
  sent->Append(NewSemValue(selector->GetAddr(), nullptr));
  for (size_t index = 1; index < given.size(); ++index) sent->Append(given[index]->Clone());
  PushArguments(target, base, sent, code);
  code->AddLine(TacOpcode::Call,
                StringLiteral(KORVstring(hiddenResult ? "objc_msgSend_stret" : "objc_msgSend")),
                LibraryOperand(target), result);
  ApplyCFStringCreateRule(target, code, result);
  TacAddr* done = NewLabel();
  code->Jump(done);

  code->Place(raised);
  SemBase* exception = Temporary(code, kPtr);
  code->PushParam(framePointer->GetAddr());
  CallLibrary(code, "objc_exception_extract", kObjCRuntime, exception->GetAddr());
  code->PushParam(exception->GetAddr());
  code->CallIntrinsic(Intrinsic::RuntimeRaiseObjCException);
  code->Place(done);
  code->PushParam(framePointer->GetAddr());
  CallLibrary(code, "objc_exception_try_exit", kObjCRuntime, nilTacAddr);
}

void CallDelegate(MethodSymbol* target, SemBase* base, SemBase* arguments, TacAddr* result,
                  SemCode* code) {
  if (!KV_CHECK_AS(base, "baseExpr")) return;
  SemBase* delegate = Dereferenced(base, code);
  const IRDataType type = delegate->GetType();
  if (!KV_CHECK_AS(type.GetMainType() == kObjectType, "kObjectType == baseType") or
      !KV_CHECK_AS(type.Declaration() and type.Declaration()->IsA(Symbol::kDelegate),
                   "IsA(kDelegate)")) {
    return;
  }
  SemBase* object = FlattenExpression(delegate, code);
  SemBase* invoker = Temporary(code, kPtr);
  code->AddLine(TacOpcode::Peek, object->GetAddr(), LayoutOffset(LayoutField::DelegateInvoker),
                invoker->GetAddr());
  PushArguments(target, object, arguments, code);
  code->AddLine(TacOpcode::CallPtr, invoker->GetAddr(), nilTacAddr, result);
}

using Builder = void (*)(MethodSymbol*, SemBase*, SemBase*, TacAddr*, SemCode*);

// By dispatch value.
constexpr Builder kBuilders[] = {CallNormal,      CallVtable,  CallEvent, CallWeakLinkedAddress,
                                 CallObjCMsgSend, CallDelegate};

SemCode* NewCallCode(MethodSymbol* target) {
  SemCode* code = NewSemCode(target->GetReturnType(), nullptr);
  if (!target->GetReturnType().IsNoType()) ResetReturnTemp(code->Result(), code);
  return code;
}

// The value for a parameter that takes no argument.
SemBase* DefaultArgument(const ParameterSymbol* parameter, SemCode* code) {
  const IRDataType type = parameter->GetType();
  const ParameterDefaultValue* given = parameter->GetDefaultValue();
  const bool stored = given and !given->mValue and !given->mStoredType.IsNoType();
  const bool literal = given and given->IsLiteral();
  if ((stored or literal) and type.GetMainType() != kStructureType) {
    return NewSemValue(gContext->GetTypedLiteral(given->GetValue(), given->GetType()), nullptr);
  }
  SemBase* fresh = code->NewTemp(type, nullptr, true, true);
  // A default naming a constant that never became a value.
  if (given and given->mValue and !literal) {
    Error(ErrorCode::UndefinedIdentifier, fresh->GetSourceRange());
  }
  return fresh;
}

bool ContainsFolded(std::string_view text, std::string_view word) {
  return std::ranges::search(text, word, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }).begin() != text.end();
}

}  // namespace

SemCode* CompileCall(MethodSymbol* target, SemBase* base, SemBase* arguments) {
  if (!KV_CHECK(target)) return NewSemCode(IRDataType(), nullptr);
  SemCode* code = NewCallCode(target);
  // Wherever the Declare stands, a false #If branch included, a sandboxed script calls none. The
  // host's own functions, Print and the library among them, it may call. A compilation that has
  // failed already, at the Declare itself most often, never runs, and hears of it once.
  if (gContext->mSandbox and target->IsDeclare()) {
    if (!gContext->mErrorReported) ErrorAtCurrentLine(ErrorCode::KvScriptSandboxDeclare);
    return code;
  }
  const int32_t dispatch = target->GetDispatchMethod();
  if (!KV_CHECK_AS(dispatch >= 0 and dispatch < static_cast<int32_t>(std::size(kBuilders)), "0")) {
    return code;
  }
  kBuilders[dispatch](target, base, arguments, code->GetAddr(), code);
  return code;
}

SemCode* CompileStaticCall(MethodSymbol* target, SemBase* base, SemBase* arguments) {
  if (!KV_CHECK(target)) return NewSemCode(IRDataType(), nullptr);
  // A Declare found at run time or sent as a message has no body of its own to call directly.
  const int32_t dispatch = target->GetDispatchMethod();
  if (dispatch == MethodSymbol::WeakLinked or dispatch == MethodSymbol::ObjCMessage) {
    return CompileCall(target, base, arguments);
  }
  SemCode* code = NewCallCode(target);
  if (!KV_CHECK_AS(dispatch <= MethodSymbol::Virtual, "0")) return code;
  CallNormal(target, base, arguments, code->GetAddr(), code);
  return code;
}

namespace {

// The value that a parameter receives, by how the call binds it.
SemBase* BoundArgument(const ParameterBinding& binding, const ParameterSymbol* parameter,
                       const std::vector<SemBase*>& given, SemCode* code) {
  const IRDataType type = parameter->GetType();
  switch (binding.source) {
    case ParameterBinding::kArgument: return PushOneArgument(type, given[binding.first], code);
    case ParameterBinding::kPacked: {
      SemBase* packed = nullptr;
      for (uint32_t k = binding.first; k < binding.first + binding.count; ++k) {
        packed = AppendSem(packed, given[k]->Clone());
      }
      const IRDataType element = type.IsArray() ? type.AsElement() : type;
      return PushOneArgument(type, BuildArrayFromArguments(packed, element), code);
    }
    case ParameterBinding::kDefault:
      return PushOneArgument(type, DefaultArgument(parameter, code), code);
    case ParameterBinding::kMissing:
      // Only after error 7: the call is built so that later errors are still found.
      return NewSemValue(gZeroOperand, nullptr);
  }
  return nullptr;
}

}  // namespace

std::vector<SemBase*> PrepareAllArguments(MethodSymbol* target, SemBase* base, SemBase* arguments,
                                          SemCode* code) {
  std::vector<SemBase*> prepared;
  if (!KV_CHECK(code) or !KV_CHECK(target)) return prepared;
  std::vector<SemBase*> given = ListItems(arguments);
  if (target->IsInstanceMethod() or target->IsExtensionMethod()) {
    if (!KV_CHECK_AS(base, "baseExpr")) return prepared;
    // A ByRef receiver is passed as the variable's address, so the callee writes the variable
    // itself; a held copy would take the write.
    const ParameterSymbol* self = target->GetParameter(0);
    const bool byReference = self and self->GetType().GetMainType() == kReferenceType;
    given.insert(given.begin(),
                 given.empty() or byReference ? base : HoldReceiver(base, given, code));
  }
  const ArgumentMatch match = MatchArguments(target, given.size());
  if (match.countError == ErrorCode::NotEnoughParameters) {
    ErrorAtCurrentLine(ErrorCode::NotEnoughParameters);
  } else if (match.countError == ErrorCode::TooManyParameters) {
    Error(ErrorCode::TooManyParameters,
          arguments ? arguments->GetSourceRange() : code->GetSourceRange());
  }
  for (uint32_t i = 0; i < match.bindings.size(); ++i) {
    SemBase* value = BoundArgument(match.bindings[i], target->GetParameter(i), given, code);
    if (!KV_CHECK_AS(value, "passedArg")) continue;
    prepared.push_back(value);
  }
  return prepared;
}

void PushArguments(MethodSymbol* target, SemBase* base, SemBase* arguments, SemCode* code) {
  for (SemBase* value : PrepareAllArguments(target, base, arguments, code)) {
    code->PushParam(value->GetAddr());
  }
}

SemBase* PushOneArgument(const IRDataType& parameterType, SemBase* argument, SemCode* code) {
  if (!KV_CHECK(code) or !KV_CHECK_AS(argument, "arg")) return argument;
  if (parameterType.GetMainType() != kReferenceType) {
    return CompileRefAs(argument, parameterType, code);
  }
  // The callee may store through the address, so only a variable of its very type will do.
  if (!argument->IsValue() or argument->IsConstant()) {
    Error(ErrorCode::ExpressionByRef, argument->GetSourceRange());
    return argument;
  }
  const IRDataType type = argument->GetType();
  if (type == parameterType) return argument;
  if (type == parameterType.AsElement()) {
    SemBase* address = code->NewTemp(parameterType, nullptr, true, false);
    code->AddLine(TacOpcode::Varptr, argument->GetAddr(), nilTacAddr, address->GetAddr());
    return address;
  }
  TypeMismatchError(argument->GetSourceRange(), type, parameterType);
  return argument;
}

void ApplyCFStringCreateRule(const MethodSymbol* target, SemCode* code, TacAddr* result) {
  if (!target->External() or target->GetReturnType().GetMainType() != kCFStringRefType) return;
  const KORVstring library = target->GetLibraryName();
  const std::string_view libraryText = library.View();
  constexpr std::string_view kPlugin = "plugin:";
  if (libraryText.empty() or (libraryText.size() >= kPlugin.size() and
                              ContainsFolded(libraryText.substr(0, 7), kPlugin))) {
    return;
  }
  const KORVstring name = target->GetLinkName();
  const std::string_view text = name.View();
  if (target->GetDispatchMethod() == MethodSymbol::ObjCMessage) {
    for (std::string_view word : {"alloc", "copy", "retain"}) {
      if (ContainsFolded(text, word)) return;
    }
  } else {
    for (std::string_view word : {"Create", "Copy", "Retain"}) {
      if (text.find(word) != std::string_view::npos) return;
    }
  }
  code->PushParam(result);
  code->CallIntrinsic(Intrinsic::LockCFString);
}

// The packing of a ParamArray, and the Array function.
SemBase* BuildArrayFromArguments(SemBase* arguments, const IRDataType& elementType) {
  const std::vector<SemBase*> given = ListItems(arguments);
  IRDataType element = elementType;
  if (element.IsNoType()) {
    if (given.empty()) {
      ErrorAtCurrentLine(ErrorCode::NotEnoughParameters);
      return NewSemCode(IRDataType(), nullptr);
    }
    element = given.front()->GetType();
    for (SemBase* argument : given) element = CommonOperandType(element, argument->GetType());
    if (element.IsNoType()) element = IRDataType(kVariantType);
  }
  if (element.IsArray()) {
    ErrorAtCurrentLine(ErrorCode::ArrayMethod1DOnly);
    return NewSemCode(IRDataType(), nullptr);
  }
  if (!element.IsResolved()) return NewSemCode(IRDataType(), nullptr);
  SemBase* upperBound = NewSemValue(Int32Literal(static_cast<int64_t>(given.size()) - 1), nullptr);
  upperBound->SetSourceRange(SourceRange());
  SemBase* carrier = NewSemIdentifierAt(
      element.ToString(), given.empty() ? upperBound->GetSourceRange()
                                        : MergeSourceRange(given.front()->GetSourceRange(),
                                                           given.back()->GetSourceRange()));
  carrier->SetType(element);
  SemCode* array = AllocateNewArray(upperBound, carrier)->AsCode();
  if (!KV_CHECK(array)) return NewSemCode(IRDataType(), nullptr);
  SemBase* table = Temporary(array, kPtr);
  SemBase* store = Temporary(array, kPtr);
  array->AddLine(TacOpcode::Peek, array->GetAddr(), LayoutOffset(LayoutField::ArrayTable),
                 table->GetAddr());
  array->AddLine(TacOpcode::Peek, table->GetAddr(), LayoutOffset(LayoutField::ArraySetUnchecked),
                 store->GetAddr());
  for (uint32_t i = 0; i < given.size(); ++i) {
    SemBase* value = CompileRefAs(given[i], element, array);
    if (element.GetMainType() == kStructureType) {
      SemBase* address = array->NewTemp(element.AsReference(), nullptr, true, false);
      array->AddLine(TacOpcode::Varptr, value->GetAddr(), nilTacAddr, address->GetAddr());
      value = address;
    }
    array->PushParam(array->GetAddr());
    array->PushParam(value->GetAddr());
    array->PushParam(Int32Literal(i));
    array->AddLine(TacOpcode::CallArrayPtr, store->GetAddr());
  }
  // Where the values are written, for what is reported of the array.
  array->SetSourceRange(carrier->GetSourceRange());
  return array;
}

}  // namespace korvel
