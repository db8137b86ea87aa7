#include "compiler/frontend/statements/Calls.h"

#include "compiler/core/context/SemBase.h"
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

void ResetReturnTemp(SemBase* temporary, SemCode* code) {
  if (!KV_CHECK(temporary) || !KV_CHECK(code)) return;
  if (temporary->GetType().RefCounted()) code->AddLine(TacOpcode::Unlock, temporary->GetAddr());
}

}  // namespace korvel
