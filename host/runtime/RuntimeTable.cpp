// The script resolver's map from link names to the run-time routines.
#include <string>
#include <unordered_map>

#include "host/runtime/RuntimeRoutines.h"

namespace korvel {

CodeAddress RuntimeRoutine(std::string_view name) {
  static const auto* routines = new std::unordered_map<std::string_view, CodeAddress>{
#define RUNTIME_ROUTINE(name, result, parameters) \
  {#name, reinterpret_cast<CodeAddress>(static_cast<result(*) parameters>(&runtime::name))},
#include "host/runtime/RuntimeRoutines.def"
  };
  auto found = routines->find(name);
  return found == routines->end() ? nullptr : found->second;
}

}  // namespace korvel
