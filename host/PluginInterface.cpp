// The host's answers to a plug-in, and the resolver that finds them by name.
#include <string>
#include <unordered_map>

#include "host/HostRuntime.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

namespace korvel {
namespace runtime {

// A run-time routine of compiled code; the rest of this file answers the plug-in.
HostObject StringToVariant(HostString text) { return NewStringVariant(text); }

namespace {

HostString Build(const char* bytes, int32_t length, TextEncoding encoding) {
  if (!bytes || length <= 0) return nullptr;
  return KORVstring(std::string_view(bytes, static_cast<size_t>(length)), encoding).Detach();
}

// What a plug-in calls by name; HostResolve hands out their addresses.
void RegisterPluginVersion(int32_t version) { PluginVersion() = version; }

void PluginRegisterClass(PluginClassRecord* record) {
  if (!KV_CHECK(record && record->mVersion == kPluginInterfaceVersion)) return;
  RegisterPluginClass(*record);
}

HostClass* pluginObjectType(const char* name) { return name ? FindClass(name) : nullptr; }

bool KORVinRuntime() { return Settings().mBuiltApplication; }

CodeAddress KORVLoadGlobalMethod(HostObject, const char* declaration) {
  return declaration ? GlobalMethod(declaration) : nullptr;
}

CodeAddress KORVLoadObjectMethod(HostObject object, const char* declaration) {
  const HostMethodInfo* method = declaration ? FindMethod(ClassOf(object), declaration) : nullptr;
  return method ? method->mFunction : nullptr;
}

CodeAddress GetEventInstance(HostObject object, uintptr_t eventWord) {
  if (!object || !eventWord) return nullptr;
  return EventHandlerOf(object, *reinterpret_cast<const HostEvent*>(eventWord));
}

HostObject CreateInstance(HostClass* type) { return NewObject(type); }

HostObject PluginNewInstance(const char* className) {
  return className ? NewObject(FindClass(className)) : nullptr;
}

void KORVLockObject(HostObject object) { LockObject(object); }
void KORVUnlockObject(HostObject object) { UnlockObject(object); }

HostString KORVBuildString(const char* bytes, int32_t length) {
  return Build(bytes, length, kEncodingUTF8);
}

HostString KORVBuildStringWithEncoding(const char* bytes, int32_t length, TextEncoding encoding) {
  return Build(bytes, length, encoding);
}

TextEncoding KORVGetStringEncoding(HostString text) {
  return text ? text->mEncoding : kEncodingUTF8;
}

// A shared record stands for every text of its character, so it keeps its label.
void KORVSetStringEncoding(HostString text, TextEncoding encoding) {
  if (text && !IsSharedRecord(text)) text->mEncoding = encoding;
}

HostString KORVConvertString(HostString text, TextEncoding encoding) {
  if (!text) return nullptr;
  const KORVstring original(text);
  if (encoding == kEncodingUTF8) return ConvertToUTF8(original).Detach();
  if (encoding == kEncodingUTF16) return ConvertToUTF16(original).Detach();
  return original.RetainedRecord();
}

void KORVUnlockString(HostString text) { RemoveReference(text); }

const char* StringGetCString(HostString text) { return text ? text->Bytes() : ""; }

void KORVYieldToKV() {
  if (Settings().mYield) Settings().mYield();
}

CodeAddress GetKVScriptResolver(const char* name) { return ScriptResolve(name); }

}  // namespace
}  // namespace runtime

void* HostResolve(const char* name) {
  static const auto* functions = [] {
    EnsureBuiltinClasses();
    return new std::unordered_map<std::string, void*>{
#define HOST_FUNCTION(name, result, parameters, arguments) \
  {#name, reinterpret_cast<void*>(static_cast<result(*) parameters>(&runtime::name))},
#include "abi/PluginFunctions.def"
    };
  }();
  if (!name) return nullptr;
  auto found = functions->find(name);
  return found == functions->end() ? nullptr : found->second;
}

}  // namespace korvel
