// The lines that start variables as zero and release what they hold when their scope ends, and
// that release the counted properties of an object or of a module.
#pragma once

namespace korvel {

class ClassSymbol;
class LocalSymbolTable;
class PropertySymbol;
class SemBase;
class SemCode;
class VariableSymbol;

// Whether the value is a temporary of the code that holds a reference of its own, which it gives
// up only when the statement ends: an element read or a function's result. No script code
// reaches a temporary, so nothing can clear it while a call runs.
bool IsHeldTemporary(const SemBase* value, SemCode* code);

// Zeroes the variable, whatever its type, unless its initialization is left to other code.
void InitializeVariable(VariableSymbol* variable, SemCode* code);
// Releases the variable's reference when its type is counted, unless that is left to other code.
void FinalizeVariable(VariableSymbol* variable, SemCode* code);
// Over the table's own variables in declaration order; a null table has none.
void InitializeSymbols(const LocalSymbolTable* table, SemCode* code);
void FinalizeSymbols(const LocalSymbolTable* table, SemCode* code);
// The same as InitializeSymbols for the head of a block, which leaves the storage of its inner
// blocks' variables to the inner blocks' own heads: nothing reads it before they have run.
void InitializeBlockSymbols(const LocalSymbolTable* table, SemCode* code);

// Releases the counted stored properties of the current object, for its class's finalizer.
void FinalizeClassProperties(const ClassSymbol* classSymbol, SemCode* code);
void FinalizeInstanceProperty(const PropertySymbol* property, SemCode* code);
// A shared property's global is zeroed before its old value is released.
void FinalizeStaticProperty(const PropertySymbol* property, SemCode* code);

}  // namespace korvel
