/*
 * Turns a name into the code that reads it, writes it or calls it. CompileLookup fills a
 * NameLookup and tries the local scope, the current class, the current module and, for reads,
 * types and modules; the first step with an answer ends the search. A candidate that has the name
 * but cannot be used that way leaves its refusal in pending and the search goes on, so the error
 * is reported only when all steps have failed. A step that reports an error itself answers a
 * placeholder instead of null, which stops the search. Throughout, a value that is not null means
 * a write.
 */
#include "compiler/frontend/expressions/Lookup.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "compiler/frontend/declarations/Modules.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Assignment.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/expressions/Overloads.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// A write looks for methods of the assignment form, which take the assigned value as their last
// argument.
CallForm FormFor(SemBase* value) { return value ? kAssignmentCall : kPlainCall; }

// Reads or writes the value of a variable or stored property, or one element of it.
SemBase* AccessStorage(SemBase* storage, SemBase* arguments, SemBase* value) {
  // A plain read answers the storage itself and adds no code; a write answers new code that holds
  // the assignment.
  if (arguments and !value) return GetArrayElement(storage, arguments);
  if (!value) return storage;
  SemCode* code = EmptyCode();
  if (arguments) {
    SetArrayElementValue(storage, arguments, value, code);
  } else {
    AssignToSymbol(storage->GetAddr(), value, code);
  }
  return code;
}

// The refusals that every property shares; false with the refusal in failure.
bool MayAccessProperty(const PropertySymbol* property, SemBase* arguments, SemBase* value,
                       ResultUsage usage, ErrorCode* failure) {
  // The subscripts are checked first, so a wrongly subscripted property that also stands as a
  // statement is refused as SubscriptNonArray.
  if (!AcceptsSubscripts(property->GetType(), arguments, value)) {
    *failure = ErrorCode::SubscriptNonArray;
    return false;
  }
  // A property named alone as a statement is neither a call nor an assignment.
  if (usage == kProhibitFunctionResult and !value) {
    *failure = ErrorCode::CallNonFunction;
    return false;
  }
  return true;
}

// A computed property is its accessors' calls: on the receiver, or without one for a module or
// shared property. With subscripts, the getter's value is subscripted, for a read or a write.
SemBase* AccessComputed(PropertySymbol* property, SemBase* receiver, const SourceRange& range,
                        SemBase* arguments, SemBase* value) {
  SemCode* access = nullptr;
  // The setter is called only when the whole property is assigned. For items(2) = 5 the getter is
  // called and element 2 of what it returns is written, so the setter does not run.
  if (value and !arguments) {
    access = receiver ? CallPropertySetter(receiver, property, value)
                      : CallModulePropertySetter(property, value);
  } else {
    access = receiver ? CallPropertyGetter(receiver, property) : CallModulePropertyGetter(property);
  }
  // The range goes on the accessor call before the subscript code is built around it.
  access->SetSourceRange(range);
  return arguments ? AccessStorage(access, arguments, value) : access;
}

// Both callers have already seen IsInstanceContext answer false, so a current property here means
// a shared one; the result only picks between two error codes.
bool InSharedPropertyAccessor() { return gContext->blocks.CurrentProperty() != nullptr; }

// Falls back to the current module when there is no global table, and is null when there is
// neither, so callers have to test it.
ModuleSymbol* CurrentGlobal() {
  GlobalSymbolTable* global = gContext->blocks.CurrentGlobalTable();
  return global ? static_cast<ModuleSymbol*>(global) : gContext->blocks.CurrentModule();
}

// The type that a name stands for, or kNoType: a built-in name, else a type declared in the
// class or module being compiled, their parents or the global table.
IRDataType TypeNamed(const KORVstring& name) {
  // Built-in names come first, so a declared type cannot hide one.
  IRDataType builtIn = TypeFromName(name);
  if (builtIn.IsResolved()) return builtIn;
  // The casts give the three scopes one element type for the list. The order lets a type of the
  // class hide one of the same name in the module, and that one hide a global one; scopes that are
  // absent are null and skipped.
  for (const MemberSymbol* scope :
       {static_cast<const MemberSymbol*>(gContext->blocks.CurrentClass()),
        static_cast<const MemberSymbol*>(gContext->blocks.CurrentModule()),
        static_cast<const MemberSymbol*>(CurrentGlobal())}) {
    if (!scope) continue;
    if (const TypeSymbol* type = scope->LookupType(name)) return type->InstanceType();
  }
  return IRDataType();
}

}  // namespace

