/*
 * Checks enumeration blocks as the grammar reads them, and turns Enum.Member into a typed literal.
 * CompileEnum makes the declaration the current block, CompileEnumValue finds its members through
 * that open block, and CompileEndEnum leaves it, so they have to run in this order. None of the
 * three computes a member's value: they report errors, and EnumScopeLookup reads the value the
 * symbol holds.
 */
#include "compiler/frontend/declarations/Enumerations.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/DeclarationLookup.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileEnum(SemBase* name, SemBase* baseType) {
  if (!KV_CHECK_AS(name, "ident")) return name;
  DeclarationSymbol* declaration = GetExpectedTypeDeclaration(name, Symbol::kEnum);
  if (!declaration) return name;
  // Entered before the base type is judged, so that a bad base type still leaves the block open
  // for its members and its end.
  gContext->blocks.Enter(declaration);
  if (baseType) {
    const IRDataType type = baseType->GetType();
    if (!type.IsInteger()) {
      Error(ErrorCode::EnumsOnlyInt, baseType->GetSourceRange());
    } else if (type.Declaration()) {
      // An integer type that carries a declaration is itself an enumeration, which cannot be a
      // base.
      Error(ErrorCode::NoStackedEnums, baseType->GetSourceRange());
    }
  }
  return name;
}

SemBase* CompileEnumValue(SemBase* name, SemBase* value) {
  if (!KV_CHECK_AS(name, "ident")) return name;
  EnumSymbol* enumeration = OpenEnumeration();
  ConstantSymbol* member = enumeration ? DeclaredMember(*enumeration, name) : nullptr;
  if (!member) return name;
  // The lookup answers the newest member of the name, so every earlier line of it is the
  // duplicate.
  if (member->GetLine() != name->GetSourceRange().line) {
    Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange());
  } else if (member->IsRecursive()) {
    Error(ErrorCode::RecursiveConstantDeclaration,
          value ? value->GetSourceRange() : name->GetSourceRange());
  }
  // Checked for a duplicate or recursive member too, so one line can give two errors.
  if (value) {
    if (!value->IsConstant()) {
      Error(ErrorCode::ConstantWithVariableValue, value->GetSourceRange());
    } else if (!value->GetType().IsInteger()) {
      Error(ErrorCode::EnumsOnlyInt, value->GetSourceRange());
    }
  }
  return name;
}

SemBase* CompileEndEnum(SemBase* name) {
  KV_CHECK_AS(name, "ident");
  if (EnumSymbol* enumeration = OpenEnumeration()) gContext->blocks.Leave(enumeration);
  return NewSemCode(IRDataType(), nullptr);
}

SemBase* EnumScopeLookup(EnumSymbol* enumeration, SemBase* name, SemBase* arguments, SemBase* value,
                         ResultUsage usage) {
  if (!KV_CHECK_AS(enumeration, "enumDecl") or !KV_CHECK_AS(name, "ident")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  const SourceRange& range = name->GetSourceRange();
  ConstantSymbol* member = enumeration->LookupMember(name->toString());
  // At most one error is given for an access, the first that applies: Enum.Member(1) = 2 is
  // TooManyParameters, not AssignToConstant.
  ErrorCode error = ErrorCode::None;
  if (!member) {
    error = ErrorCode::UndefinedIdentifier;
  } else if (arguments) {
    error = ErrorCode::TooManyParameters;
  } else if (value) {
    error = ErrorCode::AssignToConstant;
  } else if (usage == kProhibitFunctionResult) {
    error = ErrorCode::CallNonFunction;
  }
  if (error != ErrorCode::None) {
    Error(error, range);
    return NewSemCode(IRDataType(), nullptr);
  }
  CheckDeprecation(member, range);
  // The member's type is the enumeration's, so the literal keeps its identity for conversions
  // and overloads.
  TacAddr* literal = gContext->GetTypedLiteral(member->GetValue(), member->GetType());
  if (!KV_CHECK_AS(literal, "val")) return NewSemCode(IRDataType(), nullptr);
  return NewSemValue(literal, &range);
}

}  // namespace korvel
