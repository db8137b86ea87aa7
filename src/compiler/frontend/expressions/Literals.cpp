#include "compiler/frontend/expressions/Literals.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileStringLiteral(SemBase* literal) { return literal; }

SemBase* CompileConstantLookup(SemBase*, SemBase*) {
  NotBuiltYet("CompileConstantLookup");
  return nullptr;
}

}  // namespace korvel
