/*
 * Compiles AddressOf, and the making of a delegate from a pointer, into a runtime call that
 * creates the delegate object, and builds the delegate types involved. The two CompileAddressOf
 * overloads gather candidate methods and perhaps a receiver, AddressOfMethod narrows them to one
 * permitted method, and CompileDelegateCreation emits the code. Each creation passes an invoker
 * stub, a function address and a target. Stubs are kept in gContext under a name built from the
 * method's signature, so methods of one shape share a stub. Stub and creator must agree on whether
 * a target is bound, since the target travels as an extra first argument.
 */
#include "compiler/frontend/expressions/Delegates.h"

#include <algorithm>
#include <memory>
#include <ranges>

#include "abi/RuntimeLayout.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/Externals.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

const IRDataType kPtr(kPtrType);

// The stubs' values pass straight through: nothing of theirs is initialized or released.
TacAddr* PassingTemp(SemCode* code, const IRDataType& type) {
  return code->NewTemp(type, nullptr, false, false)->GetAddr();
}

// Code without lines or a type: the start of a stub, and the value handed back when an AddressOf
// cannot be compiled.
SemCode* Nothing() { return NewSemCode(IRDataType(), nullptr); }

// ByRef is spelled out so that two methods differing only in how a parameter is passed get
// different signature texts, and with them different implicit delegate types.
KORVstring PrintedType(const IRDataType& type) {
  if (type.GetMainType() == kReferenceType) {
    return KORVstring("ByRef ") + type.AsElement().ToString();
  }
  return type.ToString();
}

// Calls the method with the delegate's arguments: with the instance flag on the delegate's target,
// which a weak delegate reaches through its weak reference, raising NilObjectException once the
// object is gone.
SemCode* MakeDelegateInvokerStub(const MethodSymbol* method, bool instance,
                                 const KORVstring& name) {
  // The stub is built inside a symbol table of its own, whose number the Enter line records. The
  // pop at the end gives the caller back the table it was working in, so a new early return here
  // would have to pop as well.
  const uint32_t scope = PushSymTable(std::make_unique<MethodSymbolTable>(name));
  SemCode* code = Nothing();
  const IRDataType returnType = method->GetReturnType();
  // Without a return type, the nil address stands in for the result in both the CallPtr and the
  // Leave line.
  TacAddr* result = returnType.IsNoType() ? nilTacAddr : PassingTemp(code, returnType);
  code->AddLine(TacOpcode::Enter, StringLiteral(name), Int32Literal(scope));
  TacAddr* end = NewLabel();
  TacAddr* delegate = PassingTemp(code, IRDataType(kObjectType));
  TacAddr* function = PassingTemp(code, kPtr);
  std::vector<TacAddr*> arguments;
  for (uint32_t index = 0; index < method->CountParameters(); ++index) {
    const ParameterSymbol* parameter = method->GetParameter(index);
    // A method's own self is not among the arguments: the delegate arrives in that place, and the
    // target, if there is one, is read from the delegate.
    if (parameter->GetRole() == ParameterSymbol::kImplicitSelf) continue;
    arguments.push_back(PassingTemp(code, parameter->GetType()));
  }
  // Parameters are fetched in the reverse of the order in which they are pushed. For a method
  // taking a and b the caller pushes delegate, a, b, so the stub fetches b, a and then the
  // delegate.
  for (TacAddr* argument : std::views::reverse(arguments)) {
    code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, argument);
  }
  code->AddLine(TacOpcode::GetParam, nilTacAddr, nilTacAddr, delegate);
  code->AddLine(TacOpcode::Peek, delegate, LayoutOffset(LayoutField::DelegateFunction), function);
  if (instance) {
    TacAddr* target = PassingTemp(code, IRDataType(kObjectType));
    code->AddLine(TacOpcode::Peek, delegate, LayoutOffset(LayoutField::DelegateTarget), target);
    TacAddr* reached = NewLabel();
    TacAddr* weak = PassingTemp(code, IRDataType(kSInt32Type));
    code->AddLine(TacOpcode::Peek, delegate, LayoutOffset(LayoutField::DelegateIsWeak), weak);
    // Any value but 1 means that the target field already holds the object itself, so the weak
    // reference step is skipped. With 1 the field holds a weak reference, and the next Peek
    // replaces it with the object behind it.
    code->AddLine(TacOpcode::IfNEI, weak, Int32Literal(1), reached);
    code->AddLine(TacOpcode::Peek, target, LayoutOffset(LayoutField::WeakReferenceTarget), target);
    code->AddLine(TacOpcode::IfNEI, target, gZeroOperand, reached);
    // The jump passes over both the pushes and the CallPtr, so no argument is left pushed for a
    // call that does not happen.
    code->CallIntrinsic(Intrinsic::RuntimeNilObject);
    code->Jump(end);
    code->Place(reached);
    // The target goes first, where an instance method expects its self; the written arguments
    // follow in their declared order.
    code->PushParam(target);
  }
  for (TacAddr* argument : arguments) code->PushParam(argument);
  code->AddLine(TacOpcode::CallPtr, function, nilTacAddr, result);
  code->Place(end);
  code->AddLine(TacOpcode::Leave, result);
  PopSymTable();
  return code;
}

