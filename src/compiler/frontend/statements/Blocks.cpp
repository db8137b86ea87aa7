#include "compiler/frontend/statements/Blocks.h"

#include "support/Failure.h"

namespace korvel {

void OpenBlockScope() { NotBuiltYet("OpenBlockScope"); }

void CloseScope() { NotBuiltYet("CloseScope"); }

SemBase* CompileStatementBlock(SemBase*) {
  NotBuiltYet("CompileStatementBlock");
  return nullptr;
}

SemBase* FinalizeTemporaries(SemBase*) {
  NotBuiltYet("FinalizeTemporaries");
  return nullptr;
}

SemBase* CompileDebugEntry(SemBase*) {
  NotBuiltYet("CompileDebugEntry");
  return nullptr;
}

SemBase* CompileBreakStatement() {
  NotBuiltYet("CompileBreakStatement");
  return nullptr;
}

}  // namespace korvel
