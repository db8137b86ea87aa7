// Storing a value into a variable, with its conversion and the reference counts it takes.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;
class TacAddr;

// Appends to the code the conversion of the value to the target's type (through a reference, to
// what it refers to) and the store. A constant target is error 115.
void AssignToSymbol(TacAddr* target, SemBase* value, SemBase* code);

}  // namespace korvel
