#include "compiler/frontend/statements/Exceptions.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "compiler/frontend/expressions/Operators.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

namespace {

const ClassSymbol* ClassOfType(const IRDataType& type) {
  const DeclarationSymbol* declaration = type.Declaration();
  if (type.GetMainType() != kObjectType or !declaration or !declaration->IsA(Symbol::kClass)) {
    return nullptr;
  }
  return static_cast<const ClassSymbol*>(declaration);
}

// A class that a handler may name: RuntimeException, by name, or one of its descendants.
bool IsExceptionType(const IRDataType& type) {
  for (const ClassSymbol* level = ClassOfType(type); level; level = level->SuperclassSymbol()) {
    if (level->Name() == WellKnownName(KnownName::RuntimeException)) return true;
  }
  return false;
}

// Whatever is raised is an instance of the host's RuntimeException, unless the script declares a
// class of that name of its own.
bool CatchesEverything(const IRDataType& type) {
  const ClassSymbol* cls = ClassOfType(type);
  return cls and cls->mBoundToHost and cls->Name() == WellKnownName(KnownName::RuntimeException);
}

SemBase* RuntimeExceptionType() {
  return CompileType(Identifier(WellKnownName(KnownName::RuntimeException).CString()));
}

// The class that a handler with a variable catches: the one written, else RuntimeException unless
// the variable's type takes whatever is raised; null for everything.
SemBase* CaughtType(SemBase* type, const IRDataType& variableType) {
  if (type) return type;
  return CatchesEverything(variableType) ? nullptr : RuntimeExceptionType();
}

}  // namespace

SemBase* OpenCatchScope(SemBase* variable, SemBase* type) {
  OpenBlockScope();
  if (!type) type = RuntimeExceptionType();
  // An unknown type has been reported; the variable is declared without one.
  if (type) CopyType(variable, type);
  return AddDeclaredName(variable, VariableSymbol::kLocalVariable);
}

SemBase* CompileExceptionBlock(SemBase* body, SemBase* variable, SemBase* type) {
  SemCode* code = NewSemCode(IRDataType(), body ? &body->GetSourceRange() : nullptr);
  SemBase* holder = nullptr;
  if (variable) {
    holder = FindLocalSymbol(variable, true);
    if (!holder) return code;
    if (!KV_CHECK_AS(holder->IsValue() and !holder->IsConstant(),
                     "exceptionVar->IsValue() and not exceptionVar->IsConstant()")) {
      return code;
    }
  }
  if (type and !IsExceptionType(type->GetType())) {
    Error(ErrorCode::NonExceptionType, type->GetSourceRange());
  }

  TacAddr* end = NewLabel();
  if (!holder) {
    code->AddLine(TacOpcode::HandleException, nilTacAddr, nilTacAddr, end);
  } else {
    // The landing takes the exception into a temporary, and the variable lets go of what a jump
    // out of this handler left in it before it takes the exception over.
    SemBase* caught = code->NewTemp(IRDataType(kObjectType), nullptr, false, false);
    code->AddLine(TacOpcode::HandleException, caught->GetAddr(), nilTacAddr, end);
    code->AddLine(TacOpcode::Unlock, holder->GetAddr());
    code->Store(caught->GetAddr(), holder->GetAddr());

    SemBase* wanted = CaughtType(type, holder->GetType());
    if (wanted and ClassOfType(wanted->GetType())) {
      // An exception of another class goes on to the next handler of the statement.
      TacAddr* matched = NewLabel();
      SemBase* test = CompileIsA(holder, wanted);
      if (test->Code()) code->Append(test);
      code->AddLine(TacOpcode::IfNEI, test->GetAddr(), gFalseOperand, matched);
      EmitReraise(code, holder->GetAddr());
      code->Place(matched);
    }
  }
  if (body and body->Code()) code->Append(body);
  // The variable and the temporaries of the handler's own scope are released at its end; a jump
  // out of it leaves them to the end of the method.
  if (holder) FinalizeSymbols(gContext->mSymbols, code);
  code->Place(end);
  return code;
}

void EmitReraise(SemCode* code, TacAddr* holder) {
  SemBase* handed = code->NewTemp(IRDataType(kObjectType), nullptr, false, false);
  code->Store(holder, handed->GetAddr());
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, holder);
  code->PushParam(handed->GetAddr());
  code->CallIntrinsic(Intrinsic::RuntimeReraiseException);
}

SemBase* MakeDefaultExceptionHandler(SemBase* body) {
  SemCode* code = NewSemCode(IRDataType(), body ? &body->GetSourceRange() : nullptr);
  // An exception raised by the body leaves this one in the holder, which the end of the
  // enclosing block or of the method then releases; so it starts nil with its scope.
  SemBase* exception = code->NewTemp(IRDataType(kObjectType), nullptr, true, true);
  if (!KV_CHECK_AS(exception, "exVar")) return code;
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, exception->GetAddr());
  code->AddLine(TacOpcode::HandleException, exception->GetAddr());
  if (body and body->Code()) code->Append(body);
  TacAddr* done = NewLabel();
  code->AddLine(TacOpcode::IfEQI, exception->GetAddr(), gZeroOperand, done);
  EmitReraise(code, exception->GetAddr());
  code->Place(done);
  return code;
}

SemBase* CompileTry() {
  gContext->blocks.Enter(kTryBlock, nullptr);
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  code->AddLine(TacOpcode::BeginTry);
  return CompileDebugEntry(code);
}

SemBase* CompileEndTry(SemBase* tryValue, SemBase* code) {
  SemCode* result = tryValue ? tryValue->AsCode() : nullptr;
  if (!KV_CHECK_AS(result, "code")) result = NewSemCode(IRDataType(), nullptr);
  if (code and code->Code()) result->Append(code);
  result->AddLine(TacOpcode::EndTry);
  gContext->blocks.Leave(kTryBlock);
  return result;
}

SemBase* CompileRaise(SemBase* exception) {
  SemCode* code = NewSemCode(IRDataType(), exception ? &exception->GetSourceRange() : nullptr);
  if (!exception) {
    ErrorAtCurrentLine(ErrorCode::NonExceptionType);
    return code;
  }
  SemBase* type = RuntimeExceptionType();
  SemBase* value = CompileRefAs(exception, type ? type->GetType() : IRDataType(kObjectType), code);
  // The routine raises NilObjectException for nil, which a handler could not tell from no
  // exception at all.
  code->PushParam(value->GetAddr());
  code->CallIntrinsic(Intrinsic::RuntimeRaiseException);
  return code;
}

}  // namespace korvel
