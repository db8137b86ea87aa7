// The compiler driver: one compilation of one source text against a global symbol table that the
// declaration pass has resolved. The grammar's actions analyse the text into three-address code,
// which the back end of the options turns into code.
#pragma once

#include <memory>

#include "compiler/backends/CodeStorage.h"
#include "compiler/driver/CompileOptions.h"
#include "support/SmartRef.h"

namespace korvel {

class GlobalSymbolTable;
class SrcContext;

// The code, with the source units it used and the names of the initializers and finalizers that
// the module's own call; empty when the text has errors, which the listener has heard of. The
// symbol table must be given.
SmartRef<CodeStorage> Compile(const CompileOptions& options, const KORVstring& source,
                              const KORVstring& unitName, GlobalSymbolTable* symbols);

// The compile context for the options, which becomes gContext while it lives.
std::unique_ptr<SrcContext> CreateCompileContext(const CompileOptions& options,
                                                 const KORVstring& unitName);

// The back end's code for the context's global code, with the records of the compilation copied
// in; empty after an error of the compilation or of the back end.
SmartRef<CodeStorage> GenerateProgram(const CompileOptions& options, SrcContext& context,
                                      GlobalSymbolTable& symbols);

}  // namespace korvel
