/*
 * Settles a finished call as a statement and emits the release of a result temporary before it is
 * reused; a missing or codeless call is reported and replaced by empty code.
 */
#include "compiler/frontend/statements/Calls.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileCallStatement(SemBase* call) {
  if (call and call->Code() and !call->Code()->IsEmpty()) return call;
  Error(ErrorCode::CallNonFunction, call ? call->GetSourceRange() : SourceRange());
  return NewSemCode(IRDataType(), nullptr);
}

void ResetReturnTemp(SemBase* temporary, SemCode* code) {
  if (!KV_CHECK(temporary) || !KV_CHECK(code)) return;
  if (temporary->GetType().RefCounted()) code->AddLine(TacOpcode::Unlock, temporary->GetAddr());
}

}  // namespace korvel
