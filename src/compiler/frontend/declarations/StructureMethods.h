// The hidden functions that every structure and some of its fields get: EndianSwap, the
// StringValue getter and setter, and the accessors of fixed-length string fields and of array
// fields. Each generator answers one TAC function, or several joined into one list.
#pragma once

#include <cstdint>

#include "text/KORVstring.h"

namespace korvel {

class FieldSymbol;
class SemBase;
class StructureSymbol;
class TacAddr;

// The names under which member accesses call the generated functions.
KORVstring EndianSwapperName(const StructureSymbol* structure);
KORVstring StringValueGetterName(const StructureSymbol* structure);
KORVstring StringValueSetterName(const StructureSymbol* structure);
KORVstring FieldGetterName(const FieldSymbol* field);
KORVstring FieldSetterName(const FieldSymbol* field);

// The Boolean that StringValue takes for the target's own byte order: True when it is
// little-endian.
TacAddr* NativeByteOrder();

// EndianSwap(structure As Ptr) reverses the bytes of every number in place, nested structures and
// array fields included; text stays.
SemBase* MakeEndianSwapper(StructureSymbol* structure);
// StringValue(structure As reference, littleEndian As Boolean) As String: the bytes, swapped on
// a copy when the order asked for is not the target's.
SemBase* MakeStructureStringValueGetter(StructureSymbol* structure);
// StringValue(structure As Ptr, littleEndian As Boolean, bytes As String): as many bytes as fit,
// the rest zero, then swapped in place when the order given is not the target's.
SemBase* MakeStructureStringValueSetter(StructureSymbol* structure);

// Get(structure As Ptr) As String and Set(structure As Ptr, value As String) of a field with a
// fixed length of bytes. A getter never reads past the field's end, whatever its bytes say.
SemBase* StructureStringField(FieldSymbol* field, int32_t length);
SemBase* StructureCStringField(FieldSymbol* field, int32_t length);
SemBase* StructurePStringField(FieldSymbol* field, int32_t length);
SemBase* StructureWStringField(FieldSymbol* field, int32_t length);

// Get(structure As Ptr, index As Int32) and Set(structure As Ptr, index As Int32, value) with
// bounds checks, and EndianSwap(first As Ptr) for elements that have bytes to swap. A structure
// element is got as a reference into the field.
SemBase* StructureArrayField(FieldSymbol* field, int32_t upperBound, int32_t elementLength);

}  // namespace korvel
