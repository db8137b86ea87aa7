/*
 * Registers the run-time library's functions with a script's engine, pairing each declaration with
 * the address that the host's second resolver gives for its entry name.
 */
#include "plugin/HostCalls.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptEngine.h"
#include "support/Failure.h"

namespace korvel {
namespace {

struct LibraryFunction {
  const char* mEntry;
  const char* mDeclaration;
};

constexpr LibraryFunction kLibraryFunctions[] = {
#define LIBRARY_FUNCTION(entry, declaration) {#entry, declaration},
#include "plugin/RuntimeLibrary.def"
};

}  // namespace

void CommonScriptInstallRuntime(ScriptData* me) {
  KV_CHECK(kStateRunning != me->mState);
  for (const LibraryFunction& function : kLibraryFunctions) {
    // The address is looked up here, at registration, and passed on untested, even when null.
    me->mEngine->RegisterHostMethod(host::KVScriptCallResolver(function.mEntry), false,
                                    function.mDeclaration);
  }
}

}  // namespace korvel