bool AcceptsSubscripts(const IRDataType& type, SemBase* arguments, SemBase* value) {
  // Without subscripts there is nothing to refuse, so callers can ask for every access.
  if (!arguments or type.IsArray()) return true;
  DeclarationSymbol* declaration = type.Declaration();
  if (type.GetMainType() != kObjectType or !declaration or !declaration->IsA(Symbol::kClass)) {
    return false;
  }
  // Objects take subscripts through the subscript operator of their class, and reads and writes
  // look for different forms of it.
  const MethodList operators =
      static_cast<ClassSymbol*>(declaration)
          ->LookupMethods(WellKnownName(KnownName::OperatorSubscript), FormFor(value));
  if (IsEmpty(operators)) return false;
  // This is a trial selection: no code is made and no reason is passed back, so an object whose
  // operator does not fit the arguments is refused just like a value that is no array. For a write
  // the assigned value counts as an argument and the operator must have no result.
  return SelectAppropriateVariant(operators, type, CallArguments(arguments, value),
                                  value ? kProhibitFunctionResult : kRequireFunctionResult,
                                  nullptr) != nullptr;
}

// A current method decides alone. Without one, only a shared property of a class gives false, so
// code outside any class gets true; the callers here ask only about members of a class.
bool IsInstanceContext() {
  if (const MethodSymbol* method = gContext->blocks.CurrentMethod()) {
    return method->IsInstanceMethod();
  }
  const PropertySymbol* property = gContext->blocks.CurrentProperty();
  return !(gContext->blocks.CurrentClass() and property and property->IsShared());
}

// Makes the same two refusals as MayAccessProperty, in the same order. A refusal is left in
// failure and not reported, because an outer scope may still have a usable meaning for the name.
SemBase* AccessLocalVariable(SemBase* variable, SemBase* arguments, SemBase* value,
                             ResultUsage usage, ErrorCode* failure) {
  if (!KV_CHECK(variable) or !KV_CHECK_AS(failure, "ifFailedErr")) return nullptr;
  if (!AcceptsSubscripts(variable->GetType(), arguments, value)) {
    *failure = ErrorCode::SubscriptNonArray;
    return nullptr;
  }
  if (usage == kProhibitFunctionResult and !value) {
    *failure = ErrorCode::CallNonFunction;
    return nullptr;
  }
  return AccessStorage(variable, arguments, value);
}

SemBase* AccessConstant(SemBase* identifier, ConstantSymbol* constant, SemBase* arguments,
                        SemBase* value, ResultUsage usage, ErrorCode* failure) {
  if (!KV_CHECK(identifier) or !KV_CHECK_AS(failure, "ifFailedErr")) return nullptr;
  // The order decides which refusal is seen when several apply: an assignment to a subscripted
  // constant is AssignToReadOnlyProperty, not TooManyParameters.
  if (value) {
    *failure = ErrorCode::AssignToReadOnlyProperty;
  } else if (arguments) {
    *failure = ErrorCode::TooManyParameters;
  } else if (usage == kProhibitFunctionResult) {
    *failure = ErrorCode::CallNonFunction;
  } else {
    // The use becomes a literal of the constant's value and type, with the range of the name as
    // used here, so later errors point at the use and not at the declaration.
    TacAddr* literal = gContext->GetTypedLiteral(constant->GetValue(), constant->GetType());
    if (!KV_CHECK_AS(literal, "val")) return nullptr;
    return NewSemValue(literal, &identifier->GetSourceRange());
  }
  return nullptr;
}

SemBase* AccessSelfProperty(PropertySymbol* property, const SourceRange& range, SemBase* arguments,
                            SemBase* value, ResultUsage usage, ErrorCode* failure) {
  if (!KV_CHECK_AS(failure, "ifFailedErr")) return nullptr;
  // Shared properties leave before the instance test, since they can be reached from shared and
  // instance code alike.
  if (property->IsShared()) {
    return AccessModuleProperty(property, range, arguments, value, usage, failure);
  }
  if (!IsInstanceContext()) {
    Error(InSharedPropertyAccessor()
              ? ErrorCode::CantAccessInstancePropertyFromSharedPropertyAccessor
              : ErrorCode::CantAccessInstancePropertyFromSharedMethod,
          range);
    // The error is already reported, so the answer must not be null: a null would send the caller
    // on to outer scopes and could bring a second error for the same name.
    return LookupPlaceholder(usage);
  }
  if (!MayAccessProperty(property, arguments, value, usage, failure)) return nullptr;
  if (property->mCustomAccessors) {
    return AccessComputed(property, CompileSelf(), range, arguments, value);
  }
  // A stored property is addressed by its offset within the current object, so no receiver has to
  // be compiled for it.
  SemBase* storage =
      NewSemValue(gContext->GetSymbolRefOperand(property->GetType(), property->GetLinkName(),
                                                static_cast<int32_t>(property->mStorageOffset)),
                  &range);
  return AccessStorage(storage, arguments, value);
}

