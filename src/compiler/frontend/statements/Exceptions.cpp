#include "compiler/frontend/statements/Exceptions.h"

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

SemBase* OpenCatchScope(SemBase* variable, SemBase* type) {
  OpenBlockScope();
  if (!type) type = CompileType(Identifier("RuntimeException"));
  // An unknown type has been reported; the variable is declared without one.
  if (type) CopyType(variable, type);
  return AddDeclaredName(variable, VariableSymbol::kLocalVariable);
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
