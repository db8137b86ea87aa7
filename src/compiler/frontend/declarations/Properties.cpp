#include "compiler/frontend/declarations/Properties.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/declarations/Methods.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The class or module whose body holds the property.
MemberSymbol* PropertyContainer() {
  if (ClassSymbol* cls = gContext->blocks.CurrentClass()) return cls;
  return gContext->blocks.CurrentModule();
}

PropertySymbol* FindDeclaration(MemberSymbol* container, SemBase* name) {
  return static_cast<PropertySymbol*>(HeaderDeclaration(container, name, Symbol::kProperty));
}

// Every module property is shared; a class property when it says so.
bool IsSharedProperty(const PropertySymbol* property) {
  return !gContext->blocks.CurrentClass() or property->IsShared();
}

void CheckShadowing(const ClassSymbol* cls, const PropertySymbol* property, SemBase* name) {
  for (const ClassSymbol* ancestor : SuperclassChain(cls->SuperclassSymbol())) {
    const PropertySymbol* inherited = ancestor->LookupProperty(name->toString());
    if (!inherited or inherited->GetScope() == MemberSymbol::kPrivate) continue;
    DiagnosticInfo info = {{KORVstring("Superclass"), ancestor->Name()}};
    if (inherited->GetType() != property->GetType()) {
      Error(ErrorCode::ShadowedPropertyTypeMismatch, name->GetSourceRange(), std::move(info));
    } else {
      Warning(WarningCode::ShadowedProperty, name->GetSourceRange(), std::move(info));
    }
    return;
  }
}

// A function of its own for a shared property: its initializer or its finalizer. Its scope is the
// current one, whose variables hold what the value makes on the way, such as a boxed Variant. It
// runs once a run, so it is marked as seldom run.
SemCode* SharedPropertyFunction(const KORVstring& linkName, uint32_t scope, SemBase* body) {
  SemCode* function = NewSemCode(IRDataType(), nullptr);
  function->AddLine(TacOpcode::Enter, gContext->GetStringLiteral(linkName),
                    gContext->GetLiteral(scope, kSInt32Type),
                    Int32Literal(static_cast<int32_t>(FunctionMark::SeldomRun)));
  InitializeSymbols(gContext->mSymbols, function);
  if (body and body->Code()) function->Append(body);
  function->AddLine(TacOpcode::Leave);
  return function;
}

struct AccessorKind {
  bool get = false;
  bool set = false;
};

AccessorKind CheckAccessorType(SemBase* keyword) {
  AccessorKind kind;
  const KORVstring text = keyword->toString();
  if (text == "Get") {
    kind.get = true;
  } else if (text == "Set") {
    kind.set = true;
  } else {
    Error(ErrorCode::UnknownPropertyAccessorType, keyword->GetSourceRange(),
          {{KORVstring("AccessorType"), text}});
  }
  return kind;
}

// The accessor's name and parameters: in a class the hidden selector first, and for a Set
// accessor the value. Declared in the accessor's scope when asked for.
struct AccessorSignature {
  SemBase* name = nullptr;
  SemBase* parameters = nullptr;
};

AccessorSignature MakeAccessorSignature(const PropertySymbol* property, SemBase* keyword,
                                        AccessorKind kind, bool declare) {
  AccessorSignature signature;
  signature.name = NewSemIdentifierAt(QualifiedName(property->Name(), keyword->toString()),
                                      keyword->GetSourceRange());
  if (!IsSharedProperty(property)) {
    SemBase* selector =
        NewSemIdentifierAt(WellKnownName(KnownName::Selector), keyword->GetSourceRange());
    selector->SetType(IRDataType(kSInt32Type));
    if (declare) {
      AddDeclaredName(selector, VariableSymbol::kLocalVariable);
      VariableSymbol* variable = nullptr;
      if (gContext->mSymbols->LookupVariable(selector->toString(), nullptr, &variable)) {
        variable->MarkInternal();
      }
    }
    signature.parameters = AppendSem(signature.parameters, selector);
  }
  if (kind.set) {
    SemBase* value = NewSemIdentifierAt(KORVstring("value"), keyword->GetSourceRange());
    value->SetType(property->GetType());
    if (declare) AddDeclaredName(value, VariableSymbol::kParameterVariable);
    signature.parameters = AppendSem(signature.parameters, value);
  }
  return signature;
}

}  // namespace

