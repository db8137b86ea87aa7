#include "compiler/frontend/declarations/MainProgram.h"

#include "support/Failure.h"

namespace korvel {

void CompileMainProgram(SemBase*) { NotBuiltYet("CompileMainProgram"); }

}  // namespace korvel
