// The host's run-time routines that compiled scripts call, declared from their table, and the
// lookup through which the script resolver finds them by link name.
#pragma once

#include <cstdint>
#include <string_view>

#include "abi/PluginRecords.h"
#include "platform/CFString.h"

namespace korvel {

namespace runtime {

#define RUNTIME_ROUTINE(name, result, parameters) result name parameters;
#include "host/runtime/RuntimeRoutines.def"

// The plug-ins' form of the class test, by the host's class rather than by a record.
bool RuntimeObjectIsa(HostObject object, HostClass* type);

}  // namespace runtime

// Throws a new exception of one of the host's exception classes, as the routines do.
[[noreturn]] void RaiseHostException(const char* className);

// The routine of that link name; null when the host has none.
CodeAddress RuntimeRoutine(std::string_view name);

}  // namespace korvel
