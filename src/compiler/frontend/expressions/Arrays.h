// Arrays in expressions: making one of given bounds.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// A new array of the element type that the carrier has, with the upper bounds of the list (none
// gives one empty dimension). The carrier's range locates an element type that no array holds.
SemBase* AllocateNewArray(SemBase* bounds, SemBase* elementType);
// Whether the bound of a declared array is an integer constant of at least -1; reports why not.
bool ValidateArrayUbound(SemBase* bound);

}  // namespace korvel