SemBase* CompileProperty(SemBase* name, SemBase* bounds, SemBase* type, SemBase* defaultValue) {
  if (!KV_CHECK_AS(name, "ident") or !KV_CHECK_AS(type, "vartype")) return nullptr;
  VerifyUniqueName(name);
  MemberSymbol* container = PropertyContainer();
  PropertySymbol* declaration = FindDeclaration(container, name);
  if (!declaration) return NewSemCode(IRDataType(), nullptr);
  PropertySymbol* found = container->LookupProperty(name->toString());
  if (found != declaration) Error(ErrorCode::DuplicatePropertyDeclaration, name->GetSourceRange());
  if (!found) found = declaration;
  if (container->IsA(Symbol::kClass)) {
    CheckShadowing(static_cast<ClassSymbol*>(container), found, name);
  }
  const bool shared = IsSharedProperty(declaration);
  uint32_t initScope = 0;
  if (shared) {
    initScope = PushSymTable(std::make_unique<MethodSymbolTable>(
        QualifiedName(found->Name(), WellKnownName(KnownName::Init))));
  }
  SemBase* value = nullptr;
  if (bounds) {
    value = CompileLookup(name, nullptr, AllocateNewArray(bounds, type), kProhibitFunctionResult,
                          ErrorCode::UndefinedIdentifier, false);
  } else if (defaultValue) {
    value = CompileLookup(name, nullptr, defaultValue, kProhibitFunctionResult,
                          ErrorCode::UndefinedIdentifier, false);
  }
  if (!shared) return value ? value : NewSemCode(IRDataType(), nullptr);

  // A shared value has its own initializer and finalizer, which the program's initialization
  // and finalization call.
  SemBase* init = NewSemCode(IRDataType(), nullptr);
  if (value) {
    const KORVstring initName = QualifiedName(found->GetLinkName(), WellKnownName(KnownName::Init));
    init = SharedPropertyFunction(initName, initScope, FinalizeTemporaries(value));
    gContext->mInitializerNames.SetEntry(found->GetLinkName(), initName);
  }
  PopSymTable();
  SemBase* fini = NewSemCode(IRDataType(), nullptr);
  if (found->GetType().RefCounted()) {
    const uint32_t exitScope = PushSymTable(std::make_unique<MethodSymbolTable>(
        QualifiedName(found->Name(), WellKnownName(KnownName::Exit))));
    const KORVstring exitName = QualifiedName(found->GetLinkName(), WellKnownName(KnownName::Exit));
    SemCode* release = NewSemCode(IRDataType(), nullptr);
    FinalizeStaticProperty(found, release);
    fini = SharedPropertyFunction(exitName, exitScope, release);
    gContext->mFinalizerNames.SetEntry(found->GetLinkName(), exitName);
    PopSymTable();
  }
  return ConcatenateCode(init, fini);
}

SemBase* CompilePropertyBlock(SemBase* name) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(name, "ident")) return name;
  VerifyUniqueName(name);
  PropertySymbol* declaration = FindDeclaration(PropertyContainer(), name);
  if (declaration) gContext->blocks.Enter(declaration);
  return name;
}

SemBase* CompileEndPropertyBlock(SemBase*, SemBase* accessors) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK(gContext)) return code;
  PropertySymbol* property = OpenProperty();
  if (!property) return code;
  gContext->blocks.Leave(property);
  if (accessors and accessors->Code()) code->Append(accessors);
  return code;
}

SemBase* CompilePropertyAccessor(SemBase* keyword) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(keyword, "type")) return nullptr;
  PropertySymbol* property = OpenProperty();
  if (!property) return nullptr;
  const uint32_t scope = PushSymTable(
      std::make_unique<MethodSymbolTable>(QualifiedName(property->Name(), keyword->toString())));
  const bool shared = IsSharedProperty(property);
  if (!shared) BindSelfToCurrentClass(nullptr);
  const AccessorKind kind = CheckAccessorType(keyword);
  const AccessorSignature signature = MakeAccessorSignature(property, keyword, kind, true);
  SemBase* resultType = nullptr;
  if (kind.get) {
    resultType = NewSemIdentifierAt(property->GetType().ToString(), keyword->GetSourceRange());
    resultType->SetType(property->GetType());
  }
  CompileFunction(signature.name, nullptr, signature.parameters, resultType, nullptr, nullptr);
  return Int32Value(static_cast<int32_t>(scope));
}

SemBase* CompileEndPropertyAccessor(SemBase* keyword, SemBase* endKeyword, SemBase* scope,
                                    SemBase* body) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(keyword, "type") or !KV_CHECK_AS(endKeyword, "endType")) {
    return nullptr;
  }
  PropertySymbol* property = OpenProperty();
  if (!property) return nullptr;
  const AccessorKind kind = CheckAccessorType(keyword);
  if (!(keyword->toString() == endKeyword->toString())) {
    Error(ErrorCode::MismatchedPropertyAccessorTypes, keyword->GetSourceRange());
  }
  const AccessorSignature signature = MakeAccessorSignature(property, keyword, kind, false);
  return CompileEndFunction(signature.name, scope, signature.parameters, nullptr, body);
}

SemBase* CompileEvent(SemBase* name, SemBase*, SemBase*, SemBase* passed) {
  ClassSymbol* current = OpenClass();
  if (!current or !KV_CHECK_AS(name, "ident")) return passed;
  // A class that handles the event and declares it again passes it on to its subclasses: the
  // ancestors' declaration is then out of sight.
  uint32_t count = 0;
  for (const ClassSymbol* level : SuperclassChain(current)) {
    for (EventIterator it(level); it.Next();) {
      if (it.Value()->Name() == name->toString()) ++count;
    }
    if (level->LookupHandledEvent(name->toString())) break;
  }
  if (count >= 2) Error(ErrorCode::NameDuplicatesEvent, name->GetSourceRange());
  return passed;
}

}  // namespace korvel
