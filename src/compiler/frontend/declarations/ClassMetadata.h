// The hidden functions that build the run-time records of classes and interfaces: each record
// is made on first use by generated code, which calls the host's allocation routines and then
// stores every field that the host reads.
#pragma once

#include <cstdint>

namespace korvel {

class ClassSymbol;
class InterfaceSymbol;
class IRDataType;
class KORVstring;
class MethodSymbol;
class SemBase;
class SemCode;

// The class's record initializer. The record value is the class's record variable; an empty name
// means the class has no such function.
SemCode* CreateClassInitializer(ClassSymbol* cls, SemBase* record, const KORVstring& initializer,
                                const KORVstring& destructor, const KORVstring& finalizer);
SemCode* CreateInterfaceInitializer(InterfaceSymbol* iface, SemBase* record);
// The function that fills the current class's entry for the interface, whose address it takes.
// A quiet one passes over interface methods that the class lacks; otherwise each is reported.
SemCode* CreateInterfaceImplementationInitializer(InterfaceSymbol* iface, bool quiet);
// The method of the class, or of an ancestor, that implements the interface method: one that an
// Implements clause names for it, else an instance method of its name and parameters; a subclass's
// wins over its ancestors'. A result type that no declaration has checked is checked here.
MethodSymbol* FindInterfaceMethodMatch(const IRDataType& interfaceType, const MethodSymbol* method,
                                       const ClassSymbol* cls);
// The number of entries of the class's method table, those of its ancestors included.
int32_t CountIntrospectableMethods(const ClassSymbol* cls);

}  // namespace korvel
