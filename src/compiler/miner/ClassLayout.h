// The numbers that code generation and the generated class records take from the resolved
// declarations: each class's instance data size, property offsets and indices, event numbers,
// virtual-method slots with overriding, full interface list, implemented-method records and
// inherited attributes; each interface's method slots; each structure's size.
#pragma once

namespace korvel {

class ClassSymbol;
class InterfaceSymbol;
class MemberSymbol;
class MethodSymbol;
class PropertySymbol;
class TypeSymbol;

// Gives back the superclasses held aside while they were resolved, then cuts each cycle of
// superclasses declared in the module or below it at the first of its classes that a walk in the
// order of declaration meets, which then has no superclass and is marked as descending from
// itself: after this every superclass chain ends.
void CutInheritanceCycles(MemberSymbol& module);
// Over every type declared in the module and, in turn, in its nested modules.
void ComputeTypeMetadata(MemberSymbol& module);
void ComputeTypeDeclarationMetadata(TypeSymbol& type);

// Appends to the class's interfaces every interface that they aggregate, each once.
void ExpandAggregates(ClassSymbol& type);
// Lays out a class that has a class for its parent, the parent first.
void ComputeInheritance(ClassSymbol& child, ClassSymbol* parent);
// Lays out a class without a class for its parent.
void ComputeBaseClass(ClassSymbol& type);
void ComputePropertyStorage(ClassSymbol& type, PropertySymbol& property);
void InheritMethods(ClassSymbol& child, ClassSymbol& parent);
void InheritAttributes(ClassSymbol& child, ClassSymbol& parent);
void ComputeInterfaceVtable(InterfaceSymbol& interface);
// The method of the class (its own or inherited) with the same signature as the method, or null.
MethodSymbol* LocateOverridingMethod(ClassSymbol& type, MethodSymbol& method);

}  // namespace korvel
