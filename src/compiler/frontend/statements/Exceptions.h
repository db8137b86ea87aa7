// Try, Catch, Finally and Raise.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// Opens the scope of a Catch block and declares its variable there, of the type given or else of
// RuntimeException; answers the variable.
SemBase* OpenCatchScope(SemBase* variable, SemBase* type);
// The variable and its type are null for a Catch without one.
SemBase* CompileExceptionBlock(SemBase* block, SemBase* variable, SemBase* type);
SemBase* MakeDefaultExceptionHandler(SemBase* code);
// Answers the value that the end of the Try takes back.
SemBase* CompileTry();
SemBase* CompileEndTry(SemBase* tryValue, SemBase* code);
SemBase* CompileRaise(SemBase* exception);

}  // namespace korvel
