#include "compiler/frontend/declarations/Variables.h"

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileConst(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileConst");
  return nullptr;
}

SemBase* CompileDeclaration(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileDeclaration");
  return nullptr;
}

SemBase* CompileNewObjectDeclaration(SemBase*, SemBase*) {
  NotBuiltYet("CompileNewObjectDeclaration");
  return nullptr;
}

void BeginStaticDeclaration() { gContext->mSymbols->StaticStorageMode(); }

SemBase* CompileStaticDeclaration(SemBase*) {
  NotBuiltYet("CompileStaticDeclaration");
  return nullptr;
}

SemBase* ReservedWordAsIdentifier(SemBase*) {
  NotBuiltYet("ReservedWordAsIdentifier");
  return nullptr;
}

}  // namespace korvel
