#include "compiler/frontend/expressions/Literals.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileStringLiteral(SemBase*) {
  NotBuiltYet("CompileStringLiteral");
  return nullptr;
}

SemBase* CompileConstantLookup(SemBase*, SemBase*) {
  NotBuiltYet("CompileConstantLookup");
  return nullptr;
}

}  // namespace korvel
