#include "compiler/frontend/statements/Directives.h"

#include <iterator>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/types/IRDataType.h"
#include "compiler/lexer/Lexer.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// What a pragma line does to the state; the argument is null when the line passes none.
using PragmaEffect = SemBase* (*)(SemBase* name, SemBase* argument, PragmaState& state);

// The text of an argument: a string literal's own text, else the value as the source shows it.
KORVstring ArgumentText(const SemBase* argument) {
  // A quoted "On" and a bare On thus give the same text, and callers need not tell them apart.
  if (argument->IsConstant() and argument->GetType().GetMainType() == kStringType) {
    return argument->GetValue().String();
  }
  return argument->toString();
}

SemBase* BreakOnExceptions(SemBase*, SemBase* argument, PragmaState& state) {
  if (!state.mDebug) return nullptr;
  // The mode is handed to the run-time call: On or 1 gives 0, Off or no argument gives 1, and
  // other text keeps 2, which leaves mBreakOnExceptions as it was.
  int32_t mode = 2;
  if (!argument) {
    mode = 1;
  } else {
    const KORVstring text = ArgumentText(argument);
    if (text == "On" or text == "1") mode = 0;
    if (text == "Off") mode = 1;
  }
  if (mode != 2) state.mBreakOnExceptions = true;
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  code->PushParam(gContext->GetLiteral(mode, kSInt32Type));
  code->CallIntrinsic(Intrinsic::BreakOnExceptions);
  return code;
}

SemBase* CustomDiagnostic(SemBase* name, SemBase* argument, bool isError) {
  if (!argument) {
    Error(isError ? ErrorCode::PragmaErrorNeedsMessage : ErrorCode::PragmaWarningNeedsMessage,
          name->GetSourceRange());
    return nullptr;
  }
  DiagnosticInfo info = {{KORVstring("Message"), ArgumentText(argument)}};
  if (isError) {
    Error(ErrorCode::Custom, argument->GetSourceRange(), std::move(info));
  } else {
    Warning(WarningCode::Custom, argument->GetSourceRange(), std::move(info));
  }
  return nullptr;
}

SemBase* MarkUnused(SemBase* argument) {
  if (!argument) return nullptr;
  VariableSymbol* variable = nullptr;
  // Having no symbol table at all counts as not finding the variable, and is reported the same
  // way.
  if (gContext->mSymbols and
      gContext->mSymbols->LookupVariable(argument->toString(), nullptr, &variable)) {
    variable->SetMarkedUsed(true);
  } else {
    Error(ErrorCode::NotALocalVariable, argument->GetSourceRange());
  }
  return nullptr;
}

struct Pragma {
  const char* name;
  PragmaEffect effect;
};

// A present argument switches a setting on: so False, or no argument, switches it off.
const Pragma kPragmas[] = {
    {"disableBoundsChecking",
     [](SemBase*, SemBase*, PragmaState& state) -> SemBase* {
       state.mBoundsChecking = false;
       return nullptr;
     }},
    {"disableBackgroundTasks",
     [](SemBase*, SemBase*, PragmaState& state) -> SemBase* {
       state.mBackgroundTasks = false;
       return nullptr;
     }},
    {"disableAutoWaitCursor",
     [](SemBase* name, SemBase*, PragmaState&) -> SemBase* {
       Warning(WarningCode::Deprecated, name->GetSourceRange(),
               {{KORVstring("Name"), KORVstring("DisableAutoWaitCursor")}});
       return nullptr;
     }},
    {"BoundsChecking",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       state.mBoundsChecking = argument != nullptr;
       return nullptr;
     }},
    {"BackgroundTasks",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       state.mBackgroundTasks = argument != nullptr;
       return nullptr;
     }},
    {"StackOverflowChecking",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       state.mStackOverflowChecking = argument != nullptr;
       return nullptr;
     }},
    {"NilObjectChecking",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       state.mNilObjectChecking = argument != nullptr;
       return nullptr;
     }},
    {"Debug",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       state.mDebug = argument != nullptr or gContext->mForceDebug;
       return nullptr;
     }},
    {"Reset",
     [](SemBase*, SemBase*, PragmaState&) -> SemBase* {
       gContext->ResetPragmas();
       return nullptr;
     }},
    {"LockRefCountedParameters",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       state.mLockRefCountedParameters = argument != nullptr;
       return nullptr;
     }},
    {"X86CallingConvention",
     [](SemBase*, SemBase* argument, PragmaState& state) -> SemBase* {
       // Only the text StdCall selects that convention; other text or no argument goes back to the
       // C one.
       const bool stdCall = argument and ArgumentText(argument) == "StdCall";
       state.mCallingConvention = stdCall ? kStdCallCallingConvention : kCCallingConvention;
       return nullptr;
     }},
    {"Warning", [](SemBase* name, SemBase* argument,
                   PragmaState&) { return CustomDiagnostic(name, argument, false); }},
    {"Error", [](SemBase* name, SemBase* argument,
                 PragmaState&) { return CustomDiagnostic(name, argument, true); }},
    {"Unused", [](SemBase*, SemBase* argument, PragmaState&) { return MarkUnused(argument); }},
    {"BreakOnExceptions", BreakOnExceptions},
};

