// Attributes clauses of declarations.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompileAttribute(SemBase* name, SemBase* value);
SemBase* CheckDuplicateAttributes(SemBase* attributes);

}  // namespace korvel
