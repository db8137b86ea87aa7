// Literals in expressions, and names of constants where only a constant may stand.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompileStringLiteral(SemBase* literal);
SemBase* CompileConstantLookup(SemBase* qualifier, SemBase* name);

}  // namespace korvel
