// The end of every parse: the top-level items, or null for none, become the program.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

void CompileMainProgram(SemBase* items);

}  // namespace korvel
