// The plug-in's one export.
#include "abi/PluginRecords.h"
#include "plugin/HostCalls.h"
#include "plugin/ScriptClasses.h"
#include "support/Failure.h"

extern "C" [[gnu::visibility("default")]] void KORVPluginMain(korvel::HostResolver resolver) {
  using namespace korvel;
  KV_CHECK(!gResolver && "Plugin loaded twice?");
  SetPluginResolver(resolver);
  host::RegisterPluginVersion(kPluginInterfaceVersion);
  RegisterScriptClasses();
}
