// #pragma lines and conditional compilation. The directive lines are reduced before the next
// token is read, so that these may skip source text with the lexer.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompilePragma(SemBase* name, SemBase* argument);
// Either the condition of a multi-line #If, or null and the statement of a one-line form.
SemBase* CompileConditionalIf(SemBase* condition, SemBase* statement);
// `#If condition Then`: decides, before the rest of the line is read, what becomes of it.
SemBase* CompileConditionalIfStatement(SemBase* condition, SemBase* then);
void CompileConditionalElseIf(SemBase* condition);
void CompileConditionalElse();
void CompileConditionalEndIf();

}  // namespace korvel