bool TakesHiddenArguments(const MethodSymbol* method) {
  for (uint32_t index = 0; index < method->CountParameters(); ++index) {
    if (method->GetParameter(index)->GetParameterKind() == ParameterSymbol::kHidden) return true;
  }
  return false;
}

// Two or more different methods: AddressOf resolves no overloads.
bool HasDistinctCandidates(const MethodList& candidates) {
  // Comparing with the first entry is enough, and lets the same method appear twice: a list of A,
  // A is not ambiguous, while A, A, B is. The list itself must exist, which AddressOfMethod checks
  // beforehand.
  return std::ranges::any_of(
      *candidates, [&](const MethodSymbol* method) { return method != (*candidates)[0]; });
}

// Builds a new list and leaves the one passed in untouched. The result is empty when there are
// only instance methods, which the caller then sees as an undefined name.
MethodList WithoutInstanceMethods(const MethodList& methods) {
  MethodList shared;
  if (IsEmpty(methods)) return shared;
  for (MethodSymbol* method : *methods) {
    if (!method->IsInstanceMethod()) AppendMethod(shared, method);
  }
  return shared;
}

// Where the candidates were found, which decides whether the code may take them as it may call
// them: the class, or none for a module's members (private ones reachable from inside it) and an
// interface's.
struct Reach {
  const ClassSymbol* cls = nullptr;
  bool reachesPrivate = true;
};

SemBase* AddressOfMethod(const MethodList& candidates, SemBase* name, SemBase* target, bool weak,
                         Reach reach = {}) {
  const SourceRange& range = name->GetSourceRange();
  // The checks run from lookup to legality, and the first that fails reports the only error. The
  // emptiness test must stay first, as the later ones read the first candidate.
  if (IsEmpty(candidates)) {
    Error(ErrorCode::UndefinedIdentifier, range);
    return Nothing();
  }
  if (HasDistinctCandidates(candidates)) {
    Error(ErrorCode::AmbiguousMethodCall, range);
    return Nothing();
  }
  MethodSymbol* method = (*candidates)[0];
  if (!MayCallMethod(method, reach.cls, reach.reachesPrivate)) {
    Error(ErrorCode::AccessProtectedMethod, range);
    return Nothing();
  }
  // An event, a Soft or Selector Declare and a delegate's Invoke have no address to take; nor has
  // a method whose hidden arguments the host supplies, which a delegate would let the script
  // choose.
  if (method->GetDispatchMethod() > MethodSymbol::Vtable or TakesHiddenArguments(method)) {
    // The dispatch test relies on the order of the constants: whatever sorts after Vtable is
    // refused, because CompileDelegateCreation can fetch an address for Normal and Vtable only.
    Error(ErrorCode::IllegalDelegateDispatch, range);
    return Nothing();
  }
  CheckDeprecation(method, range);
  return CompileDelegateCreation(method, target, weak);
}

}  // namespace

