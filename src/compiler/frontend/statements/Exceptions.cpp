#include "compiler/frontend/statements/Exceptions.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/Parser.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

SemBase* OpenCatchScope(SemBase* variable, SemBase* type) {
  OpenBlockScope();
  if (!type) type = CompileType(Identifier("RuntimeException"));
  // An unknown type has been reported; the variable is declared without one.
  if (type) CopyType(variable, type);
  return AddDeclaredName(variable, VariableSymbol::kLocalVariable);
}

SemBase* CompileExceptionBlock(SemBase*, SemBase*, SemBase*) {
  NotBuiltYet("CompileExceptionBlock");
  return nullptr;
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
  SemBase* exception = code->NewTemp(IRDataType(kObjectType), nullptr, false, false);
  if (!KV_CHECK(exception, "exVar")) return code;
  code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, exception->GetAddr());
  code->AddLine(TacOpcode::HandleException, exception->GetAddr());
  if (body and body->Code()) code->Append(body);
  TacAddr* done = NewLabel();
  code->AddLine(TacOpcode::IfEQI, exception->GetAddr(), gContext->GetLiteral(0, kSInt32Type), done);
  EmitReraise(code, exception->GetAddr());
  code->Place(done);
  return code;
}

SemBase* CompileTry() {
  NotBuiltYet("CompileTry");
  return nullptr;
}

SemBase* CompileEndTry(SemBase*, SemBase*) {
  NotBuiltYet("CompileEndTry");
  return nullptr;
}

SemBase* CompileRaise(SemBase*) {
  NotBuiltYet("CompileRaise");
  return nullptr;
}

}  // namespace korvel
