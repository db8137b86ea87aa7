// Operators evaluated while compiling, when both operands are constants.
#pragma once

#include <cstdint>

#include "compiler/core/types/IRDataType.h"

namespace korvel {

class SemBase;
struct SourceRange;

// The folded literal over the range; a value without code after a reported mismatch; null when
// the operator is not folded for the common type, so that it is compiled as for variables.
// Integer division by zero gives the largest Int32, or the smallest for a negative dividend; the
// most negative integer divided by -1 wraps, and its remainder is 0.
SemBase* FoldConstantBinop(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                           const SourceRange& range);

// A constant's value read as the folding type asks; a type that cannot be read is a mismatch
// reported against the given type, and reads as 0.
template <typename T>
T ConvertSemValue(SemBase* constant, const IRDataType& type);
// A typed literal holding the value.
template <typename T>
SemBase* MakeSemValue(T value, const IRDataType& type, const SourceRange& range);

}  // namespace korvel
