// The automatic lifetime of variables: what a scope zeroes when it is entered and releases when
// it is left, and the release of one variable.
#pragma once

#include <cstdint>

namespace korvel {

class LocalSymbolTable;
class PropertySymbol;
class SemBase;
class VariableSymbol;

// Appends the zeroing of every variable of the table that needs it; a null table adds nothing.
// The code must be given.
void InitializeSymbols(LocalSymbolTable* table, SemBase* code);
// Appends the release of every reference-counted variable of the table that needs it; a null
// table adds nothing. The code must be given.
void FinalizeSymbols(LocalSymbolTable* table, SemBase* code);
// Appends the release of one variable when it needs it.
void FinalizeVariable(VariableSymbol* variable, SemBase* code);
// Appends the release of a shared stored property's value when its type is reference-counted.
void FinalizeStaticProperty(PropertySymbol* property, SemBase* code);

}  // namespace korvel
