// Storing a value into a variable, parameter, property or reference, with the reference counts
// that counted types need.
#pragma once

namespace korvel {

class SemBase;
class SemCode;
class TacAddr;

// Converts the value to the target's type and stores it; a reference target is written through.
// For a counted type the target holds the new value before the old one is released, so that
// code run by the release never finds the old value in the variable.
void AssignToSymbol(TacAddr* target, SemBase* value, SemCode* code);

}  // namespace korvel
