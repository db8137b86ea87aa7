// The end of every parse: the top-level items, or null for none, become the program. And what a
// syntax error at the top level leaves behind.
#pragma once

#include <cstdint>

#include "compiler/core/context/SrcContext.h"
#include "support/Failure.h"

namespace korvel {

class SemBase;

void CompileMainProgram(SemBase* items);
// After a syntax error at the top level: what the bad line opened is closed.
void RecoverAtTopLevel();
// Whether a declaration that the grammar has come to and the declaration pass did not make is
// explained by what came before; the first miss that only a false #If branch explains is reported.
bool DeclarationMissExplained();

}  // namespace korvel

// Whether the declaration pass made the declaration that the grammar has come to. It always has
// in a text without syntax errors whose false #If branches hold whole blocks. After a syntax error,
// or past a false branch, the two passes may read the rest apart: what the grammar then misses is
// no internal failure, and the first miss past a branch is a syntax error of its own.
#define KV_CHECK_DECLARED(declaration, ...)                                                    \
  ((declaration) or !::korvel::DeclarationMissExplained() ? KV_CHECK(declaration, __VA_ARGS__) \
                                                          : false)
