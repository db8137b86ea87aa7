// The numeric half of conversions, and the two questions asked before anything is converted: to
// which type the two operands of an operator are brought, and whether a value of one type may
// stand where another is wanted.
#pragma once

#include "compiler/core/types/IRDataType.h"

namespace korvel {

class ConstantValue;
class SemBase;
class SemCode;
struct SourceRange;

// An implicit conversion may warn that it loses digits or the sign; an explicit one (CType) never
// does and may also cross enumerations, Booleans and structures.
enum Conversion : bool { kImplicit = false, kExplicit = true };

// A constant is folded into a literal of the new type (Currency excepted); any other value is
// converted by one tac_Cvt into a new temporary. The code receives the lines.
SemBase* CompileNumericConversion(SemBase* value, const IRDataType& newType, SemCode* code,
                                  bool warn);
// Between an enumeration and a number, or two enumerations; never warns.
SemBase* CompileEnumConversion(SemBase* value, const IRDataType& newType, SemCode* code);
// The constant as a literal of the target type, converted from its value: integers wrap to the
// target's width, reals truncate toward zero. Null for a target that is not folded (Currency).
// When asked, warns over the range that precision or the sign changed.
SemBase* ConvertNumericConstant(const IRDataType& sourceType, const IRDataType& newType,
                                const ConstantValue& value, bool warn, const SourceRange& range);

// The type that both operands of a binary operator are brought to; kNoType when there is none.
// References count as what they refer to.
IRDataType CommonOperandType(const IRDataType& left, const IRDataType& right);

// Whether CompileRefAs would convert a value of the source type to the target, without emitting
// anything or reporting. needs (may be null) tells whether a conversion step is needed.
bool CanConvert(const IRDataType& target, const IRDataType& source, bool* needs,
                Conversion conversion);

bool IsVariantType(const IRDataType& type);
bool IsVariantOrNil(const IRDataType& type);

// Kinds of declared types that the conversions tell apart.
bool IsEnumType(const IRDataType& type);
bool IsClassType(const IRDataType& type);
bool IsInterfaceType(const IRDataType& type);

}  // namespace korvel
