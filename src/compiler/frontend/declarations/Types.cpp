/*
 * Resolves the type names that the source writes and stores the outcome as an IRDataType on the
 * semantic node of the name. A plain name goes through ResolveTypeName, which looks in the current
 * class or module of gContext; a dotted one is looked up among the types of its qualifier. Array
 * shapes are built on top: CountArrayDimensions turns the commas into an Int32 literal, and
 * ArrayType takes such a literal as its rank. A name that resolves to nothing is reported at its
 * own source range.
 */
#include "compiler/frontend/declarations/Types.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/TypeSymbol.h"
#include "compiler/frontend/declarations/Access.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "support/Failure.h"

namespace korvel {

namespace {

bool Unusable(const IRDataType& type) { return type.IsNoType() or !type.IsResolved(); }

}  // namespace

// Built-in names win, so a declaration of the same name cannot replace one. The module is tried
// only when there is no current class. If nothing is found, the unresolved type goes back and no
// error is reported here.
IRDataType ResolveTypeName(const KORVstring& name) {
  IRDataType builtIn = TypeFromName(name);
  if (builtIn.IsResolved() or !gContext) return builtIn;
  const MemberSymbol* scope = gContext->blocks.CurrentClass();
  if (!scope) scope = gContext->blocks.CurrentModule();
  if (!scope) return builtIn;
  TypeSymbol* declaration = scope->LookupType(name);
  if (!declaration) return builtIn;
  RecordTypeDependency(declaration);
  return declaration->InstanceType();
}

void RecordTypeDependency(const DeclarationSymbol* declaration) {
  KV_ASSERT(declaration);
  if (!declaration->IsA(Symbol::kClass)) return;
  for (const ClassSymbol* cls : SuperclassChain(static_cast<const ClassSymbol*>(declaration))) {
    MarkSourceUnitUsed(cls);
  }
}

SemBase* CompileType(SemBase* value) {
  KV_ASSERT(value);
  IRDataType type;
  if (value->IsIdentifier()) {
    type = ResolveTypeName(value->toString());
    value->SetType(type);
  } else if (value->IsName()) {
    type = value->GetType();
  }
  if (Unusable(type)) Error(ErrorCode::NoClassByThatName, value->GetSourceRange());
  return value;
}

SemBase* CompileTypeQualifier(SemBase* qualifier, SemBase* name) {
  if (!qualifier) {
    return CompileLookup(name, nullptr, nullptr, kOptionalFunctionResult,
                         ErrorCode::UndefinedIdentifier, false);
  }
  return CompileScopeLookup(qualifier, name, nullptr, nullptr, kOptionalFunctionResult);
}

SemBase* CompileQualifiedTypeName(SemBase* qualifier, SemBase* name) {
  if (!qualifier) return CompileType(name);
  MemberSymbol* container = nullptr;
  if (qualifier->IsName()) {
    DeclarationSymbol* named = static_cast<SemName*>(qualifier)->Symbol();
    if (named->IsA(Symbol::kMember)) container = static_cast<MemberSymbol*>(named);
  } else if (DeclarationSymbol* typed = qualifier->GetType().Declaration();
             typed and typed->IsA(Symbol::kClass)) {
    container = static_cast<MemberSymbol*>(typed);
  }
  // The type must belong to the qualifier itself. A class applies its full access rules; any other
  // container refuses only Private types.
  if (container) {
    if (TypeSymbol* member = container->LookupType(name->toString())) {
      const bool allowed = container->IsA(Symbol::kClass)
                               ? CurrentlyHasPermissionToAccessTypeDeclaration(
                                     static_cast<ClassSymbol*>(container), member)
                               : member->GetScope() != MemberSymbol::kPrivate;
      if (!allowed) Error(ErrorCode::AccessPrivateType, name->GetSourceRange());
      name->SetType(member->InstanceType());
    }
  }
  if (Unusable(name->GetType())) {
    Error(ErrorCode::NoClassByThatName, name->GetSourceRange());
    // After the report the name becomes an Int32, so that whatever is declared with it has a
    // resolved type to go on with.
    name->SetType(IRDataType(kSInt32Type));
  }
  return name;
}

SemBase* CompileTypeSpecialization(SemBase* base, SemBase*) {
  KV_ASSERT(base);
  return base;
}

SemBase* ArrayType(SemBase* element, SemBase* rank) {
  KV_ASSERT(element);
  KV_ASSERT(rank);
  KV_ASSERT(rank->GetAddr()->IsConstant());
  KV_ASSERT(rank->GetAddr()->GetType().GetMainType() == kSInt32Type);
  const int32_t dimensions = rank->GetValue().SInt32();
  // A new identifier carries the array type, so the element's node keeps its own.
  SemIdentifier* array = NewSemIdentifierAt(element->toString(), element->GetSourceRange());
  const IRDataType type = element->GetType().AsArray(dimensions);
  if (type.IsNoType() and dimensions > IRDataType::kMaxDimensions) {
    Error(ErrorCode::TooManyDimensions, element->GetSourceRange());
  }
  array->SetType(type);
  return array;
}

SemBase* CountArrayDimensions(SemBase* commas) {
  int32_t count = 1;
  if (commas) {
    if (!commas->IsList()) {
      count = 2;
    } else {
      // There is one dimension more than there are commas: none gives 1, a lone comma that is no
      // list gives 2, and a list of two gives 3.
      for (SemBase* comma = commas->First(); comma; comma = comma->NextSibling()) ++count;
    }
  }
  return NewSemValue(gContext->GetLiteral(count, kSInt32Type), nullptr);
}

}  // namespace korvel
