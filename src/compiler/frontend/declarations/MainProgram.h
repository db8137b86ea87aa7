// The end of every parse: the top-level items, or null for none, become the program. And what a
// syntax error at the top level leaves behind.
#pragma once

namespace korvel {

class SemBase;

void CompileMainProgram(SemBase* items);
// After a syntax error at the top level: what the bad line opened is closed.
void RecoverAtTopLevel();

}  // namespace korvel
