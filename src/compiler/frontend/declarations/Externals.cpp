#include "compiler/frontend/declarations/Externals.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "support/Failure.h"

namespace korvel {

void BeginSoftDeclare() { gContext->mSymbols->SetWeakLinkedDispatch(); }

void OpenExternalMethodScope(SemBase* name) {
  PushSymTable(std::make_unique<ExternalMethodSymbolTable>(name->toString()));
}

SemBase* CompileExternDeclaration(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileExternDeclaration");
  return nullptr;
}

SemBase* CompileExternLib(SemBase*) {
  NotBuiltYet("CompileExternLib");
  return nullptr;
}

SemBase* CompileDeclareAttribute(SemBase*, SemBase*) {
  NotBuiltYet("CompileDeclareAttribute");
  return nullptr;
}

void CompileInline68k(const SourceRange&) { NotBuiltYet("CompileInline68k"); }

}  // namespace korvel
