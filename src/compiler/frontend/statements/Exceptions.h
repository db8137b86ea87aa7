// Try, Catch, Finally and Raise.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;
class SemCode;
class TacAddr;

// Opens the scope of a Catch block and declares its variable there, of the type given or else of
// RuntimeException; answers the variable.
SemBase* OpenCatchScope(SemBase* variable, SemBase* type);
// The variable and its type are null for a Catch without one.
SemBase* CompileExceptionBlock(SemBase* body, SemBase* variable, SemBase* type);
// Runs the code on the ordinary path and after an exception, which then goes on outward.
SemBase* MakeDefaultExceptionHandler(SemBase* body);
// Raises the exception of the holder again. The run-time routine takes the holder's reference
// over, so the holder is emptied without a release: it gives its reference up exactly once.
void EmitReraise(SemCode* code, TacAddr* holder);
// Answers the value that the end of the Try takes back.
SemBase* CompileTry();
SemBase* CompileEndTry(SemBase* tryValue, SemBase* code);
SemBase* CompileRaise(SemBase* exception);

}  // namespace korvel
