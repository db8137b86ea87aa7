// Statements that call: Call, Redim, RaiseEvent, AddHandler and RemoveHandler.
#pragma once

#include <cstdint>

#include "compiler/frontend/expressions/Lookup.h"

namespace korvel {

class SemBase;

SemBase* CompileCallStatement(SemBase* call);
SemBase* CompileRedim(SemBase* array, SemBase* bounds);
// AddHandler when add is true, RemoveHandler otherwise.
SemBase* CompileAddRemoveHandler(SemBase* object, SemBase* event, SemBase* handler, bool add);
// Also a value: the usage tells an expression, a statement and one after Call apart.
SemBase* CompileRaiseEvent(SemBase* name, SemBase* arguments, ResultUsage usage);

}  // namespace korvel
