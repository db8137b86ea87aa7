// Modules.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// Answers the value that the end of the module takes back.
SemBase* CompileModule(SemBase* name);
SemBase* CompileEndModule(SemBase* moduleValue, SemBase* members);

}  // namespace korvel