// Serves module properties and the shared properties of classes: both live in a global found by
// link name, with no offset and no receiver.
SemBase* AccessModuleProperty(PropertySymbol* property, const SourceRange& range,
                              SemBase* arguments, SemBase* value, ResultUsage usage,
                              ErrorCode* failure) {
  if (!KV_CHECK_AS(failure, "ifFailedErr")) return nullptr;
  if (!MayAccessProperty(property, arguments, value, usage, failure)) return nullptr;
  // A computed property has no storage of its own.
  if (property->mCustomAccessors) return AccessComputed(property, nullptr, range, arguments, value);
  TacAddr* address = gContext->GetSymbolRefOperand(property->GetType(), property->GetLinkName());
  if (!KV_CHECK_AS(address, "propAddr")) return nullptr;
  return AccessStorage(NewSemValue(address, &range), arguments, value);
}

namespace {

// One lookup of a name that stands alone, through the scopes from the innermost out. Each step
// answers the code of what it found, or null with any refusal it met left in `pending`.
struct NameLookup {
  SemBase* name;
  SemBase* arguments;
  SemBase* value;
  ResultUsage usage;
  bool afterCall;
  KORVstring text;
  const SourceRange& range;
  // Starts as the caller's error for an unknown name and is overwritten by refusals on the way, so
  // the report tells why a known name could not be used.
  ErrorCode pending;
  CallForm form;
  // The arguments with the assigned value appended, for choosing and calling methods. Storage
  // takes arguments and value separately, so both forms are kept.
  SemBase* callArguments;

  SemBase* Constant(ConstantSymbol* constant) {
    return AccessConstant(name, constant, arguments, value, usage, &pending);
  }

  // The local tables: a method's, and at the top level those of the blocks that declare their
  // own variables (For, Catch, Static); a top-level Dim is a global member.
  SemBase* InLocalScope() {
    // A local variable that cannot be used as written does not end the search: with an Int32 local
    // x, x(1) is refused as SubscriptNonArray here but may still call a method x found further
    // out.
    if (SemBase* variable = FindLocalSymbol(name, true)) {
      if (SemBase* access = AccessLocalVariable(variable, arguments, value, usage, &pending)) {
        return access;
      }
    }
    if (ConstantSymbol* constant = gContext->mSymbols->LookupLocalConstant(text)) {
      if (SemBase* access = Constant(constant)) return access;
    }
    // Inside an enumeration its members are names of their own, for the values of later ones.
    if (EnumSymbol* enumeration = gContext->blocks.CurrentEnum()) {
      if (ConstantSymbol* member = enumeration->LookupMember(text)) {
        if (SemBase* access = Constant(member)) return access;
      }
    }
    const MethodList local = gContext->mSymbols->CollectMethods(text, form);
    if (IsEmpty(local)) return nullptr;
    if (MethodSymbol* method =
            SelectAppropriateVariant(local, IRDataType(), callArguments, usage, &pending)) {
      return CompileCall(method, nullptr, callArguments);
    }
    // Methods of this name exist, so the lookup must not end as a plain miss, which CompileLookup
    // answers with null when pending is None. A more exact refusal that is already there is kept.
    if (pending == ErrorCode::None) pending = ErrorCode::IncompatibleParameterList;
    return nullptr;
  }

  SemBase* InClass(ClassSymbol* cls) {
    if (PropertySymbol* property = cls->LookupProperty(text)) {
      if (SemBase* access =
              AccessSelfProperty(property, range, arguments, value, usage, &pending)) {
        // Deprecation is checked only once the access has succeeded, so a candidate that was
        // passed over draws no message.
        CheckDeprecation(property, range);
        return access;
      }
    }
    if (ConstantSymbol* constant = cls->LookupConstant(text)) {
      if (SemBase* access = Constant(constant)) {
        CheckDeprecation(constant, range);
        return access;
      }
    }
    MethodList candidates = cls->LookupMethods(text, form);
    if (!value) {
      // An event can be called by its name but not assigned to, so it joins the candidates only
      // without a value.
      if (MethodSymbol* event = cls->LookupEvent(text)) AppendMethod(candidates, event);
    }
    return IsEmpty(candidates) ? nullptr : CallClassMethod(cls, candidates);
  }

