/*
 * Compiles loops in two halves. The opening function enters a block on the context's block stack
 * and answers a code value; once the body has been compiled, the closing function appends test,
 * body and back jump to that same value. The closing half asks for the exit address before it
 * leaves the block, since the block stack finds the address by the block. Exit and Continue inside
 * a body look their targets up on the same stack. The four loop forms share GenerateLoopBody for
 * the body.
 */
#include "compiler/frontend/statements/Loops.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/Operators.h"
#include "compiler/frontend/statements/Blocks.h"
#include "compiler/frontend/statements/Conditionals.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The code of a statement that the caller takes over, which must be a SemCode.
SemCode* CodeOf(SemBase* value) {
  // Null when there is no value or AsCode finds no code in it; the closing functions then hand the
  // loop value back unchanged.
  SemCode* code = value ? value->AsCode() : nullptr;
  KV_CHECK(code);
  return code;
}

// Appends part with a debug entry in front.
void AppendStep(SemCode* code, SemCode* part) { code->Append(CompileDebugEntry(part)); }

// Reads or assigns the loop variable as the statement's own code would.
SemBase* ReadVariable(SemBase* variable) {
  return CompileLookup(variable, nullptr, nullptr, kRequireFunctionResult,
                       ErrorCode::UndefinedIdentifier, false);
}
SemBase* AssignVariable(SemBase* variable, SemBase* value) {
  return CompileLookup(variable, nullptr, value, kProhibitFunctionResult,
                       ErrorCode::UndefinedIdentifier, false);
}

// Whether a constant step counts down. The stored value of a constant is an Int32, Int64,
// Single or Double whatever its type, so Int8, Int16 and Currency steps read through it too.
bool IsNegativeConstant(SemBase* step) {
  // A step known only at run time answers false here; CompileNext tests the sign of such a step in
  // the generated code instead.
  if (!step->IsConstant() or !step->GetType().IsSigned()) return false;
  const ConstantValue value = step->GetValue();
  switch (value.StoredKind()) {
    case ConstantValue::kStoredSInt32: return value.SInt32() < 0;
    case ConstantValue::kStoredSInt64: return value.SInt64() < 0;
    case ConstantValue::kStoredReal32: return value.Real32() < 0;
    case ConstantValue::kStoredReal64: return value.Real64() < 0;
    default: return false;
  }
}

// Appends the comparison with its releases and answers its operand.
TacAddr* AppendTest(SemCode* code, SemBase* test) {
  // The releases are appended ahead of the jump that the caller adds, so they have run whichever
  // way it goes.
  code->Append(FinalizeTemporaries(test));
  return test->GetAddr();
}

}  // namespace

void OpenForScope() {
  OpenBlockScope();
  gContext->blocks.Enter(kForScopeBlock, nullptr);
}

void CloseForScope() { gContext->blocks.Leave(kForScopeBlock); }

void GenerateLoopBody(SemCode* code, SemBase* body) {
  code->AppendIfCode(body);
  if (gContext->mPragmas.mBackgroundTasks) code->CallIntrinsic(Intrinsic::KORVYieldToKV);
}

void CheckNextVariable(SemBase* nextVariable, SemBase* variable) {
  if (!nextVariable or nextVariable->toString() == variable->toString()) return;
  Error(ErrorCode::ForLoopMultiplyIndexed, nextVariable->GetSourceRange(),
        {{KORVstring("TrailingVariable"), nextVariable->toString()},
         {KORVstring("LoopVariable"), variable->toString()}});
}

// The block is entered under the loop variable, by which CompileNext finds its exit. The start
// value is assigned once, ahead of the label that the rounds return to.
SemBase* CompileForLoop(SemBase* variable, SemBase* start) {
  gContext->blocks.Enter(kForBlock, variable);
  return CompileDebugEntry(AssignVariable(variable, start));
}

