// Modules.
#pragma once

#include <cstdint>

namespace korvel {

class PropertySymbol;
class SemBase;
class SemCode;

// Answers the value that the end of the module takes back.
SemBase* CompileModule(SemBase* name);
SemBase* CompileEndModule(SemBase* moduleValue, SemBase* members);

// The calls of a computed property's accessors where no object is involved: module properties,
// and shared class properties, whose accessors take neither object nor selector. The getter's
// code yields a temporary of the property's type; the setter's converts the value first.
SemCode* CallModulePropertyGetter(PropertySymbol* property);
SemCode* CallModulePropertySetter(PropertySymbol* property, SemBase* value);

}  // namespace korvel
