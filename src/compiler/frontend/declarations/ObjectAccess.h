// What using an object involves before the use: the Nil test that the NilObjectChecking pragma
// asks for.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// The object itself when the pragma is off or the value is no object (a reference is judged by
// what it refers to); otherwise code with the object as its value that first raises
// NilObjectException when the object is Nil.
SemBase* CheckForNilObject(SemBase* object);

}  // namespace korvel
