#include "compiler/frontend/statements/Blocks.h"

#include <memory>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "support/Failure.h"

namespace korvel {

void OpenBlockScope() { PushSymTable(std::make_unique<BlockSymbolTable>()); }

void CloseScope() { PopSymTable(); }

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
