// Statement blocks and their scopes, and what every statement line goes through.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// Opens the scope of a statement block before its first statement.
void OpenBlockScope();
// Closes the innermost scope.
void CloseScope();
SemBase* CompileStatementBlock(SemBase* statements);
SemBase* FinalizeTemporaries(SemBase* value);
SemBase* CompileDebugEntry(SemBase* code);
SemBase* CompileBreakStatement();

}  // namespace korvel
