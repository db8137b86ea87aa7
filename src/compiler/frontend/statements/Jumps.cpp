#include "compiler/frontend/statements/Jumps.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/expressions/Assignment.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileGoTo(SemBase*) {
  NotBuiltYet("CompileGoTo");
  return nullptr;
}

SemBase* CompileLabel(SemBase*) {
  NotBuiltYet("CompileLabel");
  return nullptr;
}

SemBase* CompileReturn(SemBase* expression) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  const MethodSymbol* method = gContext->blocks.CurrentMethod();
  BlockType exitOf = kModuleBlock;
  if (expression) {
    SemBase* result =
        method ? FindLocalSymbol(NewSemIdentifier(WellKnownName(KnownName::Return)), true)
               : nullptr;
    if (!result) {
      Error(ErrorCode::ReturnValueFromSub, expression->GetSourceRange());
      return code;
    }
    AssignToSymbol(result->GetAddr(), expression, code);
    exitOf = kFunctionBlock;
  } else if (method) {
    if (!method->GetReturnType().IsNoType()) {
      Error(ErrorCode::MissingReturnTypeInFunction, code->GetSourceRange());
      return code;
    }
    exitOf = kSubBlock;
  }
  code->Jump(gContext->blocks.FindExitAddr(exitOf, nullptr));
  return code;
}

}  // namespace korvel
