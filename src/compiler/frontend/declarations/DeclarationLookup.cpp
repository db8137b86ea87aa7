/*
 * Finds the symbols that already stand for what the grammar is reading: by name, unit and line for
 * a block's header, from the context's stack of open blocks for the block itself, and by name for
 * a member. Each result passes through one check, which decides whether a miss is passed over,
 * reported as a syntax error or raised as an internal failure.
 */
#include "compiler/frontend/declarations/DeclarationLookup.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Answers what a lookup found. A miss that an error explains is passed over; the first one that
// only a false branch explains is reported; any other is an internal failure, known by the words
// given.
template <typename Found>
Found* Expected(Found* found, const char* what) {
  // Tested first, so a miss after an earlier error adds no message of its own.
  if (found or gContext->mErrorReported) return found;
  if (gContext->mSkippedBranch) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
  } else {
    KV_CHECK_AS(false, what);
  }
  return nullptr;
}

}  // namespace

MemberSymbol* HeaderDeclaration(MemberSymbol* container, SemBase* name, Symbol::KindId kind) {
  Symbol* found = container ? container->LookupDeclaration(name->toString(), gContext->mUnitName,
                                                           name->GetSourceRange().line)
                            : nullptr;
  // Turned into null before the cast, so a symbol of another kind is judged as a miss like any
  // other.
  if (found and !found->IsA(kind)) found = nullptr;
  return Expected(static_cast<MemberSymbol*>(found), "headerDecl");
}

DeclarationSymbol* GetExpectedTypeDeclaration(SemBase* name, Symbol::KindId kind) {
  auto* container = static_cast<MemberSymbol*>(gContext->blocks.CurrentClassOrModule());
  MemberSymbol* declaration = HeaderDeclaration(container, name, kind);
  // The header was found by its line, LookupType goes by name alone. When two types share a name,
  // the answers differ for one of them, and the error falls on that header. The declaration is
  // still returned, so its body can be read.
  if (declaration and container->LookupType(name->toString()) != declaration) {
    Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange());
  }
  return declaration;
}

ClassSymbol* OpenClass() { return Expected(gContext->blocks.CurrentClass(), "classDecl"); }

PropertySymbol* OpenProperty() {
  return Expected(gContext->blocks.CurrentProperty(), "propertyDecl");
}

EnumSymbol* OpenEnumeration() { return Expected(gContext->blocks.CurrentEnum(), "enumDecl"); }

StructureSymbol* OpenStructure() {
  return Expected(gContext->blocks.CurrentStructure(), "structDecl");
}

ConstantSymbol* DeclaredMember(const EnumSymbol& enumeration, SemBase* name) {
  return Expected(enumeration.LookupMember(name->toString()), "valDecl");
}

FieldSymbol* DeclaredMember(const StructureSymbol& structure, SemBase* name) {
  return Expected(structure.LookupField(name->toString()), "fieldDecl");
}

}  // namespace korvel
