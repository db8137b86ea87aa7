// Declare statements: functions of external libraries.
#pragma once

#include <cstdint>

#include "compiler/core/diagnostics/SourceRange.h"

namespace korvel {

class SemBase;

// Soft before Declare: the declaration that follows is linked weakly.
void BeginSoftDeclare();
// The parameters are read in a scope of their own, which CloseScope ends.
void OpenExternalMethodScope(SemBase* name);
// The return type is null for a Sub.
SemBase* CompileExternDeclaration(SemBase* name, SemBase* library, SemBase* attribute,
                                  SemBase* parameters, SemBase* returnType);
SemBase* CompileExternLib(SemBase* library);
SemBase* CompileDeclareAttribute(SemBase* name, SemBase* text);
void CompileInline68k(const SourceRange& range);

}  // namespace korvel
