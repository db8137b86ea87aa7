// Arrays in expressions and statements: making one, reading and writing its elements, Redim,
// UBound, comparing two, and the built-in methods. Every operation but creation calls through the
// implementation table that the array carries.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/types/IRDataType.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "text/KORVstring.h"

namespace korvel {

class SemBase;
class SemCode;
class TacAddr;

// A new array of the element type that the carrier has, with the upper bounds of the list (none
// gives one empty dimension). The carrier's range locates an element type that no array holds.
SemBase* AllocateNewArray(SemBase* bounds, SemBase* elementType);
// What the host is told of the elements; -1 for a type that no array holds.
int32_t ArrayElementTypeCode(const IRDataType& element);
// Whether the bound of a declared array is an integer constant of at least -1 that fits an Int32;
// reports why not.
bool ValidateArrayUbound(SemBase* bound);

// Whether the code of the values can run script code (a call, or a release that may run a
// destructor), which could clear the variable that an operand was read from.
bool MayRunScript(std::initializer_list<SemBase*> values);

// With NilObjectChecking on, the value (read through a reference) tested for nil; otherwise the
// expression unchanged.
SemBase* CheckForNil(SemBase* expression);

// One element of an array, or the subscript operator of an object. A structure element is a
// reference to the element in place, valid until the array next changes.
SemBase* GetArrayElement(SemBase* array, SemBase* subscripts);
// Appends the store of value into one element, or the subscript operator's call, to code.
void SetArrayElementValue(SemBase* array, SemBase* subscripts, SemBase* value, SemCode* code);
// UBound(array [, dimension]): the upper bound of a dimension counted from 1.
SemBase* CompileUBoundFunction(SemBase* arguments);
// Appends to code the call that stores into result the upper bound of the array's dimension, which
// is counted from 1. The array is a value that is not nil.
void EmitUpperBound(SemCode* code, SemBase* array, TacAddr* dimension, TacAddr* result);
// = and <> of two arrays compare their identity; other operators are refused.
SemBase* ArrayBinop(SemBase* left, int32_t op, SemBase* right);

// The built-in methods: Append, Insert, Remove, Pop, Sort, SortWith, IndexOf, Shuffle, UBound,
// compared without regard to letter case.
bool IsArrayMethodName(const KORVstring& name);
// The method called on the array; null with the refusal in pending when the name's usage or its
// arguments do not fit, so that the caller may try the extension methods.
SemBase* HandleArrayMethodCall(SemBase* array, SemBase* name, SemBase* arguments, ResultUsage usage,
                               ErrorCode* pending);
// True with the element type when the expression (read through a reference) is an array.
bool FindArrayElementType(SemBase* expression, IRDataType* element);

}  // namespace korvel
