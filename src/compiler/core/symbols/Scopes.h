// How the grammar actions use the scope tables of the running compilation: entering and leaving a
// scope (with the warnings of unused variables at its end), declaring a variable after checking
// that its name is free, finding a local variable as an expression, and taking away a variable's
// automatic initialization or release. All work on gContext's current scope, which must exist.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace korvel {

class LocalSymbolTable;
class SemBase;
class TacAddr;
class SemCode;
class VariableSymbol;

// Makes the table the current scope, enclosed by the previous one, and answers its scope id.
uint32_t PushSymTable(std::unique_ptr<LocalSymbolTable> table);
// Warns of the scope's unused source variables and makes the enclosing table current. The table
// stays in the registry.
void PopSymTable();

// Declares the identifier, with its type, as a variable (role 0) or parameter (role 1) of the
// current scope.
VariableSymbol* AddSymbol(SemBase* identifier, int32_t role);
// Checks the name first; the name is declared even when it clashes.
SemBase* AddDeclaredName(SemBase* identifier, int32_t role);
// Reports a clash of a new declaration's name with what the language forbids it to hide.
void VerifyUniqueName(SemBase* identifier);

// The variable as a value when it is a local of a method or of a block; null for a name that is
// none, and for fields and module or global variables, which are members.
SemBase* FindLocalSymbol(SemBase* identifier, bool markUsed);
// Whether the operand is a local variable of the current method, not a parameter, that releases
// its value at its scope's end: one that holds a reference of its own while nothing of the method
// writes it.
bool IsOwningLocal(const TacAddr* operand);
// Whether the code stores into the variable or takes its address.
bool WritesVariable(SemBase* code, const TacAddr* variable);
// Whether the operand keeps its value through a statement of these parts (each a list or a single
// expression, any of them null) by a reference of its own: an owning local that none of the parts
// writes, which no other code can reach.
bool KeepsValueThrough(const TacAddr* operand, std::span<SemBase* const> statement);
// For variables whose initialization or release the caller's own code handles.
void ProhibitSymbolInitialization(SemBase* identifier);
void ProhibitSymbolFinalization(SemBase* identifier);

// Moves the expression's code into the code and answers a plain value of its result.
SemBase* FlattenExpression(SemBase* expression, SemCode* code);

}  // namespace korvel