// Lays out top label, test, body, advance, jump to top and exit label behind the start assignment.
// For 1 To 3 with step 1 the test is 3 < i: the body runs with 1, 2 and 3, and the variable is
// left at 4.
SemBase* CompileNext(SemBase* variable, SemBase* loop, bool downTo, SemBase* end, SemBase* step,
                     SemBase* block, SemBase* nextVariable) {
  SemCode* code = CodeOf(loop);
  if (!KV_CHECK(variable) or !code) return loop;
  if (!end) {
    Error(ErrorCode::ForNextMissingCondition, code->GetSourceRange());
    return code;
  }
  TacAddr* top = NewLabel();
  TacAddr* exit = gContext->blocks.FindExitAddr(kForBlock, variable);
  CheckNextVariable(nextVariable, variable);
  if (!step) step = NewSemValue(gOneOperand, nullptr);
  // DownTo is folded into the sign of the step, so the tests below need no second flag: DownTo
  // with a step of 2 counts by -2, and with a step of -2 it counts upward.
  if (downTo) step = CompileNegation(step);

  code->Place(top);
  SemBase* current = ReadVariable(variable);
  // The sign of a constant is known now, so a single comparison is enough. Going from 3 to 1 by
  // -1, the test i < 1 first holds at 0.
  if (step->IsConstant()) {
    // Past the limit ends the loop; the limit is evaluated again on every round.
    SemBase* past = IsNegativeConstant(step) ? CompileBinop(current, '<', end)
                                             : CompileBinop(end, '<', current);
    code->JumpIfTrue(AppendTest(code, past), exit);
  } else {
    // The direction follows the step's sign at the top of each round.
    TacAddr* downward = NewLabel();
    TacAddr* inside = NewLabel();
    // Both directions read these operands, so their code has to come before the first branch;
    // placed later, it would run on one path only.
    step = FlattenExpression(step, code);
    current = FlattenExpression(current, code);
    SemBase* limit = FlattenExpression(end, code);
    SemBase* negative = CompileBinop(step, '<', NewSemValue(gZeroOperand, nullptr));
    code->JumpIfTrue(AppendTest(code, negative), downward);
    // The upward test, which a step of 0 takes as well because 0 is not below 0.
    code->JumpIfFalse(AppendTest(code, CompileBinop(current, '>', limit)), inside);
    code->Jump(exit);
    code->Place(downward);
    code->JumpIfTrue(AppendTest(code, CompileBinop(current, '<', limit)), exit);
    code->Place(inside);
  }
  GenerateLoopBody(code, block);

  SemCode* advance = EmptyCode();
  // The variable is read afresh, so an assignment in the body counts: with step 1, a body that
  // sets it to 5 goes on with 6.
  advance->AppendIfCode(AssignVariable(variable, CompileBinop(ReadVariable(variable), '+', step)));
  advance->Jump(top);
  advance->Place(exit);
  AppendStep(code, advance);
  gContext->blocks.Leave(kForBlock);
  return code;
}

SemBase* CompileForEachLoop(SemBase* variable, SemBase* collection) {
  KV_CHECK(variable);
  // "For Each x In ()" names no array.
  if (!collection) ErrorAtCurrentLine(ErrorCode::Syntax);
  // Entered after the error too, because CompileNextEachLoop leaves this block whether or not
  // there is a collection.
  gContext->blocks.Enter(kForBlock, variable);
  return CompileDebugEntry(EmptyCode());
}

// Walks the array with a hidden Int32 counter from 0 up to the upper bound. With an upper bound of
// 2 the body runs for 0, 1 and 2, and the loop ends when 2 < 3; an upper bound of -1 ends it
// before the first round. Assigning the loop variable in the body does not change which element
// comes next.
SemBase* CompileNextEachLoop(SemBase* variable, SemBase* collection, SemBase* loop, SemBase* block,
                             SemBase* nextVariable) {
  SemCode* code = CodeOf(loop);
  if (!KV_CHECK(variable) or !code) return loop;
  TacAddr* top = NewLabel();
  TacAddr* exit = gContext->blocks.FindExitAddr(kForBlock, variable);
  gContext->blocks.Leave(kForBlock);
  const IRDataType int32Type(kSInt32Type);
  SemBase* counter = code->NewTemp(int32Type, nullptr, true, false);
  SemBase* upperBound = code->NewTemp(int32Type, nullptr, true, false);
  CheckNextVariable(nextVariable, variable);

  // Reported at the head of the loop.
  if (!collection) return code;
  // A reference is converted to what it refers to first, or the array test below would see the
  // reference type and report an error.
  if (collection->GetType().GetMainType() == kReferenceType) {
    collection = CompileRefAs(collection, collection->GetType().AsElement(), code);
  }
  const IRDataType arrayType = collection->GetType();
  if (!arrayType.IsArray()) {
    Error(ErrorCode::SubscriptNonArray, collection->GetSourceRange());
    return code;
  }
  // The single counter can index one dimension only.
  if (arrayType.GetDimensions() > 1) {
    Error(ErrorCode::TooManyDimensions, collection->GetSourceRange());
    return code;
  }
  // This code stands ahead of the top label, so a collection that has to be computed, such as the
  // result of a call, is computed once.
  SemBase* array = FlattenExpression(collection, code);
  code->Store(gZeroOperand, counter->GetAddr());
  code->Place(top);
  // The array is read on every round: a body that clears its variable ends the loop, as a nil
  // array runs no round.
  code->AddLine(TacOpcode::IfEQI, array->GetAddr(), gZeroOperand, exit);
  // The upper bound is read on every round, so that the body may add or remove elements.
  EmitUpperBound(code, array, gOneOperand, upperBound->GetAddr());
  code->AddLine(TacOpcode::IfLTI, upperBound->GetAddr(), counter->GetAddr(), exit);
  code->AppendIfCode(AssignVariable(variable, GetArrayElement(array, counter)));
  // The counter moves on once the element has been fetched, so during the body it already holds
  // the next index: 1 in the first round.
  code->AddLine(TacOpcode::Add, counter->GetAddr(), gOneOperand, counter->GetAddr());
  GenerateLoopBody(code, block);
  SemCode* tail = EmptyCode();
  tail->Jump(top);
  AppendStep(code, tail);
  code->Place(exit);
  return code;
}

