// What a plug-in and the host agree on: the resolver through which the plug-in finds every host
// function, and the records in which it describes its classes. The host reads the records at
// registration and writes two things back: the class-data offset and each event's word.
//
// Handles, words and offsets are as wide as a pointer; counts and flags stay 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/RuntimeRecords.h"

namespace korvel {

// Answers the address of the named host function, or null when the host has none of that name.
using HostResolver = void* (*)(const char* name);

// The one function that a plug-in exports, under the name kPluginMainName.
using PluginMainFunction = void (*)(HostResolver resolver);
inline constexpr const char* kPluginMainName = "KORVPluginMain";

// A plug-in that compiles may also export, under the name kPluginListCodeName, the function through
// which a developer's tool asks every later compilation to hand the writer what it makes, stage by
// stage: the stage's name and its text, which is borrowed for the call. A null writer stops it.
using CodeListingWriter = void (*)(const char* stage, const char* text, size_t size);
using PluginListCodeFunction = void (*)(CodeListingWriter writer);
inline constexpr const char* kPluginListCodeName = "KORVPluginListCode";

inline constexpr int32_t kPluginInterfaceVersion = 12;

// Handles of the host's own things. A host string is the shared string record itself.
struct HostClass;
using HostObject = ObjectHeader*;
using HostString = StringRecord*;

// The values of the flag words. Their meaning is the host's; plug-ins pass them as they stand.
inline constexpr int32_t kPluginClassFlag = 4;
inline constexpr int32_t kPluginMemberFlag = 4;
inline constexpr int32_t kPluginReadOnlyFlag = 6;

// In a property's getter word: the host reads the field at the property's parameter offset in the
// instance data, a whole pointer for String and Object and an Int32 for anything else.
inline CodeAddress StandardGetter() { return reinterpret_cast<CodeAddress>(~uintptr_t{0}); }

struct PluginProperty {
  uintptr_t mReserved0;
  const char* mName;
  const char* mType;
  int32_t mFlags;
  CodeAddress mGetter;  // (object) -> value, or StandardGetter().
  CodeAddress mSetter;  // (object, parameter, value), or null for a read-only property.
  intptr_t mParameter;  // The offset in the instance data for the standard getter.
  uintptr_t mReserved[5];
};

struct PluginMethod {
  CodeAddress mFunction;  // (object, arguments...)
  uintptr_t mReserved0;
  const char* mDeclaration;
  int32_t mFlags;
  uintptr_t mReserved[2];
};

struct PluginEvent {
  const char* mDeclaration;
  uintptr_t mEventWord;  // Written by the host; the plug-in hands it back to find the handler.
  uintptr_t mReserved[2];
};

struct PluginConstant {
  const char* mDeclaration;  // Such as "kStateReady = 0".
  uintptr_t mReserved0;
  int32_t mFlags;
  uintptr_t mReserved[2];
};

struct PluginEnumeration {
  const char* mName;
  const char* mBaseType;
  uintptr_t mReserved0;
  const char* const* mEntries;  // Such as "Ready = 0".
  int32_t mEntryCount;
  uintptr_t mReserved[2];
};

struct PluginClassRecord {
  int32_t mVersion;
  const char* mName;
  const char* mSuperclass;  // Null, or the name of a class registered before.
  int32_t mInstanceDataSize;
  intptr_t mClassDataOffset;  // Written by the host: where the instance data lies in an object.
  CodeAddress mConstructor;   // (object), with the instance data zeroed.
  CodeAddress mDestructor;    // (object)
  PluginProperty* mProperties;
  int32_t mPropertyCount;
  PluginMethod* mMethods;
  int32_t mMethodCount;
  PluginEvent* mEvents;
  int32_t mEventCount;
  uintptr_t mReserved1[5];
  PluginConstant* mConstants;
  int32_t mConstantCount;
  int32_t mFlags;
  uintptr_t mReserved2[6];
  PluginEnumeration* mEnumerations;
  int32_t mEnumerationCount;
};

// A 32-bit process keeps the interface's own sizes.
static_assert(sizeof(void*) != 4 || sizeof(PluginProperty) == 48);
static_assert(sizeof(void*) != 4 || sizeof(PluginMethod) == 24);
static_assert(sizeof(void*) != 4 || sizeof(PluginEvent) == 16);
static_assert(sizeof(void*) != 4 || sizeof(PluginConstant) == 20);
static_assert(sizeof(void*) != 4 || sizeof(PluginEnumeration) == 28);
static_assert(sizeof(void*) != 4 || sizeof(PluginClassRecord) == 116);
static_assert(sizeof(void*) != 4 || offsetof(PluginClassRecord, mClassDataOffset) == 16);
static_assert(sizeof(void*) != 4 || offsetof(PluginClassRecord, mFlags) == 80);
static_assert(sizeof(void*) != 4 || offsetof(PluginClassRecord, mEnumerations) == 108);

// The instance data of an object of a registered class.
inline void* ClassData(HostObject object, const PluginClassRecord& record) {
  return reinterpret_cast<char*>(object) + record.mClassDataOffset;
}

}  // namespace korvel
