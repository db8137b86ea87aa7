// Structures and their fields.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// Answers the value that the end of the structure takes back.
SemBase* CompileStructure(SemBase* name);
SemBase* CompileEndStructure(SemBase* name, SemBase* structureValue, SemBase* fields);
// The count and the size are integer literals or null.
SemBase* CompileStructureField(SemBase* name, SemBase* count, SemBase* type, SemBase* size);

}  // namespace korvel
