// Members after a dot: of a module, of a class named as such, of an object, and the extension
// methods that any value may take; and RaiseEvent, which looks for the event among the class's
// members.

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "compiler/frontend/declarations/Enumerations.h"
#include "compiler/frontend/declarations/Externals.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/declarations/Structures.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Assignment.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Colors.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/expressions/Overloads.h"
#include "compiler/frontend/expressions/Variants.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

CallForm FormFor(SemBase* value, bool extension) {
  if (extension) return value ? kExtensionAssignmentCall : kExtensionCall;
  return value ? kAssignmentCall : kPlainCall;
}

bool IsPrivate(const MemberSymbol* member) { return member->GetScope() == MemberSymbol::kPrivate; }

// Whether the code being compiled may use a member of the class: public members always, the
// class's own code everything, a subclass's code the protected members.
bool MayAccess(const ClassSymbol* cls, const MemberSymbol* member) {
  if (member->GetScope() == MemberSymbol::kPublic) return true;
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  if (!current) return false;
  if (current->GetLinkName() == cls->GetLinkName()) return true;
  return member->GetScope() != MemberSymbol::kPrivate and current->InheritsFrom(cls);
}

// A class's member found by name: refused with the error given when this code may not reach it,
// else compiled by the access, whose answer (null when it is no use here) the lookup takes.
template <typename Access>
SemBase* ReachMember(const ClassSymbol* cls, MemberSymbol* member, const SourceRange& range,
                     ErrorCode refusal, ErrorCode* pending, Access access) {
  if (!MayAccess(cls, member)) {
    *pending = refusal;
    return nullptr;
  }
  SemBase* reached = access();
  if (reached) CheckDeprecation(member, range);
  return reached;
}

bool IsStrictAncestorOfCurrent(const ClassSymbol* cls) {
  const ClassSymbol* current = gContext->blocks.CurrentClass();
  return current and current->InheritsFrom(cls);
}

// How a method found by name is called, and what may refuse it.
struct MethodCall {
  enum Dispatch : uint8_t {
    kAsDeclared,  // as the method dispatches
    kStatic,      // the very method found, without virtual dispatch
    kSharedOnly,  // as the method dispatches, when it is shared
  };
  SemBase* receiver;  // Null for none.
  // The class whose rules of access apply. Without one, a private method is refused unless the
  // code reaches private methods, as code inside their module does.
  const ClassSymbol* cls;
  bool reachesPrivate;
  Dispatch dispatch = kAsDeclared;
};

// Chooses the variant that fits the receiver and the arguments, refuses it out of reach, warns when
// it is deprecated and calls it. Null, with any refusal in `pending`, when nothing is called.
SemBase* CallChosenMethod(const MethodList& methods, const MethodCall& call, SemBase* callArguments,
                          ResultUsage usage, const SourceRange& range, ErrorCode* pending) {
  const IRDataType receiverType = call.receiver ? call.receiver->GetType() : IRDataType();
  MethodSymbol* method =
      SelectAppropriateVariant(methods, receiverType, callArguments, usage, pending);
  if (!method) return nullptr;
  if (call.dispatch == MethodCall::kSharedOnly and method->IsInstanceMethod()) return nullptr;
  if (!MayCallMethod(method, call.cls, call.reachesPrivate)) {
    *pending = ErrorCode::AccessProtectedMethod;
    return nullptr;
  }
  CheckDeprecation(method, range);
  if (call.dispatch == MethodCall::kStatic) {
    return CompileStaticCall(method, call.receiver, callArguments);
  }
  return CompileCall(method, call.receiver, callArguments);
}

}  // namespace

bool MayCallMethod(const MethodSymbol* method, const ClassSymbol* cls, bool reachesPrivate) {
  return cls ? MayAccess(cls, method) : reachesPrivate or !IsPrivate(method);
}

SemBase* ExtensionLookup(SemBase* base, SemBase* name, SemBase* arguments, SemBase* value,
                         ResultUsage usage, ErrorCode pending) {
  const SourceRange range = MergeSourceRange(base->GetSourceRange(), name->GetSourceRange());
  const MethodList methods = gContext->blocks.CurrentModule()->LookupMethodsRecursive(
      name->toString(), FormFor(value, true));
  if (!IsEmpty(methods)) {
    SemBase* callArguments = CallArguments(arguments, value);
    if (MethodSymbol* method =
            SelectAppropriateVariant(methods, base->GetType(), callArguments, usage, &pending)) {
      CheckDeprecation(method, name->GetSourceRange());
      return CompileCall(method, base, callArguments);
    }
  }
  Error(pending, range);
  return LookupPlaceholder(usage);
}

