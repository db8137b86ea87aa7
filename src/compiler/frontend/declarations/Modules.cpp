#include "compiler/frontend/declarations/Modules.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileModule(SemBase*) {
  NotBuiltYet("CompileModule");
  return nullptr;
}

SemBase* CompileEndModule(SemBase*, SemBase*) {
  NotBuiltYet("CompileEndModule");
  return nullptr;
}

}  // namespace korvel
