// Delegates: the types that stand for a method with the object it is bound to, their signature
// texts, which the run time compares, the invoker stubs through which every delegate call passes,
// and AddressOf, which makes a delegate of a method.
#pragma once

#include "compiler/core/types/IRDataType.h"
#include "text/KORVstring.h"

namespace korvel {

class DelegateSymbol;
class MethodSymbol;
class SemBase;
class SemCode;
struct SourceRange;

// "( Int32, ByRef String ) as Boolean": the printed types of the parameters after the implicit
// self, and of the result. A ByRef parameter is marked, so that a delegate taking an address is
// never taken for one taking a value.
KORVstring DelegateTypeSignature(const MethodSymbol* method);
// A new delegate type named "Delegate" and the method's signature text, kept by the compile
// context; the answer is its instance type. Two made for one signature are different types that
// DelegateSignaturesMatch accepts for each other.
IRDataType MakeImplicitDelegateType(const MethodSymbol* method);
// The string literal of the signature text of the type's Invoke method.
SemBase* LookupDelegateSignature(const DelegateSymbol* delegate);
// Whether a delegate of type from may stand for one of type to: equal results, as many
// parameters, and each parameter of from equal to or an object supertype of to's.
bool DelegateSignaturesMatch(const DelegateSymbol* to, const DelegateSymbol* from);
// Errors 49 to 51, at the range, for each parameter or result type that external code cannot take.
void TestDelegateForExternalTypes(const DelegateSymbol* delegate, const SourceRange& range);
// A Ptr temporary of code holding the invoker stub for the method's signature and binding, which
// is made on first use.
SemBase* GetDelegateInvoker(const MethodSymbol* method, bool instance, SemCode* code);

// A delegate of the method, bound to the target (null for none) and weak when asked.
SemBase* CompileDelegateCreation(MethodSymbol* method, SemBase* target, bool weak);
// New of a delegate type from a function pointer, into code's result.
void CreateNewDelegateInstance(DelegateSymbol* delegate, SemBase* arguments, SemCode* code);

}  // namespace korvel