  SemBase* CallClassMethod(ClassSymbol* cls, const MethodList& candidates) {
    const bool instance = IsInstanceContext();
    // CompileSelf reports an error when there is no receiver, so shared code must not call it; it
    // selects with no base type instead.
    SemBase* self = instance ? CompileSelf() : nullptr;
    const IRDataType baseType = self ? self->GetType() : IRDataType();
    if (MethodSymbol* method =
            SelectAppropriateVariant(candidates, baseType, callArguments, usage, &pending)) {
      CheckDeprecation(method, range);
      return CompileCall(method, self, callArguments);
    }
    // In instance code the receiver was already offered, so the methods simply do not fit; pending
    // keeps the reason and the module is tried next.
    if (instance) return nullptr;
    // Shared code names an instance method: say so, rather than that the name is unknown.
    ErrorCode ignored = ErrorCode::None;
    // Selects again as if an instance were at hand. Its refusal goes to a separate variable so
    // that it cannot replace the one in pending.
    const MethodSymbol* unreachable =
        SelectAppropriateVariant(candidates, cls->InstanceType(), callArguments, usage, &ignored);
    // Events are tested apart from instance methods because they need an object too. Any other
    // method that fits without being an instance method is left to the outer scopes.
    if (!unreachable or (!unreachable->IsInstanceMethod() and
                         unreachable->GetDispatchMethod() != MethodSymbol::Event)) {
      return nullptr;
    }
    Error(InSharedPropertyAccessor() ? ErrorCode::CantAccessInstanceMethodFromSharedPropertyAccessor
                                     : ErrorCode::CantAccessInstanceMethodFromSharedMethod,
          range);
    return LookupPlaceholder(usage);
  }

  // Follows the order of InClass, property, constant, then methods, but every access and call is
  // made without a receiver.
  SemBase* InModule(ModuleSymbol* module) {
    if (PropertySymbol* property = module->LookupProperty(text)) {
      if (SemBase* access =
              AccessModuleProperty(property, range, arguments, value, usage, &pending)) {
        CheckDeprecation(property, range);
        return access;
      }
    }
    if (ConstantSymbol* constant = module->LookupConstant(text)) {
      if (SemBase* access = Constant(constant)) {
        CheckDeprecation(constant, range);
        return access;
      }
    }
    const MethodList methods = module->LookupMethodsRecursive(text, form);
    if (IsEmpty(methods)) return nullptr;
    MethodSymbol* method =
        SelectAppropriateVariant(methods, IRDataType(), callArguments, usage, &pending);
    if (!method) return nullptr;
    CheckDeprecation(method, range);
    return CompileCall(method, nullptr, callArguments);
  }

  // A name that is read, not assigned, may name a type (a typecast with arguments), a module, or
  // UBound.
  SemBase* AsTypeOrModule() {
    // A type that is found but refused does not end the search; a module of the same name is still
    // tried.
    const IRDataType type = TypeNamed(text);
    if (!type.IsNoType()) {
      if (SemBase* found = NamedType(type)) return found;
    }
    if (ModuleSymbol* named = CurrentGlobal() ? CurrentGlobal()->LookupModule(text) : nullptr) {
      return NamedModule(named);
    }
    // Tested after every scope, so a script's own UBound is found first and hides the built-in
    // one.
    if (text == "UBound") return CompileUBoundFunction(arguments);
    if (afterCall and pending == ErrorCode::None) pending = ErrorCode::IllegalUseOfCall;
    return nullptr;
  }

  SemBase* NamedType(const IRDataType& type) {
    // Tested before the arguments, so Int32(x) alone as a statement is refused instead of compiled
    // as a typecast whose result is lost.
    if (usage == kProhibitFunctionResult) {
      pending = ErrorCode::CantIgnoreFunctionResult;
    } else if (arguments) {
      return CompileTypecast(type, arguments, range);
    } else if (afterCall) {
      pending = ErrorCode::IllegalUseOfCall;
    } else {
      // A bare type name answers the identifier itself, now carrying the type, and adds no code.
      name->SetType(type);
      return name;
    }
    return nullptr;
  }

  SemBase* NamedModule(ModuleSymbol* named) {
    CheckDeprecation(named, range);
    if (arguments) {
      pending = ErrorCode::TooManyParameters;
    } else if (usage == kProhibitFunctionResult) {
      pending = ErrorCode::CantIgnoreFunctionResult;
    } else if (afterCall) {
      pending = ErrorCode::IllegalUseOfCall;
    } else {
      return SemName::New(named);
    }
    return nullptr;
  }
};

}  // namespace

