// Method headers, parameters and the ends of method bodies, and the prototypes of interfaces,
// events and delegates.
#pragma once

#include <cstdint>

namespace korvel {

class IRDataType;
class SemBase;
class SemCode;
class TacBlock;

// Opens the method's scope before its parameters are read and binds Self for the current class;
// answers the scope's index, which the header and the end of the method take back.
SemBase* OpenMethodScope(SemBase* name, SemBase* shared);
// Declares "self" in the method scope, of the current class's type, unless the method is shared
// or no class is open.
void BindSelfToCurrentClass(SemBase* shared);
SemBase* CompileFunction(SemBase* name, SemBase* declareAttribute, SemBase* parameters,
                         SemBase* returnType, SemBase* handles, SemBase* implements);
// The fourth value is not used.
SemBase* CompileEndFunction(SemBase* name, SemBase* scope, SemBase* parameters, SemBase* unused,
                            SemBase* body);
// The fetches of the parameters, last first, the zeroing of the scope's variables, the locks
// of reference-counted parameters and the stack check, as their pragmas ask. The list may be null.
// A counted parameter that the body (when given) writes is locked whatever the pragmas say.
SemCode* CompileFunctionProlog(SemBase* scope, SemBase* parameters, SemBase* body = nullptr);
// Whether the code is a whole function: its first line enters one.
bool IsMethodBody(const TacBlock* code);
// Whether a method returning the derived type may stand in for one returning the base type.
bool CompareMethodReturnTypes(const IRDataType& base, const IRDataType& derived);
// The modifiers are identifiers in capitals, in the order written.
SemBase* CompileParameter(SemBase* options, SemBase* name, SemBase* type, SemBase* defaultValue);
SemBase* CompileMeParam();
SemBase* CompileMethodImplementsInterface(SemBase* qualifier, SemBase* name);
// A prototype's parameters are read in a scope of their own, which CloseScope ends.
void OpenPrototypeScope(SemBase* name);
SemBase* ValidateDelegateDeclaration(SemBase* name);

}  // namespace korvel
