// Arrays in expressions: making one of given bounds.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// A new array of the type value's element type, with the upper bounds of the list, which must
// not be empty.
SemBase* AllocateNewArray(SemBase* bounds, SemBase* elementType);

}  // namespace korvel