// Stands in after a reported error. Where a result is needed it is typed as Int32, so that the
// surrounding expression has a type to go on with; elsewhere it has none.
SemBase* LookupPlaceholder(ResultUsage usage) {
  return NewSemCode(usage == kRequireFunctionResult ? IRDataType(kSInt32Type) : IRDataType(),
                    nullptr);
}

SemBase* CompileLookup(SemBase* name, SemBase* arguments, SemBase* value, ResultUsage usage,
                       ErrorCode pendingError, bool afterCall) {
  if (!KV_CHECK_AS(gContext and gContext->mSymbols, "gContext->mSymbols") or
      !KV_CHECK_AS(name, "identifier")) {
    return LookupPlaceholder(usage);
  }
  // A write leaves no result, so it must come with kProhibitFunctionResult. A breach is only
  // reported by the check, and the lookup goes on.
  KV_CHECK_AS(!value or usage == kProhibitFunctionResult,
              "kProhibitFunctionResult == shouldHaveResult");
  // The values fill the fields by position, so their order must follow the declarations in
  // NameLookup.
  NameLookup lookup{name,
                    arguments,
                    value,
                    usage,
                    afterCall,
                    name->toString(),
                    name->GetSourceRange(),
                    pendingError,
                    FormFor(value),
                    CallArguments(arguments, value)};
  if (SemBase* found = lookup.InLocalScope()) return found;
  if (ClassSymbol* cls = gContext->blocks.CurrentClass()) {
    if (SemBase* found = lookup.InClass(cls)) return found;
  }
  if (ModuleSymbol* module = gContext->blocks.CurrentModule()) {
    if (SemBase* found = lookup.InModule(module)) return found;
  }
  // Types, modules and UBound cannot be assigned to, so a write skips this step.
  if (!value) {
    if (SemBase* found = lookup.AsTypeOrModule()) return found;
  }
  // The caller asked to hear of nothing, and has the miss.
  if (lookup.pending == ErrorCode::None) return nullptr;
  Error(lookup.pending, lookup.range);
  return LookupPlaceholder(usage);
}

// Null when the code has no receiver, without an error, for callers that only want to know;
// CompileSelf is the form that reports.
SemBase* FindSelf() {
  // The receiver is the method's implicit parameter.
  return FindLocalSymbol(NewSemIdentifier(WellKnownName(KnownName::Self)), true);
}

SemBase* CompileSelf() {
  if (SemBase* self = FindSelf()) return self;
  ErrorAtCurrentLine(ErrorCode::CantUseSelfOutsideAClass);
  return LookupPlaceholder(kRequireFunctionResult);
}

SemBase* CompileMe() {
  // An event handler's "me" parameter is the object that raised the event.
  for (KnownName name : {KnownName::Me, KnownName::Self}) {
    if (SemBase* found = FindLocalSymbol(NewSemIdentifier(WellKnownName(name)), true)) return found;
  }
  ErrorAtCurrentLine(ErrorCode::CantUseMeOutsideAClass);
  return LookupPlaceholder(kRequireFunctionResult);
}

SemBase* CompileSuper(SemBase* keyword) {
  if (!KV_CHECK(gContext)) return LookupPlaceholder(kRequireFunctionResult);
  const ClassSymbol* cls = gContext->blocks.CurrentClass();
  if (!cls) {
    ErrorAtCurrentLine(ErrorCode::CantUseSuperOutsideAClass);
    return LookupPlaceholder(kRequireFunctionResult);
  }
  ClassSymbol* superclass = cls->SuperclassSymbol();
  if (!superclass) {
    ErrorAtCurrentLine(ErrorCode::CantUseSuperWithoutASuper);
    return LookupPlaceholder(kRequireFunctionResult);
  }
  // The answer names the superclass and is not an object.
  SemName* name = SemName::New(superclass);
  if (keyword) name->SetSourceRange(keyword->GetSourceRange());
  return name;
}

SemBase* CallArguments(SemBase* arguments, SemBase* value) {
  if (!value) return arguments;
  // The list is cloned because AppendSem would otherwise be working on the caller's own arguments,
  // which are used again without the value: for a(1) = 5 the clone becomes (1, 5) and the original
  // stays (1) for the subscript access.
  return AppendSem(arguments ? arguments->Clone() : nullptr, value);
}

}  // namespace korvel
