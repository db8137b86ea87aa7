#include "host/HostObjects.h"

#include "platform/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include "support/Failure.h"

namespace korvel {
namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(LowerASCII(c));
  return folded;
}

struct ClassRegistry {
  std::vector<std::unique_ptr<HostClass>> mClasses;  // Never freed: objects point at them.
  std::unordered_map<std::string, HostClass*> mByName;
};

ClassRegistry& Registry() {
  static ClassRegistry* registry = new ClassRegistry;
  return *registry;
}

// As a pointer or an Int64 needs, so that the exception fields follow the header at once.
constexpr size_t kDataAlignment = 8;

size_t Aligned(size_t size) {
  return (size + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
}

// Declarations compare ignoring case and blanks, as the host's users write them loosely.
bool SameDeclaration(std::string_view a, std::string_view b) {
  auto next = [](std::string_view& text) {
    while (!text.empty() &&
           (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
      text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    const int c = LowerASCII(text.front());
    text.remove_prefix(1);
    return c;
  };
  for (;;) {
    const int x = next(a);
    if (x != next(b)) return false;
    if (x == 0) return true;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  return CompareIgnoringASCIICase(a, b) == 0;
}

// From the root class down to the type.
std::vector<const HostClass*> Lineage(const HostClass* type) {
  std::vector<const HostClass*> chain;
  for (; type; type = type->mSuperclass) chain.push_back(type);
  std::ranges::reverse(chain);
  return chain;
}

// Each object's weak reference, while both live.
std::unordered_map<HostObject, WeakReferenceObject*>& WeakReferences() {
  static auto* references = new std::unordered_map<HostObject, WeakReferenceObject*>;
  return *references;
}

// Nothing reaches a dying object weakly, not even its own destructor.
void ForgetWeakReference(HostObject object) {
  auto& references = WeakReferences();
  if (references.empty()) return;
  auto found = references.find(object);
  if (found == references.end()) return;
  found->second->mTarget = nullptr;
  references.erase(found);
}

bool HasOwnEventTable(HostObject object, const HostClass* type) {
  return object->mEvents != type->mEventTable.data();
}

// The delegates attached to the events go with the object's own table; releasing them may end
// other objects.
void ReleaseEventTable(HostObject object, const HostClass* type) {
  if (!HasOwnEventTable(object, type)) return;
  std::unique_ptr<EventEntry[]> own(std::exchange(object->mEvents, nullptr));
  for (size_t index = 0; index < type->mEventTable.size(); ++index) {
    UnlockObject(reinterpret_cast<HostObject>(std::exchange(own[index].mAddedHandler, nullptr)));
  }
}

void Destroy(HostObject object) {
  const HostClass* type = ClassOf(object);
  ForgetWeakReference(object);
  for (const HostClass* level = type; level; level = level->mSuperclass) {
    if (level->mDestructor) reinterpret_cast<void (*)(HostObject)>(level->mDestructor)(object);
    if (level->mNative.mDestroy) level->mNative.mDestroy(object);
  }
  // A destructor may have asked for a weak reference to its dying object.
  ForgetWeakReference(object);
  ReleaseEventTable(object, type);
  std::free(object);
}

}  // namespace

std::string_view DeclaredName(std::string_view declaration) {
  auto skipWord = [&](std::string_view word) {
    if (declaration.size() > word.size() && SameName(declaration.substr(0, word.size()), word) &&
        declaration[word.size()] == ' ') {
      declaration.remove_prefix(word.size() + 1);
    }
  };
  skipWord("Function");
  skipWord("Sub");
  const size_t end = declaration.find_first_of("( ");
  return declaration.substr(0, end);
}

HostClass* FindClass(std::string_view name) {
  auto found = Registry().mByName.find(Folded(name));
  return found == Registry().mByName.end() ? nullptr : found->second;
}

int32_t& PluginVersion() {
  static int32_t version = 0;
  return version;
}

HostClass* DefineClass(std::string_view name, HostClass* superclass, size_t instanceDataSize) {
  auto type = std::make_unique<HostClass>();
  type->mName = name;
  type->mSuperclass = superclass;
  type->mDataOffset =
      static_cast<intptr_t>(Aligned(superclass ? superclass->mInstanceSize : sizeof(ObjectHeader)));
  type->mInstanceSize = static_cast<size_t>(type->mDataOffset) + instanceDataSize;
  type->mEventCount = superclass ? superclass->mEventCount : 0;
  type->mEventTable.resize(static_cast<size_t>(type->mEventCount));
  type->mVtable = {VtableSlot{type.get()}, VtableSlot{nullptr}};
  HostClass* result = type.get();
  Registry().mClasses.push_back(std::move(type));
  Registry().mByName[Folded(name)] = result;
  return result;
}

HostClass* RegisterPluginClass(PluginClassRecord& record) {
  HostClass* superclass = nullptr;
  if (record.mSuperclass) {
    superclass = FindClass(record.mSuperclass);
    KV_CHECK(superclass, "a plug-in class names a superclass that does not exist");
  }
  HostClass* type = DefineClass(record.mName ? record.mName : "", superclass,
                                static_cast<size_t>(std::max(record.mInstanceDataSize, 0)));
  record.mClassDataOffset = type->mDataOffset;
  type->mRecord = &record;
  type->mConstructor = record.mConstructor;
  type->mDestructor = record.mDestructor;
  for (int32_t index = 0; index < record.mMethodCount; ++index) {
    const PluginMethod& method = record.mMethods[index];
    type->mMethods.push_back(
        {std::string(DeclaredName(method.mDeclaration)), method.mDeclaration, method.mFunction});
  }
  for (int32_t index = 0; index < record.mPropertyCount; ++index) {
    const PluginProperty& property = record.mProperties[index];
    std::string declaration = std::string(property.mName) + " As " + property.mType;
    type->mProperties.push_back({property.mName, property.mType, std::move(declaration),
                                 property.mGetter, property.mSetter, property.mParameter});
  }
  for (int32_t index = 0; index < record.mEventCount; ++index) {
    PluginEvent& event = record.mEvents[index];
    type->mEvents.push_back(
        std::make_unique<HostEvent>(HostEvent{type, std::string(DeclaredName(event.mDeclaration)),
                                              event.mDeclaration, type->mEventCount++}));
    event.mEventWord = reinterpret_cast<uintptr_t>(type->mEvents.back().get());
  }
  type->mEventTable.resize(static_cast<size_t>(type->mEventCount));
  for (int32_t index = 0; index < record.mConstantCount; ++index) {
    type->mConstants.emplace_back(record.mConstants[index].mDeclaration);
  }
  for (int32_t index = 0; index < record.mEnumerationCount; ++index) {
    const PluginEnumeration& enumeration = record.mEnumerations[index];
    type->mEnumerations.emplace_back(
        enumeration.mName,
        std::vector<std::string>(enumeration.mEntries,
                                 enumeration.mEntries + std::max(enumeration.mEntryCount, 0)));
  }
  return type;
}

HostClass* ClassOf(HostObject object) {
  return object ? static_cast<HostClass*>(object->mVtable[-1].mFunction) : nullptr;
}

bool IsA(HostObject object, const HostClass* type) {
  for (const HostClass* level = ClassOf(object); level && type; level = level->mSuperclass) {
    if (level == type) return true;
  }
  return false;
}

HostObject NewObject(HostClass* type) {
  if (!type) return nullptr;
  void* memory = std::calloc(1, type->mInstanceSize);
  if (!memory) throw std::bad_alloc();
  auto* object = static_cast<HostObject>(memory);
  object->mVtable = &type->mVtable[1];
  object->mEvents = type->mEventTable.data();
  object->mReferenceCount = 1;
  for (const HostClass* level : Lineage(type)) {
    if (level->mNative.mConstruct) level->mNative.mConstruct(object);
    if (level->mConstructor) reinterpret_cast<void (*)(HostObject)>(level->mConstructor)(object);
  }
  return object;
}

void LockObject(HostObject object) {
  if (object) ++object->mReferenceCount;
}

void UnlockObject(HostObject object) {
  if (!object || !KV_CHECK(object->mReferenceCount > 0)) return;
  if (--object->mReferenceCount == 0) Destroy(object);
}

const HostMethodInfo* FindMethod(const HostClass* type, std::string_view nameOrDeclaration) {
  const bool byDeclaration = nameOrDeclaration.find('(') != std::string_view::npos;
  for (; type; type = type->mSuperclass) {
    for (const HostMethodInfo& method : type->mMethods) {
      if (byDeclaration ? SameDeclaration(method.mDeclaration, nameOrDeclaration)
                        : SameName(method.mName, nameOrDeclaration)) {
        return &method;
      }
    }
  }
  return nullptr;
}

const HostPropertyInfo* FindProperty(const HostClass* type, std::string_view name) {
  for (; type; type = type->mSuperclass) {
    for (const HostPropertyInfo& property : type->mProperties) {
      if (SameName(property.mName, name)) return &property;
    }
  }
  return nullptr;
}

const HostEvent* FindEvent(const HostClass* type, std::string_view name) {
  for (; type; type = type->mSuperclass) {
    for (const auto& event : type->mEvents) {
      if (SameName(event->mName, name)) return event.get();
    }
  }
  return nullptr;
}

CodeAddress EventHandlerOf(HostObject object, const HostEvent& event) {
  return IsA(object, event.mOwner) ? object->mEvents[event.mIndex].mHandler : nullptr;
}

namespace {

EventEntry* OwnEventTable(HostObject object) {
  const HostClass* type = ClassOf(object);
  if (!HasOwnEventTable(object, type)) {
    auto* own = new EventEntry[type->mEventTable.size()];
    std::ranges::copy(type->mEventTable, own);
    for (size_t index = 0; index < type->mEventTable.size(); ++index) {
      own[index].mAddedHandler = nullptr;
    }
    object->mEvents = own;
  }
  return object->mEvents;
}

bool HasEvent(HostObject object, int32_t index) {
  const HostClass* type = ClassOf(object);
  return type and index >= 0 and static_cast<size_t>(index) < type->mEventTable.size();
}

}  // namespace

void AttachHandler(HostObject object, const HostEvent& event, CodeAddress handler) {
  if (!KV_CHECK(IsA(object, event.mOwner), "the object has no such event")) return;
  OwnEventTable(object)[event.mIndex].mHandler = handler;
}

void AttachDelegate(HostObject object, int32_t index, CodeAddress stub, HostObject delegate) {
  if (!KV_CHECK(object, "object") or
      !KV_CHECK(HasEvent(object, index), "the object has no such event")) {
    return;
  }
  EventEntry& entry = OwnEventTable(object)[index];
  LockObject(delegate);
  HostObject old = reinterpret_cast<HostObject>(
      std::exchange(entry.mAddedHandler, reinterpret_cast<DelegateObject*>(delegate)));
  entry.mHandler =
      delegate ? stub : ClassOf(object)->mEventTable[static_cast<size_t>(index)].mHandler;
  UnlockObject(old);
}

void DetachDelegate(HostObject object, int32_t index, HostObject delegate,
                    bool (*equal)(HostObject, HostObject)) {
  if (!KV_CHECK(object, "object") or
      !KV_CHECK(HasEvent(object, index), "the object has no such event")) {
    return;
  }
  const HostClass* type = ClassOf(object);
  if (!HasOwnEventTable(object, type)) return;
  EventEntry& entry = object->mEvents[index];
  auto* attached = reinterpret_cast<HostObject>(entry.mAddedHandler);
  if (!attached or !equal(attached, delegate)) return;
  entry.mAddedHandler = nullptr;
  entry.mHandler = type->mEventTable[static_cast<size_t>(index)].mHandler;
  UnlockObject(attached);
}

HostClass* WeakReferenceClass() {
  static HostClass* type = [] {
    HostClass* made =
        DefineClass("WeakRef", nullptr, sizeof(WeakReferenceObject) - sizeof(ObjectHeader));
    made->mNative.mDestroy = [](HostObject reference) {
      auto* weak = reinterpret_cast<WeakReferenceObject*>(reference);
      if (weak->mTarget) WeakReferences().erase(std::exchange(weak->mTarget, nullptr));
    };
    return made;
  }();
  return type;
}

HostObject WeakReferenceTo(HostObject object) {
  if (object) {
    auto found = WeakReferences().find(object);
    if (found != WeakReferences().end()) {
      auto* existing = reinterpret_cast<HostObject>(found->second);
      LockObject(existing);
      return existing;
    }
  }
  HostObject reference = NewObject(WeakReferenceClass());
  reinterpret_cast<WeakReferenceObject*>(reference)->mTarget = object;
  if (object) WeakReferences()[object] = reinterpret_cast<WeakReferenceObject*>(reference);
  return reference;
}

}  // namespace korvel
