// Statements that call: Call, Redim, RaiseEvent, AddHandler and RemoveHandler.
#pragma once

#include <cstdint>

#include "compiler/frontend/expressions/Lookup.h"

namespace korvel {

class SemBase;
class SemCode;

SemBase* CompileCallStatement(SemBase* call);
// Redim a(bounds): the same array with new upper bounds, or an object's Operator_Redim.
SemBase* CompileRedim(SemBase* array, SemBase* bounds);
// AddHandler when add is true, RemoveHandler otherwise.
SemBase* CompileAddRemoveHandler(SemBase* object, SemBase* event, SemBase* handler, bool add);
// Also a value: the usage tells an expression, a statement and one after Call apart.
SemBase* CompileRaiseEvent(SemBase* name, SemBase* arguments, ResultUsage usage);

// Releases what a reference-counted result temporary may still hold, before code that stores
// into it again: a loop can run the same code more than once.
void ResetReturnTemp(SemBase* temporary, SemCode* code);

}  // namespace korvel
