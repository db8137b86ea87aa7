#include "compiler/frontend/statements/Conditionals.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileIf(SemBase*) {
  NotBuiltYet("CompileIf");
  return nullptr;
}

SemBase* CompileElseIf(SemBase*, SemBase*) {
  NotBuiltYet("CompileElseIf");
  return nullptr;
}

SemBase* CompileEndIf(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEndIf");
  return nullptr;
}

SemBase* CompileSingleLineIf(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileSingleLineIf");
  return nullptr;
}

SemBase* CompileSelectCase(SemBase*) {
  NotBuiltYet("CompileSelectCase");
  return nullptr;
}

SemBase* PeekSelectExpr() {
  NotBuiltYet("PeekSelectExpr");
  return nullptr;
}

SemBase* OpenCaseBlock() { return CompileDebugEntry(NewSemCode(IRDataType(), nullptr)); }

SemBase* CompileCase(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileCase");
  return nullptr;
}

SemBase* CompileCaseElse(SemBase*, SemBase*) {
  NotBuiltYet("CompileCaseElse");
  return nullptr;
}

SemBase* CompileEndSelect(SemBase*, SemBase*) {
  NotBuiltYet("CompileEndSelect");
  return nullptr;
}

}  // namespace korvel
