#include "compiler/frontend/declarations/Classes.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileClass(SemBase*) {
  NotBuiltYet("CompileClass");
  return nullptr;
}

SemBase* CompileEndClass(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileEndClass");
  return nullptr;
}

SemBase* CompileInheritance(SemBase*, SemBase*) {
  NotBuiltYet("CompileInheritance");
  return nullptr;
}

SemBase* CompileImplements(SemBase*) {
  NotBuiltYet("CompileImplements");
  return nullptr;
}

SemBase* CompileScope(token::Code) {
  NotBuiltYet("CompileScope");
  return nullptr;
}

SemBase* OpenInterfaceScope(SemBase*) {
  NotBuiltYet("OpenInterfaceScope");
  return nullptr;
}

SemBase* CompileInterface(SemBase*, SemBase*) {
  NotBuiltYet("CompileInterface");
  return nullptr;
}

SemBase* CompileAggregates(SemBase*) {
  NotBuiltYet("CompileAggregates");
  return nullptr;
}

}  // namespace korvel
