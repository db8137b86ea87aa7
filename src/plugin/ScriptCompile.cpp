#include "plugin/ScriptCompile.h"

#include <string>

#include "plugin/FrameworkEntries.h"
#include "plugin/HostCalls.h"

namespace korvel {

JitBindings EngineJitBindings(const HostEntryMap& entries) {
  JitBindings bindings;
  std::unique_ptr<HostEntryMap::Iterator> entry = entries.NewIterator();
  const void* address = nullptr;
  while (entry->NextValue(address)) {
    bindings.mEntries.emplace_back(std::string(entry->Key().View()), address);
  }
  bindings.mPersonality = reinterpret_cast<const void*>(&KVPersonalityRoutine);
  bindings.mTakeException = reinterpret_cast<const void*>(&host::TakeCurrentException);
  bindings.mRegisterFrames = &host::RegisterFDE;
  bindings.mDeregisterFrames = &host::UnregisterFDE;
  bindings.mYield = &host::KORVYieldToKV;
  return bindings;
}

}  // namespace korvel
