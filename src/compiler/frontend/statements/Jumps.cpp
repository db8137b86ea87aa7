/*
 * Lowers GoTo, label and Return statements to jumps between addresses that the context hands out.
 * A GoTo and its label meet in NamedLabel, which both ask by the text of the name, so a jump can
 * be compiled before its label is placed. Return first stores its value in the method's result
 * symbol, then jumps to the exit that the block stack gives.
 */
#include "compiler/frontend/statements/Jumps.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/expressions/Assignment.h"
#include "compiler/frontend/statements/Blocks.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CompileGoTo(SemBase* name) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK(name)) return code;
  code->Jump(gContext->NamedLabel(name->toString()));
  return code;
}

SemBase* CompileLabel(SemBase* name) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  if (!KV_CHECK(name)) return code;
  const KORVstring text = name->toString();
  // A label placed twice would make one jump target of two places.
  if (gContext->LabelIsDefined(text)) {
    Error(ErrorCode::DuplicateIdentifier, name->GetSourceRange(), {{KORVstring("Name"), text}});
    return code;
  }
  code->Place(gContext->NamedLabel(text));
  gContext->MarkLabelDefined(text);
  gContext->mSymbols->KeepTemporariesApart();
  return CompileDebugEntry(code);
}

SemBase* CompileReturn(SemBase* expression) {
  SemCode* code = NewSemCode(IRDataType(), nullptr);
  const MethodSymbol* method = gContext->blocks.CurrentMethod();
  // Holds for a bare Return outside a method; a value or an enclosing Sub selects another exit
  // below.
  BlockType exitOf = kModuleBlock;
  if (expression) {
    // The result is a local symbol named Return. Finding none means that the value has nowhere to
    // go, and that is reported.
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