// This text does more than describe: it is the link name of the implicit delegate type and is also
// passed to the runtime with each delegate created. Changing its format changes all of these
// together. A method without a return type ends at the closing parenthesis.
KORVstring DelegateTypeSignature(const MethodSymbol* method) {
  if (!KV_CHECK_AS(method, "signature")) return {};
  KORVstring text = WrittenParameterList(method, "( ", " )", [](const ParameterSymbol* parameter) {
    return PrintedType(parameter->GetType());
  });
  if (!method->GetReturnType().IsNoType()) {
    text += " as ";
    text += method->GetReturnType().ToString();
  }
  return text;
}

IRDataType MakeImplicitDelegateType(const MethodSymbol* method) {
  if (!KV_CHECK_AS(method, "target")) return {};
  const KORVstring signature = DelegateTypeSignature(method);
  auto type = std::make_unique<DelegateSymbol>(KORVstring("Delegate") + signature, *method);
  type->SetLinkName(signature);
  // The type of Invoke's self is the delegate type itself, so it can be filled in only once the
  // symbol exists, and must be before the symbol is moved into the context's table.
  ParameterSymbol* self = type->GetInvokeMethod()->GetParameter(0);
  if (KV_CHECK(self and self->GetRole() == ParameterSymbol::kImplicitSelf, "invoke self") and
      KV_CHECK(!self->GetType().IsResolved(), "invoke self unresolved")) {
    self->SetType(type->InstanceType());
  }
  // The instance type is taken from the symbol that Add returns, since the local pointer has given
  // up its symbol by then.
  return gContext->mImplicitDelegateTypes.Add(std::move(type))->InstanceType();
}

SemBase* LookupDelegateSignature(const DelegateSymbol* delegate) {
  if (!KV_CHECK_AS(delegate, "it")) return NewSemValue(StringLiteral(KORVstring()), nullptr);
  return NewSemValue(StringLiteral(DelegateTypeSignature(delegate->GetInvokeMethod())), nullptr);
}

// Not symmetric: "to" is the delegate type wanted and "from" the one at hand. Return types must be
// equal; only parameters have some leeway.
bool DelegateSignaturesMatch(const DelegateSymbol* to, const DelegateSymbol* from) {
  if (!KV_CHECK(to) or !KV_CHECK(from)) return false;
  const MethodSymbol* wanted = to->GetInvokeMethod();
  const MethodSymbol* given = from->GetInvokeMethod();
  if (!wanted or !given) return false;
  if (wanted->GetReturnType() != given->GetReturnType()) return false;
  // Both counts include the self at index 0, which the loop skips because its type is the
  // delegate's own and would differ between any two delegate types.
  if (wanted->CountParameters() != given->CountParameters()) return false;
  // A method that accepts more than the delegate passes will do.
  for (uint32_t index = 1; index < wanted->CountParameters(); ++index) {
    const IRDataType passed = wanted->GetParameter(index)->GetType();
    const IRDataType taken = given->GetParameter(index)->GetType();
    // The argument order matters, since the target type comes first. If the wanted delegate passes
    // a Child and the given one takes its ancestor Parent, they match; the other way round the
    // method could receive a Parent where it needs a Child, so they do not.
    if (!(passed == taken) and !IsReferenceConvertible(taken, passed)) return false;
  }
  return true;
}

// Reports an error for each type that is not legal in an external declaration, so one delegate can
// yield several. Invoke's self is left out, being no part of what the external function receives.
void TestDelegateForExternalTypes(const DelegateSymbol* delegate, const SourceRange& range) {
  const MethodSymbol* invoke = delegate ? delegate->GetInvokeMethod() : nullptr;
  if (!invoke) return;
  auto test = [&](const IRDataType& type) {
    if (const ErrorCode code = DeclareTypeLegality(type); code != ErrorCode::None)
      Error(code, range);
  };
  for (uint32_t index = 0; index < invoke->CountParameters(); ++index) {
    const ParameterSymbol* parameter = invoke->GetParameter(index);
    if (parameter->GetRole() != ParameterSymbol::kImplicitSelf) test(parameter->GetType());
  }
  test(invoke->GetReturnType());
}

