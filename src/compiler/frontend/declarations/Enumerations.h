// Enumerations: their declarations as written, and Enum.Member, which is a typed literal.
#pragma once

#include <cstdint>

namespace korvel {

class EnumSymbol;
class SemBase;
enum ResultUsage : int32_t;

// The base type is null when the header names none.
SemBase* CompileEnum(SemBase* name, SemBase* baseType);
SemBase* CompileEndEnum(SemBase* name);
// The value is null for a member that counts on from the one before.
SemBase* CompileEnumValue(SemBase* name, SemBase* value);

// A member of the enumeration, which is a constant: it takes no arguments, no assignment, and
// stands as no statement.
SemBase* EnumScopeLookup(EnumSymbol* enumeration, SemBase* name, SemBase* arguments, SemBase* value,
                         ResultUsage usage);

}  // namespace korvel
