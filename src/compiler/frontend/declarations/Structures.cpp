#include "compiler/frontend/declarations/Structures.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileStructure(SemBase*) {
  NotBuiltYet("CompileStructure");
  return nullptr;
}

SemBase* CompileEndStructure(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEndStructure");
  return nullptr;
}

SemBase* CompileStructureField(SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileStructureField");
  return nullptr;
}

}  // namespace korvel