SemBase* GetDelegateInvoker(const MethodSymbol* method, bool instance, SemCode* code) {
  const KORVstring name =
      KORVstring(instance ? "Delegate.IM_Invoke" : "Delegate.Invoke") + MethodTypeSignature(method);
  // The stub uses the method only for its parameter and return types and reads the function from
  // the delegate at run time, which is why one stub can serve many methods. The instance flag must
  // be part of the name, because the two kinds push different arguments.
  if (!gContext->HasInvokerStub(name)) {
    gContext->AddInvokerStub(MakeDelegateInvokerStub(method, instance, name), name);
  }
  SemBase* pointer = code->NewTemp(kPtr, nullptr, false, false);
  code->AddLine(TacOpcode::FuncPtr, StringLiteral(name), nilTacAddr, pointer->GetAddr());
  return pointer;
}

namespace {

// The object's implementation of a virtual method, from its class's table or from the table of
// the interface in which the object is seen; false when the object is none.
bool FetchVirtualFunction(const MethodSymbol* method, SemBase* object, TacAddr* function,
                          SemCode* code) {
  const IRDataType type = object->GetType();
  DeclarationSymbol* declaration = type.Declaration();
  if (!KV_CHECK(type.GetMainType() == kObjectType and declaration,
                "Trying to get the address of a function that lives on a non-object, or is "
                "missing its declaration")) {
    return false;
  }
  // The slot number becomes a byte offset. With slots of 8 bytes, slot 3 gives 24.
  const int32_t slot = static_cast<int32_t>(method->GetSlot()) *
                       gContext->mTarget.RuntimeStructureSize(LayoutRecord::VtableSlot);
  if (declaration->IsA(Symbol::kInterface)) {
    SemCode* record = LookupInterfaceRecord(static_cast<InterfaceSymbol*>(declaration));
    TacAddr* recordAddr = record->GetAddr();
    // The record's own lines go in ahead of the pushes, since the lookup uses the address they
    // produce.
    code->Append(record);
    TacAddr* table = code->NewTemp(kPtr, nullptr, false, false)->GetAddr();
    code->PushParam(object->GetAddr());
    code->PushParam(recordAddr);
    code->CallIntrinsic(Intrinsic::RuntimeLookupInterfaceVtable, table);
    code->AddLine(TacOpcode::Peek, table, Int32Literal(slot), function);
    return true;
  }
  // The function temporary serves twice: first it holds the class's table, then the entry read
  // from it. A class table has its slots after a header, so the first-slot offset is added: with
  // an offset of 16, slot 3 of 8 bytes lies at 40. The interface table above is indexed without
  // it.
  code->AddLine(TacOpcode::Peek, object->GetAddr(), LayoutOffset(LayoutField::ObjectVtable),
                function);
  code->AddLine(
      TacOpcode::Peek, function,
      Int32Literal(slot + gContext->mTarget.RuntimeStructureOffset(LayoutField::VtableFirstSlot)),
      function);
  return true;
}

// The object that a delegate binds, read through a reference. It is tested before its table is
// read, whatever reaches the method.
SemBase* BoundObject(SemBase* target, SemCode* code) {
  SemBase* object = target;
  if (object->GetType().GetMainType() == kReferenceType) {
    object = CompileRefAs(object, object->GetType().AsElement(), code, kExplicit);
  }
  return FlattenExpression(CheckForNilObject(object), code);
}

}  // namespace

