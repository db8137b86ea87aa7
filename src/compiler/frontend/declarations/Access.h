// Whether the code being compiled may use a member of a class: a method, property, constant or
// nested type, by its Public, Protected or Private scope. The target is the class through which
// the member is reached. These only answer; the caller reports a refusal with its own error.
#pragma once

#include <cstdint>

namespace korvel {

class ClassSymbol;
class ConstantSymbol;
class MethodSymbol;
class PropertySymbol;
class TypeSymbol;

bool CurrentlyHasPermissionToAccessFunction(const ClassSymbol* target, const MethodSymbol* method);
bool CurrentlyHasPermissionToAccessProperty(const ClassSymbol* target,
                                            const PropertySymbol* property);
bool CurrentlyHasPermissionToAccessConstant(const ClassSymbol* target,
                                            const ConstantSymbol* constant);
bool CurrentlyHasPermissionToAccessTypeDeclaration(const ClassSymbol* target,
                                                   const TypeSymbol* type);

// The class, from the target upward, where the member was first declared: for a method, the
// highest ancestor whose own methods hold one in the same vtable slot; for the others, the
// highest whose lookup of the name still finds one.
const ClassSymbol* ClassFunctionFirstDeclaredIn(const ClassSymbol* target,
                                                const MethodSymbol* method);
const ClassSymbol* ClassPropertyFirstDeclaredIn(const ClassSymbol* target,
                                                const PropertySymbol* property);
const ClassSymbol* ClassConstantFirstDeclaredIn(const ClassSymbol* target,
                                                const ConstantSymbol* constant);
const ClassSymbol* ClassTypeDeclarationFirstDeclaredIn(const ClassSymbol* target,
                                                       const TypeSymbol* type);

}  // namespace korvel
