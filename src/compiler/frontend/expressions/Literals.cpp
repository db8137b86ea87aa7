/*
 * Checks that a name, with or without a qualifier, stands for a constant, and passes string
 * literals through unchanged.
 */
#include "compiler/frontend/expressions/Literals.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileStringLiteral(SemBase* literal) { return literal; }

SemBase* CompileConstantLookup(SemBase* qualifier, SemBase* name) {
  if (!KV_CHECK_AS(name, "identifier")) return nullptr;
  // UndefinedIdentifier as the pending error makes CompileLookup answer a miss with a placeholder,
  // not null, so the result can be asked whether it is constant.
  SemBase* found =
      qualifier ? CompileScopeLookup(qualifier, name, nullptr, nullptr, kRequireFunctionResult)
                : CompileLookup(name, nullptr, nullptr, kRequireFunctionResult,
                                ErrorCode::UndefinedIdentifier, false);
  // What was found stands in either way, so that the declaration goes on.
  if (!found->IsConstant()) Error(ErrorCode::ConstValueExpected, name->GetSourceRange());
  return found;
}

}  // namespace korvel
