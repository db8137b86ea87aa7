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

}  // namespace korvel

// Whether the declaration pass made the declaration that the grammar has come to. It always has
// in a text without syntax errors; after one, the two passes may read the rest apart, and what
// the grammar then misses is no internal failure.
#define KV_CHECK_DECLARED(declaration, ...)                      \
  (!(declaration) and ::korvel::gContext->mErrorReported ? false \
                                                         : KV_CHECK(declaration, __VA_ARGS__))