SemBase* CompileWhileLoop(SemBase*) {
  gContext->blocks.Enter(kWhileBlock, nullptr);
  return EmptyCode();
}

SemBase* CompileWend(SemBase* condition, SemBase* loop, SemBase* block) {
  SemCode* code = CodeOf(loop);
  if (!code) return loop;
  if (!condition) {
    Error(ErrorCode::WhileWendMissingCondition, code->GetSourceRange());
    return code;
  }
  TacAddr* top = NewLabel();
  TacAddr* exit = gContext->blocks.FindExitAddr(kWhileBlock, nullptr);
  gContext->blocks.Leave(kWhileBlock);
  code->Place(top);
  // The condition gets a code of its own so that AppendStep can put a debug entry in front of it;
  // both lie behind the top label and are passed on every round.
  SemCode* test = EmptyCode();
  SemBase* value = CompileCondition(condition, test);
  AppendStep(code, test);
  code->JumpIfFalse(value->GetAddr(), exit);
  GenerateLoopBody(code, block);
  code->Jump(top);
  code->Place(exit);
  return code;
}

SemBase* CompileDoLoop(SemBase*) {
  gContext->blocks.Enter(kDoBlock, nullptr);
  return EmptyCode();
}

// The two clauses are independent. Until on the Do line leaves before the body, so the body may
// not run at all; on the Loop line it jumps back while false, after the body has run. With
// neither, the loop jumps back unconditionally.
SemBase* CompileLoopUntil(SemBase* until, SemBase* loop, SemBase* block, SemBase* loopUntil) {
  SemCode* code = CodeOf(loop);
  if (!code) return loop;
  TacAddr* top = NewLabel();
  TacAddr* exit = gContext->blocks.FindExitAddr(kDoBlock, nullptr);
  gContext->blocks.Leave(kDoBlock);
  code->Place(top);
  if (until) code->JumpIfTrue(CompileCondition(until, code)->GetAddr(), exit);
  GenerateLoopBody(code, block);
  SemCode* tail = EmptyCode();
  if (loopUntil) {
    // CompileCondition appends to tail while the argument is evaluated, so the condition's code
    // comes before the jump that reads its result.
    tail->JumpIfFalse(CompileCondition(loopUntil, tail)->GetAddr(), top);
  } else {
    tail->Jump(top);
  }
  AppendStep(code, tail);
  code->Place(exit);
  return code;
}

SemBase* CompileExit(BlockType kind, SemBase* name) {
  SemCode* code = EmptyCode();
  code->Jump(gContext->blocks.FindExitAddr(kind, name));
  return code;
}

SemBase* CompileContinue(BlockType kind, SemBase* name) {
  SemCode* code = EmptyCode();
  // kAnyBlock passes, as the block stack picks the loop for it; a kind that names something other
  // than a loop is reported and yields empty code.
  if (kind != kAnyBlock and kind != kForBlock and kind != kDoBlock and kind != kWhileBlock) {
    ErrorAtCurrentLine(ErrorCode::CantUseContinueOutsideOfALoop);
    return code;
  }
  code->Jump(gContext->blocks.FindContinueAddr(kind, name));
  return code;
}

}  // namespace korvel