namespace {

// A type named as a member of a module or class: its name, or with arguments a typecast to it.
// Null, with the refusal in pending, where it cannot stand.
SemBase* NestedTypeName(TypeSymbol* type, bool reachable, SemBase* arguments, SemBase* value,
                        ResultUsage usage, const SourceRange& range, ErrorCode* pending) {
  if (value) {
    *pending = ErrorCode::AssignToReadOnlyProperty;
  } else if (!reachable) {
    *pending = ErrorCode::AccessPrivateType;
  } else if (!arguments) {
    CheckDeprecation(type, range);
    return SemName::New(type);
  } else if (usage == kProhibitFunctionResult) {
    *pending = ErrorCode::CantIgnoreFunctionResult;
  } else {
    return CompileTypecast(type->InstanceType(), arguments, range);
  }
  return nullptr;
}

// A module named as a member of a module; it takes neither a value nor arguments.
SemBase* NestedModuleName(ModuleSymbol* nested, bool reachable, SemBase* arguments, SemBase* value,
                          const SourceRange& range, ErrorCode* pending) {
  if (value) {
    *pending = ErrorCode::AssignToReadOnlyProperty;
  } else if (arguments) {
    *pending = ErrorCode::TooManyParameters;
  } else if (!reachable) {
    *pending = ErrorCode::AccessProtectedProperty;
  } else {
    CheckDeprecation(nested, range);
    return SemName::New(nested);
  }
  return nullptr;
}

SemBase* ModuleScopeLookup(ModuleSymbol* module, SemBase* name, SemBase* arguments, SemBase* value,
                           ResultUsage usage) {
  const KORVstring text = name->toString();
  const SourceRange& range = name->GetSourceRange();
  const bool inside = gContext->blocks.IsOwnerOnStack(module);
  ErrorCode pending = ErrorCode::UndefinedIdentifier;
  const MethodList methods = module->LookupMethods(text, FormFor(value, false));
  if (!IsEmpty(methods)) {
    const MethodCall call = {.receiver = nullptr, .cls = nullptr, .reachesPrivate = inside};
    if (SemBase* called = CallChosenMethod(methods, call, CallArguments(arguments, value), usage,
                                           range, &pending)) {
      return called;
    }
  }
  if (PropertySymbol* property = module->LookupProperty(text)) {
    if (IsPrivate(property) and !inside) {
      pending = ErrorCode::AccessProtectedProperty;
    } else if (SemBase* access =
                   AccessModuleProperty(property, range, arguments, value, usage, &pending)) {
      CheckDeprecation(property, range);
      return access;
    }
  }
  if (ConstantSymbol* constant = module->LookupConstant(text)) {
    if (IsPrivate(constant) and !inside) {
      pending = ErrorCode::AccessProtectedProperty;
    } else if (SemBase* access =
                   AccessConstant(name, constant, arguments, value, usage, &pending)) {
      CheckDeprecation(constant, range);
      return access;
    }
  }
  if (TypeSymbol* type = module->LookupType(text)) {
    if (SemBase* found = NestedTypeName(type, !IsPrivate(type) or inside, arguments, value, usage,
                                        range, &pending)) {
      return found;
    }
  }
  if (ModuleSymbol* nested = module->LookupModule(text)) {
    if (SemBase* found = NestedModuleName(nested, !IsPrivate(nested) or inside, arguments, value,
                                          range, &pending)) {
      return found;
    }
  }
  Error(pending, range);
  return LookupPlaceholder(usage);
}

SemBase* StaticClassScopeLookup(ClassSymbol* cls, SemBase* name, SemBase* arguments, SemBase* value,
                                ResultUsage usage) {
  const KORVstring text = name->toString();
  const SourceRange& range = name->GetSourceRange();
  ErrorCode pending = ErrorCode::UndefinedIdentifier;
  const MethodList methods = cls->LookupMethods(text, FormFor(value, false));
  SemBase* callArguments = CallArguments(arguments, value);
  if (!IsEmpty(methods)) {
    const auto callOn = [&](SemBase* receiver, MethodCall::Dispatch dispatch) {
      const MethodCall call = {
          .receiver = receiver, .cls = cls, .reachesPrivate = false, .dispatch = dispatch};
      return CallChosenMethod(methods, call, callArguments, usage, range, &pending);
    };
    // An ancestor's very implementation of the method, run on self without virtual dispatch.
    if (IsStrictAncestorOfCurrent(cls)) {
      if (SemBase* called = callOn(FindSelf(), MethodCall::kStatic)) return called;
    }
    if (SemBase* called = callOn(nullptr, MethodCall::kSharedOnly)) return called;
  }
  if (PropertySymbol* property = cls->LookupProperty(text); property and property->IsShared()) {
    if (SemBase* reached =
            ReachMember(cls, property, range, ErrorCode::AccessProtectedProperty, &pending, [&] {
              return AccessModuleProperty(property, range, arguments, value, usage, &pending);
            })) {
      return reached;
    }
  }
  if (ConstantSymbol* constant = cls->LookupConstant(text)) {
    if (SemBase* reached = ReachMember(
            cls, constant, range, ErrorCode::AccessProtectedProperty, &pending,
            [&] { return AccessConstant(name, constant, arguments, value, usage, &pending); })) {
      return reached;
    }
  }
  if (TypeSymbol* type = cls->LookupType(text); type and type != cls) {
    if (SemBase* found =
            NestedTypeName(type, MayAccess(cls, type), arguments, value, usage, range, &pending)) {
      return found;
    }
  }
  Error(pending, range);
  return LookupPlaceholder(usage);
}

// The object's own reference for the statement, so that the value assigned may clear the
// variable it came from without the store reaching freed memory. A local variable that the
// statement does not write keeps its object itself: no other code can reach it.
SemBase* HeldObject(SemBase* object, std::initializer_list<SemBase*> statement, SemCode* code) {
  SemBase* value = FlattenExpression(object, code);
  if (value->IsConstant()) return value;
  if (KeepsValueThrough(value->GetAddr(), statement)) return value;
  // What a reference leads to is loaded into a temporary that holds its own reference.
  if (value->GetType().GetMainType() == kReferenceType) {
    return CompileRefAs(value, value->GetType().AsElement(), code, kImplicit);
  }
  SemBase* held = code->NewTemp(value->GetType(), &object->GetSourceRange(), true, true);
  code->Store(value->GetAddr(), held->GetAddr());
  code->AddLine(TacOpcode::Lock, held->GetAddr());
  return held;
}

// The address of a stored instance property inside the object.
SemBase* CreatePropertyStorageReference(SemBase* object, const PropertySymbol* property,
                                        SemCode* code) {
  // An object reached through a reference (a ByRef parameter, another object's property) is
  // loaded first.
  if (object->GetType().GetMainType() == kReferenceType) {
    object = CompileRefAs(object, object->GetType().AsElement(), code, kImplicit);
  }
  SemBase* reference = code->NewTemp(property->GetType().AsReference(), nullptr, true, false);
  const int32_t header = gContext->mTarget.RuntimeStructureSize(LayoutRecord::ObjectHeader);
  code->AddLine(
      TacOpcode::Add, object->GetAddr(),
      gContext->GetLiteral(header + static_cast<int64_t>(property->mStorageOffset), kSInt32Type),
      reference->GetAddr());
  return reference;
}

SemBase* AccessInstanceProperty(SemBase* object, PropertySymbol* property, SemBase* arguments,
                                SemBase* value, ResultUsage usage, ErrorCode* failure) {
  if (!AcceptsSubscripts(property->GetType(), arguments, value)) {
    *failure = ErrorCode::SubscriptNonArray;
    return nullptr;
  }
  if (property->IsShared()) {
    return AccessModuleProperty(property, object->GetSourceRange(), arguments, value, usage,
                                failure);
  }
  if (usage == kProhibitFunctionResult and !value) {
    *failure = ErrorCode::CallNonFunction;
    return nullptr;
  }
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  SemBase* target = object;
  // A stored field of a type without references is written with nothing released, so only a value
  // that runs script code can clear the variable before the store.
  if (value and (property->mCustomAccessors or arguments or property->GetType().RefCounted() or
                 MayRunScript({value}))) {
    target = HeldObject(object, {arguments, value}, code);
  }
  SemBase* stored = nullptr;
  if (property->mCustomAccessors) {
    if (!arguments) {
      if (!value) return CallPropertyGetter(object, property);
      code->Append(CallPropertySetter(target, property, value));
      return code;
    }
    stored = CallPropertyGetter(target, property);
  } else {
    SemBase* reference =
        CreatePropertyStorageReference(FlattenExpression(target, code), property, code);
    SemCode* read = NewSemCodeWithResult(reference, nullptr);
    read->Append(code);
    stored = read;
  }
  // With subscripts, the property's array is read and its element read or written.
  if (!value) return arguments ? GetArrayElement(stored, arguments) : stored;
  SemCode* write = NewSemCode(IRDataType(), nullptr);
  if (arguments) {
    SetArrayElementValue(stored, arguments, value, write);
  } else {
    AssignToSymbol(FlattenExpression(stored, write)->GetAddr(), value, write);
  }
  return write;
}

// A call of a method on the object, which a class's own rules of access may refuse; an interface
// or a delegate type refuses none.
SemBase* CallObjectMethod(const ClassSymbol* cls, const MethodList& methods, SemBase* base,
                          SemBase* callArguments, ResultUsage usage, const SourceRange& range,
                          ErrorCode* pending) {
  // An interface or a delegate type refuses nothing.
  const MethodCall call = {.receiver = base, .cls = cls, .reachesPrivate = true};
  return CallChosenMethod(methods, call, callArguments, usage, range, pending);
}

// An undeclared member becomes a call of the lookup operator with the member's name.
SemBase* CallLookupOperator(MemberSymbol* declaration, const ClassSymbol* cls, SemBase* base,
                            SemBase* name, SemBase* arguments, SemBase* value, ResultUsage usage,
                            ErrorCode* pending) {
  const MethodList lookups =
      declaration->LookupMethods(WellKnownName(KnownName::OperatorLookup), FormFor(value, false));
  if (IsEmpty(lookups)) return nullptr;
  SemBase* named = AppendSem(NewSemValue(gContext->GetStringLiteral(name->toString()), nullptr),
                             arguments ? arguments->Clone() : nullptr);
  named = AppendSem(named, value);
  return CallObjectMethod(cls, lookups, base, named, usage, name->GetSourceRange(), pending);
}

SemBase* InstanceScopeLookup(SemBase* object, SemBase* name, SemBase* arguments, SemBase* value,
                             ResultUsage usage) {
  IRDataType type = object->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  DeclarationSymbol* declaration = type.Declaration();
  if (!declaration)
    return ExtensionLookup(object, name, arguments, value, usage, ErrorCode::UndefinedIdentifier);
  SemBase* base = CheckForNilObject(object);
  const KORVstring text = name->toString();
  const SourceRange& range = name->GetSourceRange();
  ErrorCode pending = ErrorCode::UndefinedIdentifier;
  SemBase* callArguments = CallArguments(arguments, value);
  const bool isClass = declaration->IsA(Symbol::kClass);
  auto* cls = isClass ? static_cast<ClassSymbol*>(declaration) : nullptr;
  if (isClass or declaration->IsA(Symbol::kInterface) or declaration->IsA(Symbol::kDelegate)) {
    const MethodList methods =
        static_cast<MemberSymbol*>(declaration)->LookupMethods(text, FormFor(value, false));
    if (!IsEmpty(methods)) {
      if (SemBase* call =
              CallObjectMethod(cls, methods, base, callArguments, usage, range, &pending)) {
        return call;
      }
    }
  }
  if (cls) {
    if (PropertySymbol* property = cls->LookupProperty(text)) {
      if (SemBase* reached =
              ReachMember(cls, property, range, ErrorCode::AccessProtectedProperty, &pending, [&] {
                return AccessInstanceProperty(base, property, arguments, value, usage, &pending);
              })) {
        return reached;
      }
    }
    if (ConstantSymbol* constant = cls->LookupConstant(text)) {
      if (SemBase* reached = ReachMember(
              cls, constant, range, ErrorCode::AccessProtectedProperty, &pending,
              [&] { return AccessConstant(name, constant, arguments, value, usage, &pending); })) {
        return reached;
      }
    }
  }
  if (cls or declaration->IsA(Symbol::kInterface)) {
    if (SemBase* call = CallLookupOperator(static_cast<MemberSymbol*>(declaration), cls, base, name,
                                           arguments, value, usage, &pending)) {
      return call;
    }
  }
  return ExtensionLookup(base, name, arguments, value, usage, pending);
}

// The members that values of the built-in types have of their own; any other name is an extension
// method's. The type is the base's, read through a reference.
SemBase* IntrinsicScopeLookup(SemBase* base, const IRDataType& type, SemBase* name,
                              SemBase* arguments, SemBase* value, ResultUsage usage) {
  const KORVstring text = name->toString();
  ErrorCode pending = ErrorCode::UndefinedIdentifier;
  switch (type.GetMainType()) {
    case kReal32Type:
    case kReal64Type:
      if (IsFloatingPointMethodName(text)) {
        return CompileFloatingPointMethodCall(base, name, arguments, value, usage);
      }
      break;
    case kColorType:
      if (!IsColorMember(text)) break;
      if (value or arguments) {
        // Only an extension method in assignment form can take the value.
        pending = arguments ? ErrorCode::TooManyParameters : ErrorCode::AssignToReadOnlyProperty;
        break;
      }
      if (usage == kProhibitFunctionResult) {
        Error(ErrorCode::CantIgnoreFunctionResult,
              MergeSourceRange(base->GetSourceRange(), name->GetSourceRange()));
      }
      return HandleColorMethodCall(base, name);
    case kVariantType: return VariantScopeLookup(base, name, arguments, value, usage);
    case kArrayType:
      if (!IsArrayMethodName(text)) break;
      if (type.GetDimensions() > 1 and !(text == "Shuffle")) {
        pending = ErrorCode::ArrayMethod1DOnly;
        break;
      }
      if (value) break;
      if (SemBase* call = HandleArrayMethodCall(base, name, arguments, usage, &pending)) {
        return call;
      }
      break;
    case kPtrType:
      if (!IsPtrMethodName(text)) break;
      return HandlePtrMethodCall(base, name, arguments, value, usage);
    default: break;
  }
  return ExtensionLookup(base, name, arguments, value, usage, pending);
}

// A member of an enumeration's, structure's or delegate type's name; any other kind of type has
// none but the extension methods.
SemBase* StaticTypeScopeLookup(SemBase* base, DeclarationSymbol* declaration, SemBase* name,
                               SemBase* arguments, SemBase* value, ResultUsage usage) {
  if (declaration->IsA(Symbol::kEnum)) {
    return EnumScopeLookup(static_cast<EnumSymbol*>(declaration), name, arguments, value, usage);
  }
  if (declaration->IsA(Symbol::kStructure)) {
    return StaticStructureScopeLookup(static_cast<StructureSymbol*>(declaration), name, arguments,
                                      value, usage);
  }
  if (declaration->IsA(Symbol::kDelegate)) {
    // A delegate type has no static members: Invoke needs a delegate.
    Error(ErrorCode::UndefinedIdentifier, name->GetSourceRange());
    return NewSemCode(IRDataType(), nullptr);
  }
  return ExtensionLookup(base, name, arguments, value, usage, ErrorCode::UndefinedIdentifier);
}

// A member of a module, class or other type that the grammar has already resolved.
SemBase* DeclarationScopeLookup(SemName* object, SemBase* name, SemBase* arguments, SemBase* value,
                                ResultUsage usage) {
  DeclarationSymbol* declaration = object->Symbol();
  if (declaration->IsA(Symbol::kModule)) {
    CheckDeprecation(declaration, object->GetSourceRange());
    return ModuleScopeLookup(static_cast<ModuleSymbol*>(declaration), name, arguments, value,
                             usage);
  }
  if (declaration->IsA(Symbol::kClass)) {
    CheckDeprecation(declaration, object->GetSourceRange());
    return StaticClassScopeLookup(static_cast<ClassSymbol*>(declaration), name, arguments, value,
                                  usage);
  }
  if (declaration->IsA(Symbol::kEnum) or declaration->IsA(Symbol::kStructure) or
      declaration->IsA(Symbol::kDelegate)) {
    CheckDeprecation(declaration, object->GetSourceRange());
    return StaticTypeScopeLookup(object, declaration, name, arguments, value, usage);
  }
  Error(ErrorCode::UndefinedIdentifier,
        MergeSourceRange(object->GetSourceRange(), name->GetSourceRange()));
  return LookupPlaceholder(usage);
}

// A member of a name that is no variable: of the type or module it names, or of Variant.
SemBase* NamedScopeLookup(SemBase* object, SemBase* name, SemBase* arguments, SemBase* value,
                          ResultUsage usage) {
  const KORVstring text = object->toString();
  const IRDataType type = ResolveTypeName(text);
  if (DeclarationSymbol* declaration = type.Declaration()) {
    if (declaration->IsA(Symbol::kType)) {
      object->SetType(static_cast<TypeSymbol*>(declaration)->InstanceType());
    }
    CheckDeprecation(declaration, object->GetSourceRange());
    if (declaration->IsA(Symbol::kClass)) {
      return StaticClassScopeLookup(static_cast<ClassSymbol*>(declaration), name, arguments, value,
                                    usage);
    }
    return StaticTypeScopeLookup(object, declaration, name, arguments, value, usage);
  }
  GlobalSymbolTable* global = gContext->blocks.CurrentGlobalTable();
  if (ModuleSymbol* module = global ? global->LookupModule(text) : nullptr) {
    CheckDeprecation(module, object->GetSourceRange());
    return ModuleScopeLookup(module, name, arguments, value, usage);
  }
  if (TypeFromName(text).GetMainType() == kVariantType) {
    return StaticVariantScopeLookup(object, name, arguments, value, usage);
  }
  if (text == "Delegate") {
    // No delegate type has static members.
    Error(ErrorCode::UndefinedIdentifier, name->GetSourceRange());
    return LookupPlaceholder(usage);
  }
  Error(ErrorCode::UndefinedIdentifier, object->GetSourceRange());
  Error(ErrorCode::UndefinedIdentifier,
        MergeSourceRange(object->GetSourceRange(), name->GetSourceRange()));
  return LookupPlaceholder(usage);
}

}  // namespace

