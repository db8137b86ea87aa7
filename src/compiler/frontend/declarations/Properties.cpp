#include "compiler/frontend/declarations/Properties.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileProperty(SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileProperty");
  return nullptr;
}

SemBase* CompilePropertyBlock(SemBase*) {
  NotBuiltYet("CompilePropertyBlock");
  return nullptr;
}

SemBase* CompileEndPropertyBlock(SemBase*, SemBase*) {
  NotBuiltYet("CompileEndPropertyBlock");
  return nullptr;
}

SemBase* CompilePropertyAccessor(SemBase*) {
  NotBuiltYet("CompilePropertyAccessor");
  return nullptr;
}

SemBase* CompileEndPropertyAccessor(SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEndPropertyAccessor");
  return nullptr;
}

SemBase* CompileEvent(SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEvent");
  return nullptr;
}

}  // namespace korvel
