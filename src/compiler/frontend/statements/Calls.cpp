#include "compiler/frontend/statements/Calls.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileCallStatement(SemBase*) {
  NotBuiltYet("CompileCallStatement");
  return nullptr;
}

SemBase* CompileRedim(SemBase*, SemBase*) {
  NotBuiltYet("CompileRedim");
  return nullptr;
}

SemBase* CompileAddRemoveHandler(SemBase*, SemBase*, SemBase*, bool) {
  NotBuiltYet("CompileAddRemoveHandler");
  return nullptr;
}

SemBase* CompileRaiseEvent(SemBase*, SemBase*, ResultUsage) {
  NotBuiltYet("CompileRaiseEvent");
  return nullptr;
}

}  // namespace korvel
