/*
 * Turns If and Select Case into labels and conditional jumps. Opening a statement enters a block
 * in gContext->blocks, whose exit label is where finished branches jump or fall through to;
 * closing the statement leaves that block. The calls therefore follow the source: CompileIf, the
 * ElseIf parts, then CompileEndIf, or CompileSelectCase, the cases, then CompileEndSelect. For
 * Select Case the block also holds the selector, which CompileCaseElse clears, so that a later
 * Case can be reported as misplaced.
 */
#include "compiler/frontend/statements/Conditionals.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// Moves the condition's code into code and answers its value as a Boolean.
SemBase* AsBoolean(SemBase* condition, SemCode* code) {
  return CompileRefAs(condition, IRDataType(kBooleanType), code);
}

}  // namespace

SemBase* CompileCondition(SemBase* condition, SemCode* code) {
  // Separate code, so that only this condition's temporaries are released here. The Boolean is
  // computed before that release and stays readable after it.
  SemCode* conditionCode = NewSemCode(IRDataType(), &condition->GetSourceRange());
  SemBase* value = AsBoolean(condition, conditionCode);
  code->Append(FinalizeTemporaries(conditionCode));
  return value;
}

SemBase* CompileIf(SemBase*) {
  gContext->blocks.Enter(kIfBlock, nullptr);
  return CompileDebugEntry(EmptyCode());
}

SemBase* CompileElseIf(SemBase* condition, SemBase* block) {
  SemCode* part = UnplacedCode();
  if (!condition) {
    Error(ErrorCode::ElseIfMissingCondition, part->GetSourceRange());
    return part;
  }
  part->SetSourceRange(condition->GetSourceRange());
  // Temporaries of the condition stay with the part; the If's own releases cover the head only.
  SemBase* value = AsBoolean(condition, part);
  // A failed test lands just behind this part: on the next ElseIf, the Else or the end of the If.
  TacAddr* next = NewLabel();
  part->JumpIfFalse(value->GetAddr(), next);
  part->AppendIfCode(block);
  part->Jump(gContext->blocks.FindExitAddr(kIfBlock, nullptr));
  part->Place(next);
  return part;
}

SemBase* CompileEndIf(SemBase* condition, SemBase* ifValue, SemBase* block, SemBase* elseIfs,
                      SemBase* elseBlock) {
  SemBase* head = ifValue ? ifValue : CompileDebugEntry(EmptyCode());
  if (!condition) {
    Error(ErrorCode::IfMissingCondition, head->GetSourceRange());
    return head;
  }
  // Fetched before Leave, which closes the block that the label is looked up in.
  TacAddr* end = gContext->blocks.FindExitAddr(kIfBlock, nullptr);
  gContext->blocks.Leave(kIfBlock);
  const bool simple = !elseIfs and !elseBlock;
  // With If a, ElseIf b, Else: a false a goes to next, where b is tested; a false b goes to that
  // part's own label and so into the Else. With neither part, next is simply the end.
  TacAddr* next = simple ? end : NewLabel();
  SemCode* code = head->AsCode();
  if (!KV_CHECK(code, "head code")) return head;
  SemBase* value = CompileCondition(condition, code);
  code->JumpIfFalse(value->GetAddr(), next);
  code->AppendIfCode(block);
  if (!simple) {
    code->Jump(end);
    code->Place(next);
  }
  if (elseIfs and elseIfs->IsList()) {
    for (SemBase* part = elseIfs->First(); part; part = part->NextSibling()) {
      code->AppendIfCode(part);
    }
  } else {
    code->AppendIfCode(elseIfs);
  }
  code->AppendIfCode(elseBlock);
  code->Place(end);
  return code;
}

// Both statements are compiled before the block is entered, so here the block only supplies the
// exit label.
SemBase* CompileSingleLineIf(SemBase* condition, SemBase* statement, SemBase* elseStatement) {
  return CompileEndIf(condition, CompileIf(condition), statement, nullptr, elseStatement);
}

SemBase* CompileSelectCase(SemBase* selector) {
  SemCode* code = EmptyCode();
  SemBase* value = nullptr;
  // "Select Case ()" gives no selector, "Select Case (1, 2)" a list: neither is one value.
  if (!selector or selector->IsList()) {
    if (selector) {
      Error(ErrorCode::Syntax, selector->GetSourceRange());
    } else {
      ErrorAtCurrentLine(ErrorCode::Syntax);
    }
  } else if (!selector->GetType().IsNoType()) {
    // Runs once, before the tests; a plain variable is read again by each test.
    value = FlattenExpression(selector, code);
  }
  // Also stands in after an error: a null selector would read as a Case Else already seen.
  if (!value) value = code->NewTemp(IRDataType(kSInt32Type), nullptr, true, false);
  gContext->blocks.Enter(kSelectCase, value);
  return CompileDebugEntry(code);
}

SemBase* PeekSelectExpr() {
  SemBase* selector = gContext->blocks.TopSelectExpr();
  if (selector) return selector;
  ErrorAtCurrentLine(ErrorCode::CaseFollowingCaseElse);
  return EmptyCode();
}

SemBase* OpenCaseBlock() { return CompileDebugEntry(EmptyCode()); }

SemBase* CompileCase(SemBase* tests, SemBase* entry, SemBase* block) {
  SemCode* code = entry ? entry->AsCode() : nullptr;
  if (!KV_CHECK_AS(tests, "test") or !KV_CHECK(code)) return entry;
  TacAddr* next = NewLabel();
  code->AppendIfCode(tests);
  // The comparisons already give a Boolean.
  code->JumpIfFalse(tests->GetAddr(), next);
  code->AppendIfCode(block);
  code->Jump(gContext->blocks.FindExitAddr(kSelectCase, nullptr));
  code->Place(next);
  return code;
}

SemBase* CompileCaseElse(SemBase* entry, SemBase* block) {
  SemCode* code = entry ? entry->AsCode() : nullptr;
  if (!KV_CHECK(code)) return entry;
  code->AppendIfCode(block);
  code->Jump(gContext->blocks.FindExitAddr(kSelectCase, nullptr));
  // The selector is null once an earlier Case Else has cleared it, so this check must come before
  // the clearing below.
  if (!gContext->blocks.TopSelectExpr()) {
    Error(ErrorCode::CaseFollowingCaseElse, code->GetSourceRange());
  }
  gContext->blocks.ClearTopSelectExpr();
  return code;
}

SemBase* CompileEndSelect(SemBase* head, SemBase* cases) {
  if (!KV_CHECK(head)) return EmptyCode();
  SemCode* code = NewSemCode(IRDataType(), &head->GetSourceRange());
  code->AppendIfCode(head);
  code->AppendIfCode(cases);
  // A selector that matched no case arrives here too, through the last case's next label.
  code->Place(gContext->blocks.FindExitAddr(kSelectCase, nullptr));
  gContext->blocks.Leave(kSelectCase);
  return code;
}

}  // namespace korvel
