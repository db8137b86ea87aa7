// Operators on objects: a class gives them meaning through methods of known names, such as
// "Operator_Add" on the left operand's class or "Operator_AddRight" on the right one's, and
// "Operator_Compare" for the comparisons, which otherwise compare references. Delegates compare
// by what they call.
#pragma once

#include <cstdint>

#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/frontend/expressions/Lookup.h"

namespace korvel {

class KORVstring;
class MethodSymbol;
class SemBase;

// The method of that name of the base's class that the arguments choose, or null; interfaces,
// structures and plain objects have none. One that the code being compiled may not call is
// reported, and answered all the same.
MethodSymbol* LookupOperatorMethod(SemBase* base, const KORVstring& name, SemBase* arguments,
                                   ResultUsage usage, CallForm form);

// Unary minus and Not of an object.
SemBase* ObjectNegation(SemBase* operand);
SemBase* ObjectNot(SemBase* operand);
SemBase* ObjectAnd(SemBase* left, SemBase* right);
SemBase* ObjectOr(SemBase* left, SemBase* right);
SemBase* ObjectXor(SemBase* left, SemBase* right);
// An arithmetic operator or a comparison, by its operator code, where one operand is an object.
SemBase* ObjectBinop(SemBase* left, int32_t op, SemBase* right);
// = and <> of two delegates.
SemBase* DelegateBinop(SemBase* left, int32_t op, SemBase* right);

}  // namespace korvel
