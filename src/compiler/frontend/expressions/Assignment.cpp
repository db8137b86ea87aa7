#include "compiler/frontend/expressions/Assignment.h"

#include "support/Failure.h"

namespace korvel {

void AssignToSymbol(TacAddr*, SemBase*, SemBase*) { NotBuiltYet("AssignToSymbol"); }

}  // namespace korvel
