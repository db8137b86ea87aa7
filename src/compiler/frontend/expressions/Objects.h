// Expressions that make or inspect objects and functions: New, CType, GetTypeInfo, AddressOf
// and array literals.
#pragma once

#include <cstdint>

#include "compiler/core/diagnostics/SourceRange.h"
#include "compiler/core/types/IRDataType.h"
#include "text/KORVstring.h"

namespace korvel {

class DeclarationSymbol;
class SemBase;
class SemCode;
enum ResultUsage : int32_t;

SemBase* CompileNew(SemBase* type, SemBase* arguments, bool callConstructor);
// CType(value, Type): an explicit conversion into a new result of the type. While either type is
// unresolved the value is answered unchanged, as its error is reported elsewhere.
SemBase* CompileCType(SemBase* value, SemBase* type);
// A type name applied to one argument: an object checked at run time to be of the class,
// interface or delegate, or the bits of an integer, Color or Ptr reused as another of these of
// the same size.
SemBase* CompileTypecast(const IRDataType& target, SemBase* argument, const SourceRange& range);
// Code yielding what a run-time type test or cast compares with: the record of a class or an
// interface, or a delegate type's signature. Null for any other declaration.
SemCode* TypeTestRecord(DeclarationSymbol* declaration);
// Code yielding the record of the class or interface that the type expression names.
SemBase* CompileClassReference(SemBase* type);
SemBase* CompileGetType(SemBase* type);
// A weak address does not keep its object alive.
SemBase* CompileAddressOf(SemBase* name, bool weak);
SemBase* CompileAddressOf(SemBase* base, SemBase* name, bool weak);
// The one member of Single and Double values: x.Equals(y [, maxUlps]), which tells whether the two
// lie within maxUlps representable values of each other (1 when omitted; 0 asks for exact
// equality). The name is compared without regard to letter case; the assigned value is ignored.
bool IsFloatingPointMethodName(const KORVstring& name);
SemBase* CompileFloatingPointMethodCall(SemBase* base, SemBase* name, SemBase* arguments,
                                        SemBase* value, ResultUsage usage);
// Without an element type, the arguments decide it.
SemBase* BuildArrayFromArguments(SemBase* arguments, const IRDataType& elementType = IRDataType());

}  // namespace korvel