SemBase* CompileScopeLookup(SemBase* object, SemBase* name, SemBase* arguments, SemBase* value,
                            ResultUsage usage) {
  if (!KV_CHECK_AS(object, "base") or !KV_CHECK_AS(name, "identifier"))
    return LookupPlaceholder(usage);
  KV_CHECK_AS(!value or usage == kProhibitFunctionResult,
              "kProhibitFunctionResult == shouldHaveResult");
  if (object->IsName()) {
    return DeclarationScopeLookup(static_cast<SemName*>(object), name, arguments, value, usage);
  }
  if (object->IsIdentifier()) return NamedScopeLookup(object, name, arguments, value, usage);
  IRDataType type = object->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  switch (type.GetMainType()) {
    case kObjectType: return InstanceScopeLookup(object, name, arguments, value, usage);
    case kReal32Type:
    case kReal64Type:
    case kColorType:
    case kVariantType:
    case kArrayType:
    case kPtrType: return IntrinsicScopeLookup(object, type, name, arguments, value, usage);
    case kStructureType: return StructureScopeLookup(object, name, arguments, value, usage);
    default:
      return ExtensionLookup(object, name, arguments, value, usage, ErrorCode::UndefinedIdentifier);
  }
}

SemBase* CompileRaiseEvent(SemBase* name, SemBase* arguments, ResultUsage usage) {
  if (!KV_CHECK_AS(name, "identifier")) return LookupPlaceholder(usage);
  ErrorCode pending = ErrorCode::UndefinedIdentifier;
  ClassSymbol* cls = gContext->blocks.CurrentClass();
  MethodSymbol* event = cls ? cls->LookupEvent(name->toString()) : nullptr;
  if (event) {
    MethodList candidates;
    AppendMethod(candidates, event);
    const bool instance = IsInstanceContext();
    SemBase* self = instance ? CompileSelf() : nullptr;
    // Shared code is judged against the class, so that it is told it has no instance.
    const IRDataType baseType = self ? self->GetType() : cls->InstanceType();
    if (MethodSymbol* chosen =
            SelectAppropriateVariant(candidates, baseType, arguments, usage, &pending)) {
      if (!instance and
          (chosen->IsInstanceMethod() or chosen->GetDispatchMethod() == MethodSymbol::Event)) {
        Error(gContext->blocks.CurrentProperty()
                  ? ErrorCode::CantAccessInstanceMethodFromSharedPropertyAccessor
                  : ErrorCode::CantAccessInstanceMethodFromSharedMethod,
              name->GetSourceRange());
        return LookupPlaceholder(usage);
      }
      CheckDeprecation(chosen, name->GetSourceRange());
      return CompileCall(chosen, self, arguments);
    }
  }
  Error(pending, name->GetSourceRange());
  return LookupPlaceholder(usage);
}

}  // namespace korvel
