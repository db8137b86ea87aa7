#include "compiler/frontend/expressions/Arrays.h"

#include "support/Failure.h"

namespace korvel {

SemBase* AllocateNewArray(SemBase*, SemBase*) {
  NotBuiltYet("AllocateNewArray");
  return nullptr;
}

}  // namespace korvel
