#include "host/HostObjects.h"

#include "platform/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <unordered_map>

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

void Destroy(HostObject object) {
  const HostClass* type = ClassOf(object);
  for (const HostClass* level = type; level; level = level->mSuperclass) {
    if (level->mDestructor) reinterpret_cast<void (*)(HostObject)>(level->mDestructor)(object);
    if (level->mNative.mDestroy) level->mNative.mDestroy(object);
  }
  if (object->mEvents != type->mEventTable.data()) delete[] object->mEvents;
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

void AttachHandler(HostObject object, const HostEvent& event, CodeAddress handler) {
  if (!KV_CHECK(IsA(object, event.mOwner), "the object has no such event")) return;
  const HostClass* type = ClassOf(object);
  if (object->mEvents == type->mEventTable.data()) {
    auto* own = new EventEntry[type->mEventTable.size()];
    std::ranges::copy(type->mEventTable, own);
    object->mEvents = own;
  }
  object->mEvents[event.mIndex].mHandler = handler;
}

}  // namespace korvel
