// The host that ships with the plug-in answers every name the plug-in can ask it for: the plug-in
// functions, the script services, the run-time routines that compiled code calls and the library
// functions that scripts call. A name it lacked would fail the compile of any script using it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/CompileSetup.h"
#include "plugin/HostCalls.h"
#include "tests/plugin/PluginFixture.h"
#include "text/StringMap.h"

namespace korvel {
namespace {

using HostNamesTest = PluginFixture;

TEST_F(HostNamesTest, TheHostResolvesEveryNameThePluginAsksFor) {
  std::vector<std::string> missing;
  const auto check = [&](const char* kind, const char* name, const void* address) {
    if (!address) missing.push_back(std::string(kind) + " " + name);
  };
#define HOST_FUNCTION(name, result, parameters, arguments) \
  check("plug-in function", #name, CallResolver(#name));
#include "abi/PluginFunctions.def"
#define HOST_FUNCTION(name, result, parameters, arguments) \
  check("script service", #name, host::KVScriptCallResolver(#name));
#include "abi/ScriptServices.def"
#define LIBRARY_FUNCTION(entry, declaration) \
  check("library function", #entry, host::KVScriptCallResolver(#entry));
#include "plugin/RuntimeLibrary.def"

  // Every run-time routine that a compile binds, the intrinsics among them.
  const std::unique_ptr<HostEntryMap> entries = MakeHostEntryMap();
  size_t bound = 0;
  CodeAddress address = nullptr;
  for (StringMapIterator<CodeAddress> walk(*entries); walk.NextValue(address); ++bound) {
    check("run-time routine", walk.Key().CString(), address);
  }
  EXPECT_GT(bound, 150U);
  EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
  EXPECT_TRUE(handler.messages.empty()) << handler.messages.front();
}

}  // namespace
}  // namespace korvel
