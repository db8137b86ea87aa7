#include "compiler/frontend/declarations/Externals.h"

#include "support/Failure.h"

namespace korvel {

void BeginSoftDeclare() { NotBuiltYet("BeginSoftDeclare"); }

void OpenExternalMethodScope(SemBase*) { NotBuiltYet("OpenExternalMethodScope"); }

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
