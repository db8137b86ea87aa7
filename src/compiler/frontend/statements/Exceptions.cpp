#include "compiler/frontend/statements/Exceptions.h"

#include "support/Failure.h"

namespace korvel {

SemBase* OpenCatchScope(SemBase*, SemBase*) {
  NotBuiltYet("OpenCatchScope");
  return nullptr;
}

SemBase* CompileExceptionBlock(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileExceptionBlock");
  return nullptr;
}

SemBase* MakeDefaultExceptionHandler(SemBase*) {
  NotBuiltYet("MakeDefaultExceptionHandler");
  return nullptr;
}

SemBase* CompileTry() {
  NotBuiltYet("CompileTry");
  return nullptr;
}

SemBase* CompileEndTry(SemBase*, SemBase*) {
  NotBuiltYet("CompileEndTry");
  return nullptr;
}

SemBase* CompileRaise(SemBase*) {
  NotBuiltYet("CompileRaise");
  return nullptr;
}

}  // namespace korvel