SemBase* CompileDelegateCreation(MethodSymbol* method, SemBase* target, bool weak) {
  SemCode* code = NewSemCode(MakeImplicitDelegateType(method), nullptr);
  ResetReturnTemp(code->Result(), code);
  const bool instance = method->IsInstanceMethod();
  // A weak delegate needs an object to refer to, which a shared method does not have. The error
  // points at the target when one was written, otherwise at the current line.
  if (weak and !instance) {
    if (target) {
      Error(ErrorCode::WeakAddressOfMustHaveInstanceMethod, target->GetSourceRange());
    } else {
      ErrorAtCurrentLine(ErrorCode::WeakAddressOfMustHaveInstanceMethod);
    }
    return code;
  }
  // Only an instance method is bound: the base of a shared one named its class.
  SemBase* object = instance and target ? BoundObject(target, code) : nullptr;
  TacAddr* function = code->NewTemp(kPtr, nullptr, false, false)->GetAddr();
  const int32_t dispatch = method->GetDispatchMethod();
  // A virtual method without an object has no table to read, so its own address is taken. For an
  // instance method the missing receiver is reported further down.
  if (dispatch == MethodSymbol::Normal or (dispatch == MethodSymbol::Vtable and !object)) {
    // An external method is named together with its library; for others the library operand stays
    // nil.
    code->AddLine(TacOpcode::FuncPtr, StringLiteral(method->GetLinkName()),
                  method->External() ? StringLiteral(method->GetLibraryName()) : nilTacAddr,
                  function);
  } else if (dispatch == MethodSymbol::Vtable) {
    if (!FetchVirtualFunction(method, object, function, code)) return code;
  } else {
    KV_CHECK(false, "AddressOf called on illegal dispatch type");
  }
  // The same instance flag picks the stub and decides whether a target is bound. If they differed,
  // the stub would pass a self that the function does not take, or leave out one that it does.
  TacAddr* invoker = GetDelegateInvoker(method, instance, code)->GetAddr();
  TacAddr* bound = NilLiteral(kObjectType);
  if (instance) {
    if (object) {
      bound = CompileRefAs(object, IRDataType(kObjectType), code)->GetAddr();
    } else {
      // Reached when an instance method is named with no receiver available; the wording of the
      // error depends on whether a property is being compiled. The target stays nil and the rest
      // of the code is still emitted.
      ErrorAtCurrentLine(gContext->blocks.CurrentProperty()
                             ? ErrorCode::CantAccessInstanceMethodFromSharedPropertyAccessor
                             : ErrorCode::CantAccessInstanceMethodFromSharedMethod);
    }
  }
  // The runtime call takes its five values in this order: invoker, function, target, signature,
  // weak flag. CreateNewDelegateInstance pushes the same five and has to change along with this.
  code->PushParam(invoker);
  code->PushParam(function);
  code->PushParam(bound);
  code->PushParam(StringLiteral(DelegateTypeSignature(method)));
  code->PushParam(Int32Literal(weak ? 1 : 0));
  code->CallIntrinsic(Intrinsic::RuntimeCreateDelegate, code->GetAddr());
  return code;
}

// Makes a delegate from exactly one argument, a pointer to a function. Nothing is bound, so it
// uses the invoker without a target, a nil target and a weak flag of 0.
void CreateNewDelegateInstance(DelegateSymbol* delegate, SemBase* arguments, SemCode* code) {
  if (!KV_CHECK(code) or !KV_CHECK(delegate)) return;
  if (!arguments) {
    Error(ErrorCode::NotEnoughParameters, code->GetSourceRange());
    return;
  }
  if (arguments->IsList() and arguments->First() and arguments->First()->NextSibling()) {
    Error(ErrorCode::TooManyParameters, arguments->GetSourceRange());
    return;
  }
  SemBase* argument = arguments->IsList() ? arguments->First() : arguments;
  // Neither this error nor those of the type test stop the compilation here, so several problems
  // can be reported in one pass.
  if (gContext->mSandbox) Error(ErrorCode::KvScriptSandboxDelegateFromPtr, code->GetSourceRange());
  TestDelegateForExternalTypes(delegate, code->GetSourceRange());
  TacAddr* pointer = CompileRefAs(argument, kPtr, code)->GetAddr();
  TacAddr* invoker = GetDelegateInvoker(delegate->GetInvokeMethod(), false, code)->GetAddr();
  ResetReturnTemp(code->Result(), code);
  code->PushParam(invoker);
  code->PushParam(pointer);
  code->PushParam(NilLiteral(kObjectType));
  code->PushParam(LookupDelegateSignature(delegate)->GetAddr());
  code->PushParam(Int32Literal(0));
  code->CallIntrinsic(Intrinsic::RuntimeCreateDelegate, code->GetAddr());
}

