#include "compiler/frontend/statements/Jumps.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileGoTo(SemBase*) {
  NotBuiltYet("CompileGoTo");
  return nullptr;
}

SemBase* CompileLabel(SemBase*) {
  NotBuiltYet("CompileLabel");
  return nullptr;
}

SemBase* CompileReturn(SemBase*) {
  NotBuiltYet("CompileReturn");
  return nullptr;
}

}  // namespace korvel
