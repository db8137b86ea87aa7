// Expressions that make or inspect objects and functions: New, CType, GetTypeInfo, AddressOf
// and array literals.
#pragma once

#include <cstdint>

#include "compiler/core/types/IRDataType.h"

namespace korvel {

class SemBase;

SemBase* CompileNew(SemBase* type, SemBase* arguments, bool callConstructor);
SemBase* CompileCType(SemBase* value, SemBase* type);
SemBase* CompileGetType(SemBase* type);
// A weak address does not keep its object alive.
SemBase* CompileAddressOf(SemBase* name, bool weak);
SemBase* CompileAddressOf(SemBase* object, SemBase* name, bool weak);
// Without an element type, the arguments decide it.
SemBase* BuildArrayFromArguments(SemBase* arguments, const IRDataType& elementType = IRDataType());

}  // namespace korvel
