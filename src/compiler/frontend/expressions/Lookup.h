// Names and members in expressions and statements, and Self, Me and Super.
#pragma once

#include <cstdint>

#include "compiler/core/diagnostics/Diagnostics.h"

namespace korvel {

class SemBase;

// Whether the name or call must yield a value.
enum ResultUsage : int32_t {
  kRequireFunctionResult = 0,   // an expression
  kProhibitFunctionResult = 1,  // a statement, or the target of an assignment
  kOptionalFunctionResult = 2,  // after Call, and in declarations and type qualifiers
};

// The error of a lookup that finds nothing, when none is pending.
inline constexpr ErrorCode kNoPendingError = ErrorCode{0};

// A name that stands alone; the value is the one assigned, or null.
SemBase* CompileLookup(SemBase* name, SemBase* arguments, SemBase* value, ResultUsage usage,
                       ErrorCode pendingError, bool afterCall);
// A member of the object's value.
SemBase* CompileScopeLookup(SemBase* object, SemBase* name, SemBase* arguments, SemBase* value,
                            ResultUsage usage);
SemBase* CompileSelf();
SemBase* CompileMe();
SemBase* CompileSuper(SemBase* keyword);

}  // namespace korvel
