#include "compiler/frontend/statements/Blocks.h"

#include <memory>
#include <unordered_set>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "support/Failure.h"

namespace korvel {

void OpenBlockScope() { PushSymTable(std::make_unique<BlockSymbolTable>()); }

void CloseScope() { PopSymTable(); }

SemBase* CompileStatementBlock(SemBase* statements) {
  SemCode* block = NewSemCode(IRDataType(), nullptr);
  if (statements) block->SetSourceRange(statements->GetSourceRange());
  // A block left by a jump or an exception keeps what its variables hold until the method ends,
  // and a backward GoTo can enter it again: so its head releases them before zeroing them. Their
  // storage was zeroed where the method (or the program) began, and a release leaves nil. An
  // inner block zeroes its own variables when it is entered.
  FinalizeSymbols(gContext->mSymbols, block);
  InitializeBlockSymbols(gContext->mSymbols, block);
  if (statements and statements->Code()) block->Append(statements);
  gContext->blocks.AddContinueLabel(block);
  FinalizeSymbols(gContext->mSymbols, block);
  PopSymTable();
  return block;
}

namespace {

// The operands that the code leaves null where it ends, whichever way it went: zeroed or released
// after its last label and not met again. A release of one there would do nothing.
std::unordered_set<const TacAddr*> NullAtEnd(const TacBlock& code) {
  std::unordered_set<const TacAddr*> nulls;
  for (const TacLine& line : code) {
    switch (line.opcode) {
      case TacOpcode::Label: nulls.clear(); break;
      case TacOpcode::Zero: nulls.insert(line.result); break;
      case TacOpcode::Unlock: nulls.insert(line.opA); break;
      default:
        nulls.erase(line.opA);
        nulls.erase(line.opB);
        nulls.erase(line.result);
        break;
    }
  }
  return nulls;
}

// A shared temporary is null where its statement begins: its scope zeroed it, and the statement
// that used it before, this one in an earlier round included, left it null at its end. So a
// release that comes before every other line of the temporary and before any label, which a
// jump could reach with the temporary set, does nothing: such releases go.
void DropLeadingReleases(TacBlock& code, const TemporaryList& temporaries) {
  std::unordered_set<const TacAddr*> untouched;
  for (VariableSymbol* temporary : temporaries) {
    if (gContext->mSymbols->SharesTemporary(temporary)) {
      untouched.insert(temporary->SymbolTacAddr());
    }
  }
  bool labelled = false;
  code.RemoveIf([&](const TacLine& line) {
    if (line.opcode == TacOpcode::Label) labelled = true;
    const bool leading =
        !labelled and line.opcode == TacOpcode::Unlock and untouched.contains(line.opA);
    untouched.erase(line.opA);
    untouched.erase(line.opB);
    untouched.erase(line.result);
    return leading;
  });
}

}  // namespace

SemBase* FinalizeTemporaries(SemBase* value) {
  if (!value or !value->Code()) return value;
  TemporaryList* temporaries = value->Temporaries();
  if (!temporaries or temporaries->empty()) return value;
  SemCode* released = NewSemCodeWithResult(value, nullptr);
  released->SetSourceRange(value->GetSourceRange());
  const TemporaryList held = *temporaries;
  // A temporary whose reference went to a variable is null already.
  DropLeadingReleases(*value->Code(), held);
  const std::unordered_set<const TacAddr*> nulls = NullAtEnd(*value->Code());
  released->Append(value);
  for (VariableSymbol* temporary : held) {
    if (!nulls.contains(temporary->SymbolTacAddr())) FinalizeVariable(temporary, released);
  }
  released->GetTemporaries().clear();
  // What the code yields is read at once, by the jump of a condition, before any later code.
  for (VariableSymbol* temporary : held) gContext->mSymbols->KeepSpareTemporary(temporary);
  return released;
}

SemBase* CompileDebugEntry(SemBase* code) {
  if (!KV_CHECK(gContext) or !KV_CHECK(code)) return code;
  if (!gContext->mPragmas.mDebug) return code;
  SemCode* entry = NewSemCode(IRDataType(), &code->GetSourceRange());
  entry->CallIntrinsic(Intrinsic::DebuggerHook);
  return ConcatenateCode(entry, code);
}

SemBase* CompileBreakStatement() {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (gContext->mPragmas.mDebug) code->CallIntrinsic(Intrinsic::RuntimeDebuggerBreak);
  return code;
}

}  // namespace korvel
