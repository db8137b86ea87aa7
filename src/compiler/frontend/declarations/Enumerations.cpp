#include "compiler/frontend/declarations/Enumerations.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileEnum(SemBase*, SemBase*) {
  NotBuiltYet("CompileEnum");
  return nullptr;
}

SemBase* CompileEndEnum(SemBase*) {
  NotBuiltYet("CompileEndEnum");
  return nullptr;
}

SemBase* CompileEnumValue(SemBase*, SemBase*) {
  NotBuiltYet("CompileEnumValue");
  return nullptr;
}

}  // namespace korvel
