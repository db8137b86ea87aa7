#include "compiler/frontend/expressions/Operators.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileBinop(SemBase*, int32_t, SemBase*) {
  NotBuiltYet("CompileBinop");
  return nullptr;
}

SemBase* CompileNegation(SemBase*) {
  NotBuiltYet("CompileNegation");
  return nullptr;
}

SemBase* CompileNotOperation(SemBase*) {
  NotBuiltYet("CompileNotOperation");
  return nullptr;
}

SemBase* CompileAndOperation(SemBase*, SemBase*) {
  NotBuiltYet("CompileAndOperation");
  return nullptr;
}

SemBase* CompileOrOperation(SemBase*, SemBase*) {
  NotBuiltYet("CompileOrOperation");
  return nullptr;
}

SemBase* CompileXorOperation(SemBase*, SemBase*) {
  NotBuiltYet("CompileXorOperation");
  return nullptr;
}

SemBase* CompileIs(SemBase*, SemBase*) {
  NotBuiltYet("CompileIs");
  return nullptr;
}

SemBase* CompileIsA(SemBase*, SemBase*) {
  NotBuiltYet("CompileIsA");
  return nullptr;
}

SemBase* CompilePair(SemBase*, SemBase*) {
  NotBuiltYet("CompilePair");
  return nullptr;
}

}  // namespace korvel
