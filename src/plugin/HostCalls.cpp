/*
 * Reaches host functions by name and keeps their addresses in atomic caches, one for each wrapper.
 * The wrappers are generated from two lists: those of the first ask the plug-in's resolver, those
 * of the second ask a further resolver, which is itself obtained from the first under the name
 * "GetKVScriptResolver". SetPluginResolver must therefore come before any useful call; until then
 * lookups give null and wrappers answer neutral values. The string helpers below build on the same
 * caching.
 */
#include "plugin/HostCalls.h"

#include <atomic>
#include <type_traits>

#include "support/Failure.h"

namespace korvel {
namespace {

std::atomic<HostResolver> sKVScriptResolver{nullptr};

// A null answer is kept as well, so the name is asked for again next time.
// What a wrapper answers when the host lacks the function.
template <typename Result>
Result Neutral() {
  // For void there is no value to make, yet the wrappers can still return this call's result.
  if constexpr (!std::is_void_v<Result>) return Result{};
}

template <typename Function>
Function Resolve(std::atomic<void*>& cache, const char* name, void* (*lookup)(const char*)) {
  // Threads that meet an empty cache together may each do the lookup; no lock is needed as long as
  // the host gives the same address for a name.
  void* address = cache.load(std::memory_order_acquire);
  if (!address) {
    address = lookup(name);
    cache.store(address, std::memory_order_release);
  }
  return reinterpret_cast<Function>(address);
}

}  // namespace

std::atomic<HostResolver> gResolver{nullptr};

HostResolver PluginResolver() { return gResolver.load(std::memory_order_acquire); }
void SetPluginResolver(HostResolver resolver) {
  gResolver.store(resolver, std::memory_order_release);
}

void* CallResolver(const char* name) {
  HostResolver resolver = PluginResolver();
  return resolver ? resolver(name) : nullptr;
}

namespace host {

#define HOST_FUNCTION(name, result, parameters, arguments)                      \
  result name parameters {                                                      \
    static std::atomic<void*> cache{nullptr};                                   \
    auto* function = Resolve<result(*) parameters>(cache, #name, CallResolver); \
    return function ? function arguments : Neutral<result>();                   \
  }
#include "abi/PluginFunctions.def"

// Differs from the wrappers above only in the resolver it asks.
#define HOST_FUNCTION(name, result, parameters, arguments)                              \
  result name parameters {                                                              \
    static std::atomic<void*> cache{nullptr};                                           \
    auto* function = Resolve<result(*) parameters>(cache, #name, KVScriptCallResolver); \
    return function ? function arguments : Neutral<result>();                           \
  }
#include "abi/ScriptServices.def"

void* KVScriptCallResolver(const char* name) {
  // While the host gives no second resolver, each call asks for it again and reports the failure
  // again.
  if (!sKVScriptResolver) {
    sKVScriptResolver.store(reinterpret_cast<HostResolver>(CallResolver("GetKVScriptResolver")),
                            std::memory_order_release);
    if (!KV_CHECK(sKVScriptResolver)) return nullptr;
  }
  return sKVScriptResolver.load(std::memory_order_acquire)(name);
}

CodeAddress EventHandler(HostObject object, const PluginEvent& event) {
  return GetEventInstance(object, event.mEventWord);
}

HostObject NewInstanceOf(HostClass* type) { return type ? CreateInstance(type) : nullptr; }

const char* BytesOf(HostString text) {
  // Both a null string and a null answer from the host become an empty text, so callers never get
  // null.
  if (!text) return "";
  const char* bytes = StringGetCString(text);
  return bytes ? bytes : "";
}

namespace {

using LengthMethod = int32_t (*)(HostString);
// The length method is found by its whole declaration through KORVLoadGlobalMethod, not by a bare
// name through a resolver.
constexpr const char* kLengthMethod = "LenB( s as string ) as integer";

}  // namespace

int32_t HostStringLength(HostString text) {
  if (!text) return 0;
  static std::atomic<void*> cache{nullptr};
  auto method = Resolve<LengthMethod>(cache, kLengthMethod, [](const char* declaration) {
    return reinterpret_cast<void*>(KORVLoadGlobalMethod(nullptr, declaration));
  });
  return method ? method(text) : 0;
}

const char* StringGetCStringWithLength(HostString text, int32_t* length) {
  if (!text) return nullptr;
  static std::atomic<void*> bytesCache{nullptr};
  static std::atomic<void*> lengthCache{nullptr};
  auto bytes = Resolve<const char* (*)(HostString)>(bytesCache, "StringGetCString", CallResolver);
  auto method = Resolve<LengthMethod>(lengthCache, kLengthMethod, [](const char* declaration) {
    return reinterpret_cast<void*>(KORVLoadGlobalMethod(nullptr, declaration));
  });
  // Without the length method the bytes are still returned and *length keeps the caller's value,
  // so a caller must set it first, as ViewOf does with 0.
  if (length && method) *length = method(text);
  return bytes ? bytes(text) : nullptr;
}

}  // namespace host
}  // namespace korvel
