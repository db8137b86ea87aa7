// Conversion of one value to one type, wherever a value of a given type is needed: assignments,
// arguments, operands, conditions, casts. The rules are tried in a fixed order and the first that
// applies decides; every line a conversion needs goes into the caller's code.
#pragma once

#include "compiler/core/symbols/MethodList.h"
#include "compiler/core/types/IRDataType.h"
#include "compiler/frontend/expressions/NumericConversions.h"

namespace korvel {

class MethodSymbol;
class SemBase;
class SemCode;

// The value converted to the new type; the value itself when nothing is needed, and after a
// reported error. The value's own code moves into code, which must exist.
SemBase* CompileRefAs(SemBase* value, const IRDataType& newType, SemCode* code,
                      Conversion conversion = kImplicit);

// The referenced element, read into a new temporary that holds its own reference.
SemBase* CompileDereference(SemBase* reference, SemCode* code);
// Between String and CString, PString, WString, CFStringRef or OSType, through the host.
SemBase* CompileDeclareStringConversion(SemBase* value, const IRDataType& newType, SemCode* code);
// The Nil literal as a nil literal of the new type.
SemBase* CompileNilConstantConversion(SemBase* nil, const IRDataType& newType);
// An interface reference as another interface that it aggregates, checked at run time.
SemBase* CompileInterfaceSideCast(SemBase* value, const IRDataType& newType, SemCode* code);
// The function pointer of a delegate; a nil delegate gives nil.
SemBase* CompileDelegateToPtr(SemBase* delegate, SemCode* code);
// An array of one class or interface as an array of an ancestor, through a wrapper.
SemBase* CompileArrayElementCast(SemBase* array, const IRDataType& newType, SemCode* code);
// The bytes of one structure as another structure.
SemBase* CompileStructureCast(SemBase* structure, const IRDataType& newType, SemCode* code);
// Through a method "Operator_Convert" of the source or the target class; null when there is none.
SemBase* CompileOperatorConversion(SemBase* value, const IRDataType& newType, SemCode* code);
// The usable conversion methods, source functions before target subs; no list when neither type
// has any. Conversions that would need each other are not followed round.
MethodList LookupConversionOperator(const IRDataType& newType, const IRDataType& sourceType);
// The call of the source's "Operator_Convert" function on the value, which must not be Nil.
SemBase* CompileFromConversionOperator(MethodSymbol* method, SemBase* value, SemCode* code);
// A new object of the target class, given the value by its "Operator_Convert" sub; an interface
// cannot be made so.
SemBase* CompileToConversionOperator(const IRDataType& newType, MethodSymbol* method,
                                     SemBase* value, SemCode* code);

// Whether the Nil literal converts to the type: Variant, objects, arrays, Ptr, WindowPtr and the
// external strings held by pointer. Not String nor OSType.
bool NilConvertsTo(const IRDataType& type);

// Whether an object of the source type is already one of the target type: an upcast, a class to
// an interface it implements, an interface to one it aggregates.
bool IsReferenceConvertible(const IRDataType& target, const IRDataType& source);

}  // namespace korvel
