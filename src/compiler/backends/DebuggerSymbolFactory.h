// Turns the compiler's symbols into the debugger records of a machine-code compilation.
#pragma once

#include <memory>

#include "compiler/backends/DebuggerSymbols.h"
#include "text/KORVstring.h"

namespace korvel {

class LocalSymbolTable;
class LocalTableRegistry;

// One table per method scope that holds a variable written in the source, in registration order.
void CopyLocalSymbolsToDebugData(const KORVstring& unitName, const LocalTableRegistry& scopes,
                                 DebugData& debug);

// The source variables of one scope, in declaration order; compiler temporaries are left out.
std::unique_ptr<DebugSymbolTable> ConvertSymbolTable(const KORVstring& unitName,
                                                     const LocalSymbolTable& scope);

}  // namespace korvel
