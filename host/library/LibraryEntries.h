// The host's entries behind the scripts' library functions. They behave as someone who knows BASIC
// expects: positions count from 1, a search that fails gives 0, counts and positions out of range
// are brought into range, and no argument makes one fail.
#pragma once

#include <cstdint>

#include "abi/PluginRecords.h"

namespace korvel::library {

#define LIBRARY_ENTRY(name, result, parameters) result name parameters;
#include "abi/LibraryEntries.def"

}  // namespace korvel::library
