// If and Select Case.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;
class SemCode;

// The condition of an If, ElseIf or loop as a Boolean: its code, then the release of its
// temporaries, go into code.
SemBase* CompileCondition(SemBase* condition, SemCode* code);

// Answers the value that the rest of the If takes back.
SemBase* CompileIf(SemBase* condition);
SemBase* CompileElseIf(SemBase* condition, SemBase* block);
SemBase* CompileEndIf(SemBase* condition, SemBase* ifValue, SemBase* block, SemBase* elseIfs,
                      SemBase* elseBlock);
SemBase* CompileSingleLineIf(SemBase* condition, SemBase* statement, SemBase* elseStatement);
SemBase* CompileSelectCase(SemBase* selector);
// The selector of the innermost Select Case, for the tests of its Case lines.
SemBase* PeekSelectExpr();
// The entry of a case block, made before its statements.
SemBase* OpenCaseBlock();
SemBase* CompileCase(SemBase* tests, SemBase* entry, SemBase* block);
SemBase* CompileCaseElse(SemBase* entry, SemBase* block);
SemBase* CompileEndSelect(SemBase* head, SemBase* cases);

}  // namespace korvel
