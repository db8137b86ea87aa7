// Enumerations and their members.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompileEnum(SemBase* name, SemBase* baseType);
SemBase* CompileEndEnum(SemBase* name);
SemBase* CompileEnumValue(SemBase* name, SemBase* value);

}  // namespace korvel
