#include "compiler/frontend/declarations/Methods.h"

#include "support/Failure.h"

namespace korvel {

SemBase* OpenMethodScope(SemBase*, SemBase*) {
  NotBuiltYet("OpenMethodScope");
  return nullptr;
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

void OpenPrototypeScope(SemBase*) { NotBuiltYet("OpenPrototypeScope"); }

SemBase* ValidateDelegateDeclaration(SemBase*) {
  NotBuiltYet("ValidateDelegateDeclaration");
  return nullptr;
}

}  // namespace korvel
