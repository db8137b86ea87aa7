// Operators: arithmetic, comparison, logic, Is, IsA and pairs. Each answers a value that never is
// null: after a reported error, a placeholder of the type expected.
#pragma once

#include <cstdint>

#include "compiler/core/tac/TacLine.h"

namespace korvel {

class SemBase;

// CompileBinop knows an operator by its character; the two-character ones by both, the first in
// the high byte, and Mod by `%`.
inline constexpr int32_t kOperatorGE = ('>' << 8) | '=';
inline constexpr int32_t kOperatorLE = ('<' << 8) | '=';
inline constexpr int32_t kOperatorNE = ('<' << 8) | '>';
inline constexpr int32_t kOperatorMod = '%';
// The bitwise operators, which only constant folding sees as codes.
inline constexpr int32_t kOperatorAnd = '&';
inline constexpr int32_t kOperatorOr = '|';
inline constexpr int32_t kOperatorXor = '$';

// = <> < > <= and >=.
bool IsComparison(int32_t op);

SemBase* CompileBinop(SemBase* left, int32_t op, SemBase* right);
SemBase* CompileNegation(SemBase* operand);
SemBase* CompileNotOperation(SemBase* operand);
SemBase* CompileAndOperation(SemBase* left, SemBase* right);
SemBase* CompileOrOperation(SemBase* left, SemBase* right);
SemBase* CompileXorOperation(SemBase* left, SemBase* right);
// And, Or and Xor of integers, and shifts: one line of the operands' common type.
SemBase* CompileBitwiseOperation(SemBase* left, SemBase* right, TacOpcode opcode);
// Not of an integer, a reference to one included.
SemBase* IntegerNot(SemBase* operand);
// The negated literal of a numeric constant; unsigned types give their signed counterpart.
SemBase* ConstantNegation(SemBase* operand);
SemBase* CompileIs(SemBase* left, SemBase* right);
SemBase* CompileIsA(SemBase* value, SemBase* type);
SemBase* CompilePair(SemBase* left, SemBase* right);

}  // namespace korvel
