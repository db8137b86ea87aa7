#include "compiler/frontend/expressions/Lookup.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileLookup(SemBase*, SemBase*, SemBase*, ResultUsage, ErrorCode, bool) {
  NotBuiltYet("CompileLookup");
  return nullptr;
}

SemBase* CompileScopeLookup(SemBase*, SemBase*, SemBase*, SemBase*, ResultUsage) {
  NotBuiltYet("CompileScopeLookup");
  return nullptr;
}

SemBase* CompileSelf() {
  NotBuiltYet("CompileSelf");
  return nullptr;
}

SemBase* CompileMe() {
  NotBuiltYet("CompileMe");
  return nullptr;
}

SemBase* CompileSuper(SemBase*) {
  NotBuiltYet("CompileSuper");
  return nullptr;
}

}  // namespace korvel
