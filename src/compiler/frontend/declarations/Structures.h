// Structures: their declarations, which the declaration pass has laid out already, and the access
// to their fields and built-in members (Size, StringValue) in expressions.
#pragma once

#include <cstdint>

namespace korvel {

class FieldSymbol;
class SemBase;
class SemCode;
class StructureSymbol;
enum ResultUsage : int32_t;

// Answers the value that the end of the structure takes back.
SemBase* CompileStructure(SemBase* name);
// Answers the structure's generated functions: those of its fields in field order, then
// EndianSwap and the StringValue getter and setter.
SemBase* CompileEndStructure(SemBase* name, SemBase* structureValue, SemBase* fields);
// The count and the size are integer literals or null. Answers the field's generated functions,
// or the name when it has none.
SemBase* CompileStructureField(SemBase* name, SemBase* count, SemBase* type, SemBase* size);

// Whether the field's structure, or its array's element structure, holds the structure at any
// depth, or nests too deep to tell. Such a field has no room and gets no accessors.
bool CheckStructureRecursion(const StructureSymbol* structure, const FieldSymbol* field);

// A member of a value of a structure type, or of a reference to one. A field read answers its
// address, used in place; a member that is none goes to the extension methods.
SemBase* StructureScopeLookup(SemBase* structure, SemBase* name, SemBase* arguments, SemBase* value,
                              ResultUsage usage);
// A member of the structure's name: only Size, a constant.
SemBase* StaticStructureScopeLookup(StructureSymbol* structure, SemBase* name, SemBase* arguments,
                                    SemBase* value, ResultUsage usage);

// The structure's bytes as a String, in the byte order that the Boolean asks for (True is
// little-endian); the structure stays as it is.
SemCode* CallStructureStringValueGetter(SemBase* structure, SemBase* littleEndian);
// Copies the String's bytes into the structure, which must be a variable or a reference, and
// swaps them in place unless the Boolean gives the target's own order.
SemCode* CallStructureStringValueSetter(SemBase* structure, SemBase* littleEndian, SemBase* bytes);

}  // namespace korvel
