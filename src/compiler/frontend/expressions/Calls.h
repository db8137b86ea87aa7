// Calls of one resolved method: the arguments matched to its parameters, converted or passed by
// address and pushed, then the call made the way the method's dispatch value says (by link name,
// through a virtual table or an interface's table, through the object's event table, through an
// address found at run time, or through a delegate's invoker).
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/core/types/IRDataType.h"

namespace korvel {

class MethodSymbol;
class SemBase;
class SemCode;
class TacAddr;

// A code value of the method's return type, whose result holds what the call returned. The base
// is the receiver of an instance or extension method, the object of an event, the delegate of
// an Invoke; the arguments are a list, one value or null.
SemCode* CompileCall(MethodSymbol* target, SemBase* base, SemBase* arguments);
// By link name even for a virtual method, as a class-qualified call asks.
SemCode* CompileStaticCall(MethodSymbol* target, SemBase* base, SemBase* arguments);

// The value to push for each parameter, in order, with every line the conversions need added to
// code before the first push. Reports too few (7) and too many (6) arguments, and goes on.
std::vector<SemBase*> PrepareAllArguments(MethodSymbol* target, SemBase* base, SemBase* arguments,
                                          SemCode* code);
void PushArguments(MethodSymbol* target, SemBase* base, SemBase* arguments, SemCode* code);
// A ByRef parameter takes the address of a variable of exactly its type (error 21 for anything
// but a variable, 2 for another type); a ByVal one the argument converted to its type.
SemBase* PushOneArgument(const IRDataType& parameterType, SemBase* argument, SemCode* code);
// A CFStringRef that an external function returns is the script's own only when the function's
// name says it made or retained the string; any other is locked here.
void ApplyCFStringCreateRule(const MethodSymbol* target, SemCode* code, TacAddr* result);

}  // namespace korvel
