#include "compiler/frontend/declarations/Methods.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "support/Failure.h"

namespace korvel {

SemBase* OpenMethodScope(SemBase* name, SemBase* shared) {
  const uint32_t scope = PushSymTable(std::make_unique<MethodSymbolTable>(name->toString()));
  BindSelfToCurrentClass(shared);
  return Int32Value(static_cast<int32_t>(scope));
}

SemBase* CompileFunction(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileFunction");
  return nullptr;
}

SemBase* CompileEndFunction(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEndFunction");
  return nullptr;
}

SemBase* CompileParameter(SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileParameter");
  return nullptr;
}

SemBase* CompileMeParam() {
  NotBuiltYet("CompileMeParam");
  return nullptr;
}

SemBase* CompileMethodImplementsInterface(SemBase*, SemBase*) {
  NotBuiltYet("CompileMethodImplementsInterface");
  return nullptr;
}

void OpenPrototypeScope(SemBase* name) {
  PushSymTable(std::make_unique<MethodSymbolTable>(name->toString()));
}

SemBase* ValidateDelegateDeclaration(SemBase*) {
  NotBuiltYet("ValidateDelegateDeclaration");
  return nullptr;
}

void BindSelfToCurrentClass(SemBase*) { NotBuiltYet("BindSelfToCurrentClass"); }

}  // namespace korvel
