// Operators: arithmetic, comparison, logic, Is, IsA and pairs.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;

// CompileBinop knows an operator by its character; the two-character ones by both, the first in
// the high byte, and Mod by `%`.
inline constexpr int32_t kOperatorGE = ('>' << 8) | '=';
inline constexpr int32_t kOperatorLE = ('<' << 8) | '=';
inline constexpr int32_t kOperatorNE = ('<' << 8) | '>';
inline constexpr int32_t kOperatorMod = '%';

SemBase* CompileBinop(SemBase* left, int32_t op, SemBase* right);
SemBase* CompileNegation(SemBase* operand);
SemBase* CompileNotOperation(SemBase* operand);
SemBase* CompileAndOperation(SemBase* left, SemBase* right);
SemBase* CompileOrOperation(SemBase* left, SemBase* right);
SemBase* CompileXorOperation(SemBase* left, SemBase* right);
SemBase* CompileIs(SemBase* left, SemBase* right);
SemBase* CompileIsA(SemBase* value, SemBase* type);
SemBase* CompilePair(SemBase* left, SemBase* right);

}  // namespace korvel
