// The script resolver's table of library entries, made from the list of their names and
// prototypes, so that an entry with another prototype does not build.
#include <string>
#include <unordered_map>

#include "host/HostRuntime.h"
#include "host/library/LibraryEntries.h"

namespace korvel {

CodeAddress LibraryEntry(std::string_view name) {
  static const auto* entries = new std::unordered_map<std::string_view, CodeAddress>{
#define LIBRARY_ENTRY(name, result, parameters) \
  {#name, reinterpret_cast<CodeAddress>(static_cast<result(*) parameters>(&library::name))},
#include "abi/LibraryEntries.def"
  };
  auto found = entries->find(name);
  return found == entries->end() ? nullptr : found->second;
}

}  // namespace korvel
