// Types as the source writes them: names, qualified names, array shapes and specialisations.
#pragma once

#include <cstdint>

namespace korvel {

class DeclarationSymbol;
class IRDataType;
class KORVstring;
class SemBase;

// A built-in type by its name, else the type that the name declares in the current class or
// module, else the name unresolved.
IRDataType ResolveTypeName(const KORVstring& name);
// Marks the source units of a class and of its ancestors as used by the compilation.
void RecordTypeDependency(const DeclarationSymbol* declaration);

SemBase* CompileType(SemBase* value);
// One `A.` step of a qualified type name; the qualifier is null for the first.
SemBase* CompileTypeQualifier(SemBase* qualifier, SemBase* name);
SemBase* CompileQualifiedTypeName(SemBase* qualifier, SemBase* name);
SemBase* CompileTypeSpecialization(SemBase* base, SemBase* arguments);
SemBase* ArrayType(SemBase* element, SemBase* rank);
// The commas of an array shape, or null, into the number of dimensions.
SemBase* CountArrayDimensions(SemBase* commas);

}  // namespace korvel
