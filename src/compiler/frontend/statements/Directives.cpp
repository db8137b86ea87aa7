#include "compiler/frontend/statements/Directives.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompilePragma(SemBase*, SemBase*) {
  NotBuiltYet("CompilePragma");
  return nullptr;
}

SemBase* CompileConditionalIf(SemBase*, SemBase*) {
  NotBuiltYet("CompileConditionalIf");
  return nullptr;
}

SemBase* CompileConditionalIfStatement(SemBase*, SemBase*) {
  NotBuiltYet("CompileConditionalIfStatement");
  return nullptr;
}

void CompileConditionalElseIf(SemBase*) { NotBuiltYet("CompileConditionalElseIf"); }

void CompileConditionalElse() { NotBuiltYet("CompileConditionalElse"); }

void CompileConditionalEndIf() { NotBuiltYet("CompileConditionalEndIf"); }

}  // namespace korvel
