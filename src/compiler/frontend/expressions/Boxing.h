// Values into Variants and out of them. A Variant is a reference-counted object that holds one
// value of any type; objects and arrays are Variants already, and structures travel as their
// bytes in a String.
#pragma once

#include "compiler/core/types/IRDataType.h"

namespace korvel {

class SemBase;
class SemCode;

// The Variant's content as the new type, through the host's routine for that type.
SemBase* CompileVariantUnbox(SemBase* variant, const IRDataType& newType, SemCode* code);
// The value as a Variant; newType only names the wanted type in a mismatch.
SemBase* CompileVariantBox(SemBase* value, const IRDataType& newType, SemCode* code);
// An explicit conversion between Boolean and a number, which goes through a Variant.
SemBase* CompileBooleanConversion(SemBase* value, const IRDataType& newType, SemCode* code);

}  // namespace korvel
