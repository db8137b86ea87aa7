// For, For Each, While and Do loops, and Exit and Continue.
#pragma once

#include <cstdint>

#include "compiler/core/context/BlockStack.h"

namespace korvel {

class SemBase;
class SemCode;

// Appends the body and, with background tasks allowed, one yield to the host per round.
void GenerateLoopBody(SemCode* code, SemBase* body);
// Error 47 when Next names another variable than For; the loop is compiled all the same.
void CheckNextVariable(SemBase* nextVariable, SemBase* variable);

// A For statement has a scope and a block of its own around the loop, so that a variable it
// declares ends with it.
void OpenForScope();
void CloseForScope();
// Answers the value that the end of the loop takes back.
SemBase* CompileForLoop(SemBase* variable, SemBase* start);
SemBase* CompileNext(SemBase* variable, SemBase* loop, bool downTo, SemBase* end, SemBase* step,
                     SemBase* block, SemBase* nextVariable);
SemBase* CompileForEachLoop(SemBase* variable, SemBase* collection);
SemBase* CompileNextEachLoop(SemBase* variable, SemBase* collection, SemBase* loop, SemBase* block,
                             SemBase* nextVariable);
SemBase* CompileWhileLoop(SemBase* condition);
SemBase* CompileWend(SemBase* condition, SemBase* loop, SemBase* block);
// The Until clauses of the Do line and of the Loop line, each null when not written.
SemBase* CompileDoLoop(SemBase* until);
SemBase* CompileLoopUntil(SemBase* until, SemBase* loop, SemBase* block, SemBase* loopUntil);
// kAnyBlock leaves the innermost loop or method; a For may name its variable.
SemBase* CompileExit(BlockType kind, SemBase* name);
SemBase* CompileContinue(BlockType kind, SemBase* name);

}  // namespace korvel