// For a bare name the current method's symbols are searched first, then the current class, then
// the module. The first place with a match wins, so a closer method hides others of the same name.
// Only the class step supplies a receiver.
SemBase* CompileAddressOf(SemBase* name, bool weak) {
  if (!KV_CHECK_AS(name, "ident") or !KV_CHECK(gContext)) return Nothing();
  const KORVstring text = name->toString();
  MethodList candidates;
  SemBase* target = nullptr;
  if (gContext->blocks.CurrentMethod()) {
    candidates = NullIfEmpty(gContext->mSymbols->CollectMethods(text, kPlainCall));
  }
  if (IsEmpty(candidates)) {
    if (ClassSymbol* cls = gContext->blocks.CurrentClass()) {
      candidates = NullIfEmpty(cls->LookupMethods(text, kPlainCall));
      // Events are added so that naming one is reported as an illegal dispatch rather than as an
      // undefined identifier.
      if (MethodSymbol* event = cls->LookupEvent(text)) AppendMethod(candidates, event);
      // Outside a method, as past a property that the declaration pass did not make, there
      // may be no receiver: the delegate's creation then reports the unbound instance method.
      if (!IsEmpty(candidates) and IsInstanceContext()) target = FindSelf();
    }
  }
  if (IsEmpty(candidates)) {
    if (ModuleSymbol* module = gContext->blocks.CurrentModule()) {
      candidates = module->LookupMethodsRecursive(text, kPlainCall);
    }
  }
  return AddressOfMethod(candidates, name, target, weak);
}

// The base can be a class name, another named scope or an expression yielding an object. Each form
// decides which methods are candidates, whether there is a target, and from where access is
// judged.
SemBase* CompileAddressOf(SemBase* base, SemBase* name, bool weak) {
  if (!KV_CHECK(base) or !KV_CHECK_AS(name, "ident")) return Nothing();
  const KORVstring text = name->toString();
  MethodList candidates;
  SemBase* target = nullptr;
  Reach reach;
  if (base->IsIdentifier()) {
    // The name of a class offers its shared methods.
    DeclarationSymbol* declaration = base->GetType().Declaration();
    if (!declaration or !declaration->IsA(Symbol::kClass)) {
      Error(ErrorCode::Syntax, base->GetSourceRange());
      return Nothing();
    }
    reach.cls = static_cast<ClassSymbol*>(declaration);
    // Filtering comes before the ambiguity test. With a shared and an instance method of one name,
    // the class name reaches the shared one, while an object of that class finds both and the use
    // is ambiguous.
    candidates = WithoutInstanceMethods(reach.cls->LookupMethods(text, kPlainCall));
    // A shared method is never bound to this; it only gives the error for a weak AddressOf a place
    // in the source.
    target = base;
  } else if (base->IsName()) {
    DeclarationSymbol* declaration = static_cast<SemName*>(base)->Symbol();
    if (!KV_CHECK_AS(declaration, "scopeSymbol")) return Nothing();
    if (declaration->IsA(Symbol::kMember)) {
      candidates = static_cast<MemberSymbol*>(declaration)->LookupMethods(text, kPlainCall);
    }
    if (declaration->IsA(Symbol::kClass)) {
      reach.cls = static_cast<ClassSymbol*>(declaration);
    } else {
      // Without a class to judge by, private members count as reachable only while the scope that
      // owns them is itself being compiled.
      reach.reachesPrivate = gContext->blocks.IsOwnerOnStack(declaration);
    }
  } else {
    IRDataType type = base->GetType();
    // Only the type is unwrapped for the tests below. The base stays a reference, and BoundObject
    // reads the object through it when the delegate is created.
    if (type.GetMainType() == kReferenceType) type = type.AsElement();
    if (type.GetMainType() != kObjectType) {
      Error(ErrorCode::Syntax, base->GetSourceRange());
      return Nothing();
    }
    DeclarationSymbol* declaration = type.Declaration();
    if (!declaration) return Nothing();
    if (declaration->IsA(Symbol::kClass) or declaration->IsA(Symbol::kInterface)) {
      candidates = static_cast<MemberSymbol*>(declaration)->LookupMethods(text, kPlainCall);
      target = base;
    }
    // For an interface the class stays null, and the default reach applies.
    if (declaration->IsA(Symbol::kClass)) reach.cls = static_cast<ClassSymbol*>(declaration);
  }
  return AddressOfMethod(candidates, name, target, weak, reach);
}

}  // namespace korvel
