// The host's object model: classes registered from plug-in records or defined by the host and the
// application, reference-counted objects with the 24-byte header, and the handlers attached to
// their events. Everything here runs on the host's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "abi/PluginRecords.h"

namespace korvel {

struct HostEvent {
  HostClass* mOwner;
  std::string mName;
  std::string mDeclaration;
  int32_t mIndex;  // In the event table of an object of the owner or of any subclass.
};

struct HostMethodInfo {
  std::string mName;
  std::string mDeclaration;
  CodeAddress mFunction;
};

struct HostPropertyInfo {
  std::string mName;
  std::string mType;
  std::string mDeclaration;
  CodeAddress mGetter;  // StandardGetter() reads the field at mParameter in the instance data.
  CodeAddress mSetter;  // (object, parameter, value); null when read-only.
  intptr_t mParameter;
};

// What the host does for a class of its own when an object begins and ends, on the instance data.
struct NativeLifetime {
  void (*mConstruct)(HostObject object) = nullptr;
  void (*mDestroy)(HostObject object) = nullptr;
};

struct HostClass {
  std::string mName;  // A script's class takes its record's name when its first object is made.
  HostClass* mSuperclass = nullptr;
  intptr_t mDataOffset = 0;            // Where this class's own instance data begins in an object.
  size_t mInstanceSize = 0;            // Of a whole object, the header included.
  CodeAddress mConstructor = nullptr;  // (object), of a plug-in class
  CodeAddress mDestructor = nullptr;
  NativeLifetime mNative;
  std::vector<HostMethodInfo> mMethods;  // Its own, not the inherited ones.
  std::vector<HostPropertyInfo> mProperties;
  std::vector<std::unique_ptr<HostEvent>> mEvents;  // Their addresses are the event words.
  std::vector<std::string> mConstants;
  // Each with its entries, such as "Ready = 0".
  std::vector<std::pair<std::string, std::vector<std::string>>> mEnumerations;
  int32_t mEventCount = 0;               // With the inherited ones.
  std::vector<EventEntry> mEventTable;   // Shared by its objects until one gets a handler.
  std::vector<VtableSlot> mVtable;       // Slot 0 holds the class; objects point at slot 1.
  PluginClassRecord* mRecord = nullptr;  // Of a plug-in class.

  // The record that compiled code passes for the class, whose host word leads back here. A
  // script's class or interface has one from the start; a host class gets one on first use.
  ClassInfo* mClassInfo = nullptr;
  // Made by a script's record initializer: it lives while its run, an object or a subclass uses
  // it. Once its run has ended it is retired, and its objects reach none of the run's code again.
  bool mScript = false;
  bool mRetired = false;
  uint32_t mUses = 0;

  // What making its objects needs, settled when the first is made (a script's class is complete by
  // then) and unchanged afterwards: the class and its superclasses, base first, and the class of
  // its objects' memory blocks. The hooks of the levels are read afresh for each object.
  std::vector<const HostClass*> mLevels;
  uint32_t mBlockClass = 0;

