// What using an object involves before the use: the Nil test that the NilObjectChecking pragma
// asks for; and the calls of a computed property's accessors, on an object or without one.
#pragma once

#include <cstdint>

namespace korvel {

class ClassSymbol;
class MethodSymbol;
class PropertySymbol;
class SemBase;
class SemCode;
class TacAddr;
struct SourceRange;

// The object itself when the pragma is off or the value is no object (a reference is judged by
// what it refers to); otherwise code with the object as its value that first raises
// NilObjectException when the object is Nil.
SemBase* CheckForNilObject(SemBase* object);

// The operands that name an accessor in a call: its link name, and its library when it is
// external. Both are nilTacAddr without an accessor.
struct AccessorTarget {
  TacAddr* target;
  TacAddr* library;
};
AccessorTarget AccessorCallTarget(const MethodSymbol* accessor);

// The accessors of a computed instance property, called with the object and the property's
// selector (its storage offset); the object comes first, so a caller whose value may clear the
// object's variable holds the object beforehand. The getter's code yields a temporary of the
// property's type; the setter's converts the value first. A missing or ambiguous accessor is
// reported at the object, and the call is built all the same.
SemCode* CallPropertyGetter(SemBase* object, PropertySymbol* property);
SemCode* CallPropertySetter(SemBase* object, PropertySymbol* property, SemBase* value);

// Appends to the code the making of an object of the class into the code's result, which must be
// of the class's type, and, when asked, the call of the constructor chosen for the arguments; a
// class without constructors takes no arguments. The arguments are evaluated before the object is
// made. An instance method of a class that declares "__New" methods gets its objects from one of
// them.
void CreateNewClassInstance(ClassSymbol* cls, SemBase* arguments, SemCode* code,
                            bool callConstructor);

}  // namespace korvel
