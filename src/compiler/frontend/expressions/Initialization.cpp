/*
 * Each function passes its own name to NotBuiltYet and does nothing else with the table, symbol or
 * code it is given.
 */
#include "compiler/frontend/expressions/Initialization.h"

#include "support/Failure.h"

namespace korvel {

void InitializeSymbols(LocalSymbolTable*, SemBase*) { NotBuiltYet("InitializeSymbols"); }

void FinalizeSymbols(LocalSymbolTable*, SemBase*) { NotBuiltYet("FinalizeSymbols"); }

void FinalizeVariable(VariableSymbol*, SemBase*) { NotBuiltYet("FinalizeVariable"); }

void FinalizeStaticProperty(PropertySymbol*, SemBase*) { NotBuiltYet("FinalizeStaticProperty"); }

}  // namespace korvel
