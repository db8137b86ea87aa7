// Declare statements: functions of external libraries, called by name, looked up when first called
// (Soft) or sent as Objective-C messages (Selector); and the memory that a Ptr value reaches, read
// and written through members named by types.
#pragma once

#include <cstdint>

#include "compiler/core/diagnostics/SourceRange.h"

namespace korvel {

class IRDataType;
class KORVstring;
class SemBase;
enum class ErrorCode : int32_t;
enum ResultUsage : int32_t;

// Soft before Declare: the declaration that follows is linked weakly.
void BeginSoftDeclare();
// The parameters are read in a scope of their own, which CloseScope ends.
void OpenExternalMethodScope(SemBase* name);
// The library, the Alias or Selector clause (a list of its word and its text) and the parameters
// may be null; the return type is null for a Sub. A Declare inside a method body is declared
// here; the others the declaration pass has made already.
SemBase* CompileExternDeclaration(SemBase* name, SemBase* library, SemBase* attribute,
                                  SemBase* parameters, SemBase* returnType);
// The library must be a String constant; anything else is replaced by the empty one.
SemBase* CompileExternLib(SemBase* library);
SemBase* CompileDeclareAttribute(SemBase* name, SemBase* text);
void CompileInline68k(const SourceRange& range);

// The error that a type is in external code, or 0: strings, objects, Variants and arrays have
// no representation there. A reference is judged by what it refers to.
ErrorCode DeclareTypeLegality(const IRDataType& written);

// Whether a member of a Ptr names a type that is read from memory: an external string, or a type
// that is no counted reference.
bool IsPtrMethodName(const KORVstring& name);
// Ptr.Type(offset) reads a value of the type at the address plus the offset; as the target of an
// assignment it writes one. A structure is not copied: the answer refers to the memory.
SemBase* HandlePtrMethodCall(SemBase* pointer, SemBase* member, SemBase* arguments, SemBase* value,
                             ResultUsage usage);

}  // namespace korvel
