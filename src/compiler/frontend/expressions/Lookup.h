// Names and members in expressions and statements, and Self, Me and Super.
#pragma once

#include <cstdint>

#include "compiler/core/diagnostics/Diagnostics.h"

namespace korvel {

class ClassSymbol;
class ConstantSymbol;
class IRDataType;
class MethodSymbol;
class PropertySymbol;
class SemBase;
struct SourceRange;

// Whether the name or call must yield a value.
enum ResultUsage : int32_t {
  kRequireFunctionResult = 0,   // an expression
  kProhibitFunctionResult = 1,  // a statement, or the target of an assignment
  kOptionalFunctionResult = 2,  // after Call, and in declarations and type qualifiers
};

// A name that stands alone; the value is the one assigned, or null. A miss reports the pending
// error, or the refusal met on the way, and answers a placeholder; with no error pending and no
// refusal met, outside a Call statement, it reports nothing and answers null.
SemBase* CompileLookup(SemBase* name, SemBase* arguments, SemBase* value, ResultUsage usage,
                       ErrorCode pendingError, bool afterCall);
// A member of the object's value.
SemBase* CompileScopeLookup(SemBase* object, SemBase* name, SemBase* arguments, SemBase* value,
                            ResultUsage usage);
// The extension methods that take the base as their receiver; when none applies, the pending
// error over the base and the name, and a placeholder.
SemBase* ExtensionLookup(SemBase* base, SemBase* name, SemBase* arguments, SemBase* value,
                         ResultUsage usage, ErrorCode pending);
// Whether the code being compiled may call the method, found among the members of the class, or
// of a module or an interface when the class is null: of a module, a private method only from
// code that reaches its private members, code inside the module.
bool MayCallMethod(const MethodSymbol* method, const ClassSymbol* cls, bool reachesPrivate);
// What a failed lookup answers once its error is reported: an Int32 value where a value is
// required, else nothing, on the current line, so that the statement raises no further error.
SemBase* LookupPlaceholder(ResultUsage usage);
// The arguments of an assignment-form call end with the value assigned; the caller's list stays
// as it was.
SemBase* CallArguments(SemBase* arguments, SemBase* value);
// Inside a method, whether it has a receiver; outside one, false only within a shared property of
// a class.
bool IsInstanceContext();

// The accessors of what a name found: each answers the access, or null with its refusal in
// failure, which must be given. The arguments are subscripts; a value makes an assignment.
SemBase* AccessLocalVariable(SemBase* variable, SemBase* arguments, SemBase* value,
                             ResultUsage usage, ErrorCode* failure);
SemBase* AccessConstant(SemBase* identifier, ConstantSymbol* constant, SemBase* arguments,
                        SemBase* value, ResultUsage usage, ErrorCode* failure);
// A property of the class being compiled.
SemBase* AccessSelfProperty(PropertySymbol* property, const SourceRange& range, SemBase* arguments,
                            SemBase* value, ResultUsage usage, ErrorCode* failure);
// A property of a module, or a shared property of a class.
SemBase* AccessModuleProperty(PropertySymbol* property, const SourceRange& range,
                              SemBase* arguments, SemBase* value, ResultUsage usage,
                              ErrorCode* failure);

// Whether a subscript list may follow a value of the type: an array, or an object whose class
// has a subscript operator that takes these arguments (and the value, for an assignment).
bool AcceptsSubscripts(const IRDataType& type, SemBase* arguments, SemBase* value);

// The receiver of the code being compiled, or null where it has none.
SemBase* FindSelf();
// The same, where the text names it: none is an error, and its value a placeholder.
SemBase* CompileSelf();
SemBase* CompileMe();
SemBase* CompileSuper(SemBase* keyword);

}  // namespace korvel
