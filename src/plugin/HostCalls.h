// How the plug-in reaches the host: every host function is found by name through the resolver that
// the host gave the entry, on first use, and kept. A function that the host lacks makes its wrapper
// answer 0, null or false without calling anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "abi/PluginRecords.h"

namespace korvel {

// The host's resolver, null until the host has called the entry. Both resolvers are read by the
// translator's worker thread too.
extern std::atomic<HostResolver> gResolver;
HostResolver PluginResolver();
void SetPluginResolver(HostResolver resolver);

// The resolver's answer for the name, unchanged.
void* CallResolver(const char* name);

namespace host {

#define HOST_FUNCTION(name, result, parameters, arguments) result name parameters;
#include "abi/PluginFunctions.def"
#define HOST_FUNCTION(name, result, parameters, arguments) result name parameters;
#include "abi/ScriptServices.def"

// The handler attached to one of the object's events, or null.
CodeAddress EventHandler(HostObject object, const PluginEvent& event);
// Null for a null class, without asking the host.
HostObject NewInstanceOf(HostClass* type);
// The bytes of a host string, an empty text for null.
const char* BytesOf(HostString text);
// The length in bytes; 0 for null, or when the host cannot tell.
int32_t HostStringLength(HostString text);
// Null for a null string. The length is stored only when the host can tell it.
const char* StringGetCStringWithLength(HostString text, int32_t* length);
inline std::string_view ViewOf(HostString text) {
  int32_t length = 0;
  const char* bytes = StringGetCStringWithLength(text, &length);
  return bytes ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view();
}

// The host's second resolver, asked for on first use. Null, after a failure report, when the
// host has none.
void* KVScriptCallResolver(const char* name);

// Holds one reference on a host object.
class ObjectLock {
 public:
  explicit ObjectLock(HostObject object) : mObject(object) {
    if (mObject) KORVLockObject(mObject);
  }
  ObjectLock(const ObjectLock&) = delete;
  ObjectLock& operator=(const ObjectLock&) = delete;
  ~ObjectLock() {
    if (mObject) KORVUnlockObject(mObject);
  }

 private:
  HostObject mObject;
};

// Owns one reference on a host object or string that a host function handed over.
template <typename Handle, void (*Release)(Handle)>
class Owned {
 public:
  explicit Owned(Handle handle = nullptr) : mHandle(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (mHandle) Release(mHandle);
  }
  Handle get() const { return mHandle; }

 private:
  Handle mHandle;
};

using OwnedObject = Owned<HostObject, KORVUnlockObject>;
using OwnedString = Owned<HostString, KORVUnlockString>;

}  // namespace host
}  // namespace korvel
