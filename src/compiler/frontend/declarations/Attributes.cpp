#include "compiler/frontend/declarations/Attributes.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileAttribute(SemBase*, SemBase*) {
  NotBuiltYet("CompileAttribute");
  return nullptr;
}

SemBase* CheckDuplicateAttributes(SemBase*) {
  NotBuiltYet("CheckDuplicateAttributes");
  return nullptr;
}

}  // namespace korvel
