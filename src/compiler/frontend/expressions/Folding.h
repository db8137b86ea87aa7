// Operators evaluated while compiling, when both operands are constants.
#pragma once

#include <cstdint>

#include "compiler/core/types/IRDataType.h"

namespace korvel {

class SemBase;
struct SourceRange;

// The folded literal over the range; a value without code after a reported mismatch; null when
// the operator is not folded for the common type, so that it is compiled as for variables. The
// common type is the one the operation computes in (Double for / and ^, an integer for \ and
// Mod), and each operand is converted to it as at run time, so the value is the one variables
// would give: integer division by zero gives 0, as does its remainder.
SemBase* FoldConstantBinop(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                           const SourceRange& range);

// A constant's value converted to the folding type, as the run-time conversion gives it; a type
// that cannot be read is a mismatch reported against the given type, and reads as 0.
template <typename T>
T ConvertSemValue(SemBase* constant, const IRDataType& type);
// A typed literal holding the value.
template <typename T>
SemBase* MakeSemValue(T value, const IRDataType& type, const SourceRange& range);

}  // namespace korvel
