// What the language does with Variant values besides converting them: their members (v.Type,
// v.StringValue, v.Equals(w) ...), the type constants (Variant.TypeString ...), and the operators
// whose common operand type is Variant. Each is a call of a host routine on Variants.
#pragma once

#include <cstdint>

namespace korvel {

class SemBase;
enum ResultUsage : int32_t;

// A member of a Variant value. A type constant does not evaluate the value. A member that is none,
// or is misused, goes to the extension methods with its error.
SemBase* VariantScopeLookup(SemBase* variant, SemBase* name, SemBase* arguments, SemBase* value,
                            ResultUsage usage);
// A type constant of the name Variant.
SemBase* StaticVariantScopeLookup(SemBase* typeName, SemBase* name, SemBase* arguments,
                                  SemBase* value, ResultUsage usage);

// The operator's code as the binary-operator compiler has it; comparisons give a Boolean, the
// rest a Variant.
SemBase* VariantBinop(SemBase* left, int32_t op, SemBase* right);
SemBase* CompileVariantAnd(SemBase* left, SemBase* right);
SemBase* CompileVariantOr(SemBase* left, SemBase* right);
SemBase* CompileVariantXor(SemBase* left, SemBase* right);
SemBase* VariantNot(SemBase* operand);
SemBase* VariantNegation(SemBase* operand);

}  // namespace korvel
