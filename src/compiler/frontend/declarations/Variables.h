// Constants, variables and Static lines, and the reserved words that a declaration may not
// use as names.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompileConst(SemBase* name, SemBase* value, SemBase* type);
// A Dim clause: names with their bounds, a type, and an initial value or null.
SemBase* CompileDeclaration(SemBase* names, SemBase* type, SemBase* initialValue);
SemBase* CompileNewObjectDeclaration(SemBase* names, SemBase* creation);
// Switches the current scope to static storage before the names of a Static line are read.
void BeginStaticDeclaration();
SemBase* CompileStaticDeclaration(SemBase* declarations);
// Reports the word, and answers an identifier in its place.
SemBase* ReservedWordAsIdentifier(SemBase* word);

}  // namespace korvel
