// What prepares the compilation of a script, whichever back end translates it: the target that
// scripts see, the framework unit that declares Print and Input, the host's exception classes, and
// the map of the host entries that compiled code calls by name.
#pragma once

#include <memory>

#include "compiler/core/symbols/TargetConstants.h"
#include "compiler/core/types/IRDataType.h"
#include "plugin/HostCallbacks.h"

namespace korvel {

class MethodSymbol;
class ScriptEngine;
class UnitSymbol;

// What scripts are told of the machine they run on: Linux, x86, little-endian.
TargetFlags ScriptTargetFlags();

// The plug-in's own entries for the framework, the run-time hooks and the yield function, then
// every other run-time routine's link name with the host's address for it, null when the host
// lacks it. The plug-in's entries take precedence over the host's routines of the same name.
std::unique_ptr<HostEntryMap> MakeHostEntryMap();

// The unit "KvScriptFramework" with Print and Input, whose hidden first parameter is the engine.
std::unique_ptr<UnitSymbol> MakeScriptFramework(const ScriptEngine* engine);

// The unit "KvScriptExceptions": RuntimeException, with its Message and ErrorNumber laid out as the
// host's objects hold them, and the subclasses that the host raises. Each is bound to the host's
// class of its name, so that a script catches by class what the host raises.
std::unique_ptr<UnitSymbol> MakeExceptionClasses();

// An external method of that link name, name and result type, with a parameter "Parameter1",
// "Parameter2" ... for each given type that is a type; kNoType for none.
std::unique_ptr<MethodSymbol> MakeFrameworkMethod(const KORVstring& linkName,
                                                  const KORVstring& name, const IRDataType& result,
                                                  const IRDataType& first, const IRDataType& second,
                                                  const IRDataType& third);

}  // namespace korvel
