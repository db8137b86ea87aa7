// GoTo, labels and Return.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

SemBase* CompileGoTo(SemBase* name);
SemBase* CompileLabel(SemBase* name);
// The expression is null in a Sub.
SemBase* CompileReturn(SemBase* expression);

}  // namespace korvel