// A condition of conditional compilation: a Boolean constant. Anything else is reported.
bool ValidCondition(const SemBase* condition) {
  if (!condition) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return false;
  }
  if (!condition->IsConstant()) {
    ErrorAtCurrentLine(ErrorCode::CompileIfConditionNotConstant);
    return false;
  }
  if (condition->GetType().GetMainType() != kBooleanType) {
    ErrorAtCurrentLine(ErrorCode::CompileIfConditionNotBoolean);
    return false;
  }
  return true;
}

// A branch skipped inside a method body ends with the method at the latest.
void SkipFalseBranch(bool skipAll) {
  gContext->mSkippedBranch = true;
  SkipConditionalBlock(skipAll, gContext->blocks.CurrentMethod() != nullptr);
}

// Call this only after ValidCondition has accepted the condition: the constant's value is read
// without a check, and null is not allowed.
bool ConditionHolds(const SemBase* condition) { return condition->GetValue().SInt32() != 0; }

// The one-line form hands its Then keyword on in place of the condition, which it has dealt with:
// a keyword's value is a bare placeholder, which no expression is.
bool IsOneLineForm(const SemBase* condition) {
  return condition and condition->GetTag() == SemBase::kBaseTag;
}

}  // namespace

SemBase* CompilePragma(SemBase* name, SemBase* argument) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(name, "ident")) return nullptr;
  const KORVstring text = name->toString();
  // The names are tried in table order and the first match runs. An effect answers null when it
  // leaves no code at the line.
  for (const Pragma& pragma : kPragmas) {
    if (text == pragma.name) return pragma.effect(name, argument, gContext->mPragmas);
  }
  WarningWithoutInfo(WarningCode::UnknownPragmaWarning, name->GetSourceRange());
  return nullptr;
}

SemBase* CompileConditionalIf(SemBase* condition, SemBase* statement) {
  if (!KV_CHECK(gContext)) return nullptr;
  // CompileConditionalIfStatement has already decided a one-line form, so what is left of its
  // statement passes straight through. Depth and stack stay untouched, since no #End If will
  // follow.
  if (IsOneLineForm(condition) or (!condition and statement)) {
    return statement ? statement : NewSemCode(IRDataType(), nullptr);
  }
  if (statement) {
    ErrorAtCurrentLine(ErrorCode::IfWithoutThen);
    return NewSemCode(IRDataType(), nullptr);
  }
  // Counted before the condition is checked, so that an #If with a bad condition still pairs with
  // its #End If.
  ++gContext->mIfDepth;
  if (!ValidCondition(condition)) return nullptr;
  const bool taken = ConditionHolds(condition);
  // The entry tells whether a branch of this #If has been taken; false lets a later #ElseIf be
  // tried.
  gContext->mIfStack.push_back(taken);
  if (!taken) SkipFalseBranch(false);
  return nullptr;
}

SemBase* CompileConditionalIfStatement(SemBase* condition, SemBase* then) {
  if (!KV_CHECK(gContext)) return nullptr;
  // Nothing more on the line means the multi-line form: the condition goes on unjudged to
  // CompileConditionalIf, which checks it there.
  if (PeekEndOfLine()) return condition;
  // This must happen before the parser reads the statement, as a false or bad condition discards
  // the rest of the line.
  if (!ValidCondition(condition) or !ConditionHolds(condition)) SkipToEndOfStatement();
  // The result is not the condition, so that IsOneLineForm can tell this form from the multi-line
  // one.
  return then ? then : NewSemBase();
}

void CompileConditionalElseIf(SemBase* condition) {
  if (!KV_CHECK(gContext)) return;
  if (gContext->mIfDepth == 0 or gContext->mIfStack.empty()) {
    ErrorAtCurrentLine(ErrorCode::UnbalancedCompileElse);
  }
  // Checked even if an earlier branch was taken, so a bad condition is reported in either case.
  const bool valid = ValidCondition(condition);
  if (gContext->mIfStack.empty()) return;
  // After a taken branch the later ones are skipped. With #If False, #ElseIf True, #ElseIf True
  // the entry starts false, turns true at the second line, and makes the third skip its branch.
  if (gContext->mIfStack.peek_back()) {
    SkipFalseBranch(true);
  } else if (valid and ConditionHolds(condition)) {
    gContext->mIfStack[gContext->mIfStack.size() - 1] = true;
  } else {
    SkipFalseBranch(false);
  }
}

void CompileConditionalElse() {
  if (!KV_CHECK(gContext)) return;
  if (gContext->mIfDepth == 0) {
    ErrorAtCurrentLine(ErrorCode::UnbalancedCompileElse);
    return;
  }
  SkipFalseBranch(false);
}

void CompileConditionalEndIf() {
  if (!KV_CHECK(gContext)) return;
  // The stack can be empty while the depth is not, as after a lone #If with a bad condition, so
  // the two are tested separately.
  if (!gContext->mIfStack.empty()) gContext->mIfStack.pop_back();
  if (gContext->mIfDepth == 0) {
    ErrorAtCurrentLine(ErrorCode::UnbalancedCompileEndIf);
  } else {
    --gContext->mIfDepth;
  }
}

}  // namespace korvel
