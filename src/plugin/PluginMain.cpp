// The plug-in's exports: its entry, and the listing of what its compilations make.
#include "abi/PluginRecords.h"
#include "plugin/HostCalls.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptCompile.h"
#include "support/Failure.h"

extern "C" [[gnu::visibility("default")]] void KORVPluginMain(korvel::HostResolver resolver) {
  using namespace korvel;
  KV_CHECK(!gResolver && "Plugin loaded twice?");
  SetPluginResolver(resolver);
  host::RegisterPluginVersion(kPluginInterfaceVersion);
  RegisterScriptClasses();
}

extern "C" [[gnu::visibility("default")]] void KORVPluginListCode(
    korvel::CodeListingWriter writer) {
  korvel::SetCodeListing(writer);
}
