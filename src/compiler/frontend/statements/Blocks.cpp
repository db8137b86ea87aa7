#include "compiler/frontend/statements/Blocks.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "support/Failure.h"

namespace korvel {

void OpenBlockScope() { PushSymTable(std::make_unique<BlockSymbolTable>()); }

void CloseScope() { PopSymTable(); }

SemBase* CompileStatementBlock(SemBase*) {
  NotBuiltYet("CompileStatementBlock");
  return nullptr;
}

SemBase* FinalizeTemporaries(SemBase* value) {
  if (!value or !value->Code()) return value;
  TemporaryList* temporaries = value->Temporaries();
  if (!temporaries or temporaries->empty()) return value;
  SemCode* released = NewSemCodeWithResult(value, nullptr);
  released->SetSourceRange(value->GetSourceRange());
  const TemporaryList held = *temporaries;
  released->Append(value);
  for (VariableSymbol* temporary : held) FinalizeVariable(temporary, released);
  released->GetTemporaries().clear();
  return released;
}

SemBase* CompileDebugEntry(SemBase* code) {
  if (!KV_CHECK(code, "code") or !gContext->mPragmas.mDebug) return code;
  SemCode* entry = NewSemCode(IRDataType(), &code->GetSourceRange());
  entry->CallIntrinsic(Intrinsic::DebuggerHook);
  return ConcatenateCode(entry, code);
}

SemBase* CompileBreakStatement() {
  NotBuiltYet("CompileBreakStatement");
  return nullptr;
}

}  // namespace korvel
