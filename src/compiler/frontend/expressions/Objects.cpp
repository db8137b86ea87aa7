#include "compiler/frontend/expressions/Objects.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileNew(SemBase*, SemBase*, bool) {
  NotBuiltYet("CompileNew");
  return nullptr;
}

SemBase* CompileCType(SemBase*, SemBase*) {
  NotBuiltYet("CompileCType");
  return nullptr;
}

SemBase* CompileGetType(SemBase*) {
  NotBuiltYet("CompileGetType");
  return nullptr;
}

SemBase* CompileAddressOf(SemBase*, bool) {
  NotBuiltYet("CompileAddressOf");
  return nullptr;
}

SemBase* CompileAddressOf(SemBase*, SemBase*, bool) {
  NotBuiltYet("CompileAddressOf");
  return nullptr;
}

SemBase* BuildArrayFromArguments(SemBase*, const IRDataType&) {
  NotBuiltYet("BuildArrayFromArguments");
  return nullptr;
}

}  // namespace korvel
