// Conversions between types: whether one is possible, and the code that performs it.
#pragma once

#include <cstdint>

namespace korvel {

class IRDataType;
class SemBase;

// The value converted to the type, the conversion's lines appended to the code. An impossible
// conversion is reported at the value, and the answer null.
SemBase* CompileRefAs(SemBase* value, const IRDataType& type, SemBase* code, bool isExplicit);
// Whether a value of the second type converts to the first.
bool CanConvert(const IRDataType& to, const IRDataType& from);
// Whether an argument of the second type passes implicitly for a parameter of the first.
bool ParamAndArgAreCompatible(const IRDataType& parameter, const IRDataType& argument);

}  // namespace korvel
