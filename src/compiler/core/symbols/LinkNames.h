// Link names: how the code generator, the linker step and the host know every method, accessor,
// generated function and class table. A method's link name encodes its owner, a few of its
// properties and its signature in compact type codes, which also form the signature texts that
// delegate types are matched by.
#pragma once

#include "compiler/core/types/IRDataType.h"
#include "text/KORVstring.h"

namespace korvel {

class MethodSymbol;

// "i4", "s", "o<C>", "A2i1", "&f8" ... as an ASCII string.
KORVstring TypeCode(const IRDataType& type);
// "<" + the declaration's link name + ">" for a type that stands for a declaration, else empty.
KORVstring EnumSuffix(const IRDataType& type);

// The stored link name of an external method, the alias when there is one, else the owner, ".",
// the flag characters ("=" setter, "*" ParamArray, "$" extension, "!" shared), the name and, when
// there are parameters or a result, "%" result "%" parameters, the implicit self included.
KORVstring MangledMethodName(const MethodSymbol* method, const KORVstring& owner);
// "%" result "%" parameters, the implicit self left out.
KORVstring MethodTypeSignature(const MethodSymbol* signature);

// The text with the type's code appended, after an empty result part when it has none yet.
KORVstring AppendParameterCode(const KORVstring& text, const IRDataType& type);
// The text with its result part set to the type's code (none for kNoType).
KORVstring SetResultCode(const KORVstring& text, const IRDataType& type);

// prefix + "." + name, or the name alone under an empty prefix.
KORVstring QualifiedName(const KORVstring& prefix, const KORVstring& name);
KORVstring ColonJoinedName(const KORVstring& a, const KORVstring& b);
// The link name of the owner's class-record lookup function.
KORVstring LookupFunctionName(const KORVstring& owner);

}  // namespace korvel