  // The entry of the interface last found for the class: a call through an interface asks for the
  // same one again and again. An entry, once found, stays while the class lives; it names its
  // interface, so one pointer is the whole answer, and threads that share the class read it whole.
  mutable std::atomic<const InterfaceEntry*> mFoundInterface{nullptr};
};

// The classes that a script or an application names. Names are looked up ignoring case; a class
// registered again under the same name hides the earlier one, whose objects live on.
HostClass* FindClass(std::string_view name);
// The superclass, when named, must exist.
HostClass* DefineClass(std::string_view name, HostClass* superclass, size_t instanceDataSize);
HostClass* RegisterPluginClass(PluginClassRecord& record);
// Answers the version told by the last plug-in, 0 before any.
int32_t& PluginVersion();

// The word before an object's first slot leads to its class.
inline HostClass* ClassOf(HostObject object) {
  return object ? static_cast<HostClass*>(object->mVtable[-1].mFunction) : nullptr;
}
bool IsA(HostObject object, const HostClass* type);
inline void* InstanceData(HostObject object, const HostClass& type) {
  return reinterpret_cast<char*>(object) + type.mDataOffset;
}

// With one reference for the caller; null when the class is null. The instance initializers run
// base first.
HostObject NewObject(HostClass* type);
// The record of a host class, made on first use and kept for the process; a script's record for
// one of its classes.
ClassInfo* ClassRecordOf(HostClass* type);
inline HostClass* ClassOfRecord(const ClassInfo* record) {
  return record ? static_cast<HostClass*>(record->mHostData) : nullptr;
}
// A script's record of a class or an interface, with room for the interface entries and with its
// tables for the counts given, the superclass's entries copied into them. The run holds one use,
// which RetireScriptClass gives up.
ClassInfo* NewScriptClassRecord(ClassInfo* superclass, int32_t methodCount, int32_t interfaceCount,
                                int32_t eventCount, int32_t propertyCount, int32_t attributeCount);
void RetireScriptClass(ClassInfo* record);
// A table of slots for compiled code to fill; the word before the first slot is the host's.
VtableSlot* NewVtable(int32_t slotCount);
// The attribute table of a method or property entry, owned by the entry's record.
AttributeEntry* NewAttributeTable(MemberEntry& entry, int32_t count);
// The record's entries for the interface, or null when its class does not implement it. Every
// call through an interface asks, so the entry last found for the class answers inline.
const InterfaceEntry* SearchInterfaceEntry(const HostClass* type, const ClassInfo* iface);
inline const InterfaceEntry* FindInterfaceEntry(const HostClass* type, const ClassInfo* iface) {
  const InterfaceEntry* last =
      type ? type->mFoundInterface.load(std::memory_order_relaxed) : nullptr;
  if (last && last->mInterface == iface && iface) return last;
  return SearchInterfaceEntry(type, iface);
}
// An object dies when its last reference goes: destructors run derived first, then the instance
// finalizers, derived first. A destructor that raises loses its exception; one that stores the
// object away keeps it alive and whole, and its finalizers run when that reference goes. Long
// chains of objects that die together are destroyed one after the other, not nested.
void LockObject(HostObject object);
void UnlockObject(HostObject object);

// Looks in the object's class and then in its superclasses; null when nothing matches.
const HostMethodInfo* FindMethod(const HostClass* type, std::string_view nameOrDeclaration);
const HostPropertyInfo* FindProperty(const HostClass* type, std::string_view name);
const HostEvent* FindEvent(const HostClass* type, std::string_view name);

// The object's event table of its own, copied from its class's on first use.
EventEntry* OwnEventTable(HostObject object);
// The number of entries of the event table of the class's objects.
int32_t EventCountOf(const HostClass* type);

// Null when nothing is attached.
CodeAddress EventHandlerOf(HostObject object, const HostEvent& event);
void AttachHandler(HostObject object, const HostEvent& event, CodeAddress handler);

// The handler of event number index becomes the stub, which calls the delegate; the object's
// table keeps a reference to the delegate until another takes its place, DetachDelegate removes
// it, or the object dies. Before the first, the object gets a table of its own, so that its class
// and the other objects keep theirs. An index beyond the object's events is an internal failure.
void AttachDelegate(HostObject object, int32_t index, CodeAddress stub, HostObject delegate);
// Detaches the delegate attached to event number index when it equals the given one (the same
// function of the same object), and gives the event back the handler of the object's class.
void DetachDelegate(HostObject object, int32_t index, HostObject delegate,
                    bool (*equal)(HostObject, HostObject));

// The object's one weak reference, with a reference for the caller: an object whose field is the
// object until the object dies, and null from then on. Made on first use.
HostObject WeakReferenceTo(HostObject object);
// The class of every weak reference; also for a weak reference made to nothing, which holds null.
HostClass* WeakReferenceClass();

// The name of a declaration: what stands before its parameter list, after Function or Sub.
std::string_view DeclaredName(std::string_view declaration);

}  // namespace korvel
