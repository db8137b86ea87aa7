#include "compiler/frontend/statements/Loops.h"

#include "compiler/core/context/SrcContext.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

void OpenForScope() {
  OpenBlockScope();
  gContext->blocks.Enter(kForScopeBlock, nullptr);
}

void CloseForScope() { gContext->blocks.Leave(kForScopeBlock); }

SemBase* CompileForLoop(SemBase*, SemBase*) {
  NotBuiltYet("CompileForLoop");
  return nullptr;
}

SemBase* CompileNext(SemBase*, SemBase*, bool, SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileNext");
  return nullptr;
}

SemBase* CompileForEachLoop(SemBase*, SemBase*) {
  NotBuiltYet("CompileForEachLoop");
  return nullptr;
}

SemBase* CompileNextEachLoop(SemBase*, SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileNextEachLoop");
  return nullptr;
}

SemBase* CompileWhileLoop(SemBase*) {
  NotBuiltYet("CompileWhileLoop");
  return nullptr;
}

SemBase* CompileWend(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileWend");
  return nullptr;
}

SemBase* CompileDoLoop(SemBase*) {
  NotBuiltYet("CompileDoLoop");
  return nullptr;
}

SemBase* CompileLoopUntil(SemBase*, SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileLoopUntil");
  return nullptr;
}

SemBase* CompileExit(BlockType, SemBase*) {
  NotBuiltYet("CompileExit");
  return nullptr;
}

SemBase* CompileContinue(BlockType, SemBase*) {
  NotBuiltYet("CompileContinue");
  return nullptr;
}

}  // namespace korvel
