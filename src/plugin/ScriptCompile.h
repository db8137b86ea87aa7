// Compiling a script object's source into translated code, and running it: the engine's way
// through the declaration pass, the compiler and the JIT.
#pragma once

#include "plugin/CompileSetup.h"
#include "plugin/jit/ScriptJit.h"

namespace korvel {

// What the engine's translated code is bound to: the entries of the map, the personality, the
// host's exception and frame services, and the host's yield while a worker thread runs.
JitBindings EngineJitBindings(const HostEntryMap& entries);

}  // namespace korvel
