/*
 * Defines host classes, builds the records of script classes, and carries reference-counted
 * objects from allocation to the freeing of their block. A class is registered or recorded first;
 * its first NewObject settles its levels and block size, which later objects reuse. LockObject and
 * UnlockObject move an object's count, and the last release leads through Destroy to FreeObject.
 * Script classes are counted as well, by their run, their objects and their subclasses. Class
 * registry, weak reference map and queue of waiting destructions are process-wide state without
 * locks, so calls belong on one thread.
 */
#include "host/HostObjects.h"

#include "platform/ASCIICase.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/ScriptHost.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"
#include "support/SeededHash.h"
#include "support/SmallBlocks.h"
#include "text/KORVstring.h"

namespace korvel {
namespace {

struct ClassRegistry {
  std::vector<std::unique_ptr<HostClass>> mClasses;  // Never freed: objects point at them.
  // Keys are lowered names, so a lookup must lower its name first. Defining a name again replaces
  // the pointer here, while the earlier class stays in mClasses.
  std::unordered_map<std::string, HostClass*, SeededHasher> mByName;
};

ClassRegistry& Registry() {
  // Allocated once and not deleted, so the destruction of statics at exit cannot take the classes
  // from objects that still point at them.
  static auto* registry = new ClassRegistry;
  return *registry;
}

// As a pointer or an Int64 needs, so that the exception fields follow the header at once.
constexpr size_t kDataAlignment = 8;

// Rounds up to a multiple of 8: 24 stays 24, while 25 gives (25 + 7) / 8 * 8 = 32.
size_t Aligned(size_t size) {
  return (size + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
}

// Declarations compare ignoring case and blanks, as the host's users write them loosely.
bool SameDeclaration(std::string_view a, std::string_view b) {
  // Gives the next character that counts, lowered, or 0 at the end of the text. Blanks vanish
  // wherever they stand, so "Area(w As Double)" equals "area( wAsDouble )".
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

// Each object's weak reference, while both live.
std::unordered_map<HostObject, WeakReferenceObject*>& WeakReferences() {
  static auto* references = new std::unordered_map<HostObject, WeakReferenceObject*>;
  return *references;
}

// The flags of an object's host word.
constexpr uint32_t kDying = 1;             // its destructors or finalizers are running
// Stays set when a destructor stores the object away, so that the second Destroy skips the
// destructors and goes straight to the finalizers.
constexpr uint32_t kDestructed = 2;        // its destructors have run
constexpr uint32_t kWeaklyReferenced = 4;  // it has an entry in WeakReferences()
// The high byte holds the class of the object's memory block.
constexpr uint32_t kBlockClassShift = 24;

// Cuts the link from the target's side: the weak reference object lives on with a null target, and
// the map lets go of an address that a later object may get again.
[[gnu::noinline]] void ForgetWeakReferenceEntry(HostObject object) {
  object->mHostFlags &= ~kWeaklyReferenced;
  auto& references = WeakReferences();
  auto found = references.find(object);
  if (found == references.end()) return;
  found->second->mTarget = nullptr;
  references.erase(found);
}

// Nothing reaches a dying object weakly, not even its own destructor.
void ForgetWeakReference(HostObject object) {
  // The flag spares objects without a weak reference the map lookup.
  if (object->mHostFlags & kWeaklyReferenced) ForgetWeakReferenceEntry(object);
}

// Destructions nested deeper than this wait for the outermost one, so that releasing a long chain
// of objects does not take a stack frame per object.
constexpr int32_t kNestedDestructionLimit = 64;
// The number of destruction loops now running in UnlockObject, one inside the other. At 1 the
// running loop is the outermost, the one that empties the queue.
int32_t gDestructionDepth = 0;

// Objects whose count has reached zero but whose Destroy has not begun.
std::vector<HostObject>& PendingDestructions() {
  static auto* pending = new std::vector<HostObject>;
  return *pending;
}

// Null for a host class even after ClassRecordOf has given it a record. Callers rely on this to
// tell the two kinds apart, so testing mClassInfo alone would not do.
const ClassInfo* ScriptRecord(const HostClass* level) {
  return level->mScript ? level->mClassInfo : nullptr;
}

// Within one level the native hook comes first, then the plug-in constructor, then the script's
// initializer. An exception is not caught here; NewObject handles it.
void ConstructLevel(const HostClass* level, HostObject object) {
  if (level->mNative.mConstruct) level->mNative.mConstruct(object);
  if (level->mConstructor) reinterpret_cast<void (*)(HostObject)>(level->mConstructor)(object);
  if (const ClassInfo* own = ScriptRecord(level); own && own->mInitializer) {
    reinterpret_cast<void (*)(HostObject)>(own->mInitializer)(object);
  }
}

// The instance initializers of each level of the class, base first.
void Construct(const HostClass& type, HostObject object) {
  for (const HostClass* level : type.mLevels) ConstructLevel(level, object);
}

// The table that new objects of the class start with. Its address doubles as a mark: an object
// whose mEvents differs from it owns a table of its own, which FreeObject must delete. The host
// table must therefore not be resized once objects exist.
EventEntry* SharedEvents(const HostClass* type) {
  if (const ClassInfo* record = ScriptRecord(type)) return record->mEvents;
  return const_cast<EventEntry*>(type->mEventTable.data());
}

// An exception has nowhere to go from a dying object, and no caller to stop.
[[gnu::noinline]] void RunObjectHook(CodeAddress hook, HostObject object) {
  try {
    reinterpret_cast<void (*)(HostObject)>(hook)(object);
  } catch (const ScriptException&) {  // NOLINT(bugprone-empty-catch): dropped, as said above
  }
}

void CallObjectHook(CodeAddress hook, HostObject object) {
  if (hook) RunObjectHook(hook, object);
}

// What a retired class's finalizer did, without its code: the release of its own stored
// properties that hold references.
void ReleaseStoredProperties(const ClassInfo* record, HostObject object) {
  // Entries below the superclass's count are the inherited ones, which Destroy deals with at the
  // superclass's own level. With 3 properties there and 5 here, only indexes 3 and 4 are handled;
  // releasing the others too would drop their references twice.
  const int32_t first = record->mSuperclass ? record->mSuperclass->mPropertyCount : 0;
  for (int32_t index = std::max(first, 0); index < record->mPropertyCount; ++index) {
    const PropertyEntry& property = record->mProperties[index];
    const int32_t flags = property.mMember.mFlags;
    // A shared property has no field in the object, and without a type code there is no telling
    // whether the field holds a reference.
    if (!(flags & kPropertyIsStored) || (flags & kMemberShared) || !property.mTypeCode ||
        property.mTypeCode->mLength == 0) {
      continue;
    }
    void** field = reinterpret_cast<void**>(reinterpret_cast<char*>(object) + property.mDataOffset);
    // The first byte of the type code picks the kind of release. Each field is nulled before its
    // reference goes, so code that runs during the release finds null there, not a pointer to
    // something dying.
    switch (property.mTypeCode->Bytes()[0]) {
      case 's': RemoveReference(static_cast<StringRecord*>(std::exchange(*field, nullptr))); break;
      case 'o':
      case 'v':
      case 'A': UnlockObject(static_cast<HostObject>(std::exchange(*field, nullptr))); break;
      default: break;
    }
  }
}

void ReleaseClassUse(HostClass* type);

// The order matters: the event table is measured and compared through the class, so the class's
// use is given up last, as that may free the class itself.
void FreeObject(HostObject object, HostClass* type) {
  if (object->mEvents != SharedEvents(type)) {
    const int32_t count = EventCountOf(type);
    // Each delegate attached to the object holds a reference taken by AttachDelegate, which ends
    // here.
    for (int32_t index = 0; index < count; ++index) {
      UnlockObject(reinterpret_cast<HostObject>(
          std::exchange(object->mEvents[index].mAddedHandler, nullptr)));
    }
    delete[] object->mEvents;
  }
  // The shift drops the low flag bits and leaves the block class that NewObject stored; it is read
  // from the header before the block goes.
  FreeSmallBlock(object, object->mHostFlags >> kBlockClassShift);
  if (type->mScript) ReleaseClassUse(type);
}

// Runs in two phases: destructors, at most once in an object's life, and then finalizers with the
// native hooks, after which the memory goes. Between the two the object may turn out to be still
// wanted, and then the second phase waits for another call. UnlockObject calls this with the count
// at zero.
void Destroy(HostObject object) {
  HostClass* type = ClassOf(object);
  // The destruction's own reference: the object may be lent out while it runs.
  object->mReferenceCount = 1;
  // While this is set, UnlockObject does not start a second destruction when hooks lock and unlock
  // the object.
  object->mHostFlags |= kDying;
  if (!(object->mHostFlags & kDestructed)) {
    object->mHostFlags |= kDestructed;
    ForgetWeakReference(object);
    for (const HostClass* level = type; level; level = level->mSuperclass) {
      CallObjectHook(level->mDestructor, object);
      if (const ClassInfo* record = ScriptRecord(level))
        CallObjectHook(record->mDestructor, object);
    }
    // Stored away by a destructor: it lives on whole, and is finalized when that reference goes.
    if (object->mReferenceCount > 1) {
      // Example: a destructor stores the object, so the count goes from 1 to 2; taking back the
      // destruction's own reference leaves 1, the storer's. With kDying cleared, the release of
      // that one calls Destroy again.
      --object->mReferenceCount;
      object->mHostFlags &= ~kDying;
      return;
    }
  }
  // One made while it lived on after its destructor.
  ForgetWeakReference(object);
  // The levels stay valid during the walk, because the object's use of its script class, and that
  // class's use of its superclass, are given up only in FreeObject.
  for (const HostClass* level = type; level; level = level->mSuperclass) {
    if (const ClassInfo* record = ScriptRecord(level)) {
      // Decided level by level, since a retired class may stand on one whose code can still run.
      // Retiring cleared mFinalizer, so the property table has to tell what to release.
      if (level->mRetired) {
        ReleaseStoredProperties(record, object);
      } else {
        CallObjectHook(record->mFinalizer, object);
      }
    }
    if (level->mNative.mDestroy) level->mNative.mDestroy(object);
  }
  // A destructor may have asked for a weak reference to its dying object.
  ForgetWeakReference(object);
  FreeObject(object, type);
}

// Leaves the entry empty rather than dangling, so it can be filled again, as NewAttributeTable
// does.
void ReleaseAttributes(MemberEntry& member) {
  for (int32_t index = 0; index < member.mAttributeCount; ++index) {
    RemoveReference(member.mAttributes[index].mName);
    RemoveReference(member.mAttributes[index].mValue);
  }
  delete[] std::exchange(member.mAttributes, nullptr);
  member.mAttributeCount = 0;
}

void ReleaseMember(MemberEntry& member) {
  RemoveReference(std::exchange(member.mName, nullptr));
  ReleaseAttributes(member);
}

// Entries start zeroed. No table is allocated for a count of zero or less, and null is fine for
// the later delete[].
template <typename Entry>
Entry* NewTable(int32_t count) {
  return count > 0 ? new Entry[static_cast<size_t>(count)]() : nullptr;
}

// An inherited entry, with references of its own.
void CopyMember(MemberEntry& to, const MemberEntry& from) {
  // The plain copy brings over the source's pointers without counting them. The name then gets its
  // own reference, and the attribute table is replaced by a new one, since each record deletes its
  // own tables.
  to = from;
  AddReference(to.mName);
  to.mAttributes = nullptr;
  // A null source table counts as empty whatever its count says, so the loop below never reads
  // through null.
  to.mAttributeCount = from.mAttributes ? std::max(from.mAttributeCount, 0) : 0;
  to.mAttributes = NewTable<AttributeEntry>(to.mAttributeCount);
  for (int32_t index = 0; index < to.mAttributeCount; ++index) {
    to.mAttributes[index] = from.mAttributes[index];
    AddReference(to.mAttributes[index].mName);
    AddReference(to.mAttributes[index].mValue);
  }
}

void FreeVtable(VtableSlot* slots) {
  // NewVtable hands out the address of its second element, so the allocation starts one slot
  // earlier.
  if (slots) delete[](slots - 1);
}

[[noreturn]] void RaiseEndedRun() { RaiseHostException("RuntimeException"); }

// Runs when the last use is gone, and gives back what the record owns: counted names, signatures
// and type codes, the tables, and the vtables of class and interfaces.
void FreeScriptClass(HostClass* type) {
  ClassInfo* record = type->mClassInfo;
  RemoveReference(record->mName);
  for (int32_t index = 0; index < record->mMethodCount; ++index) {
    ReleaseMember(record->mMethods[index].mMember);
    RemoveReference(record->mMethods[index].mSignature);
  }
  delete[] record->mMethods;
  for (int32_t index = 0; index < record->mEventCount; ++index) {
    ReleaseMember(record->mEvents[index].mMember);
  }
  delete[] record->mEvents;
  for (int32_t index = 0; index < record->mPropertyCount; ++index) {
    ReleaseMember(record->mProperties[index].mMember);
    RemoveReference(record->mProperties[index].mTypeCode);
  }
  delete[] record->mProperties;
  for (int32_t index = 0; index < record->mAttributeCount; ++index) {
    RemoveReference(record->mAttributes[index].mName);
    RemoveReference(record->mAttributes[index].mValue);
  }
  delete[] record->mAttributes;
  FreeVtable(record->mVtable);
  for (int32_t index = 0; index < record->mInterfaceCount; ++index) {
    FreeVtable(record->mInterfaces[index].mVtable);
  }
  // Read before the type is deleted, because the superclass may only be let go once nothing here
  // needs it.
  HostClass* superclass = type->mSuperclass;
  // The record came from calloc with room for its interfaces, so it goes back through free, not
  // delete.
  std::free(record);
  delete type;
  // Ends the use that NewScriptClassRecord took on the superclass, which may free that class in
  // turn.
  if (superclass && superclass->mScript) ReleaseClassUse(superclass);
}

// A class with its run still going, two live objects and one subclass has four uses; whichever
// ends last frees it.
void ReleaseClassUse(HostClass* type) {
  if (!KV_CHECK(type->mUses > 0)) return;
  --type->mUses;
  if (type->mUses == 0) FreeScriptClass(type);
}

// A script's class as its first object needs it: its name as the script wrote it, its size, and
// the word before its first slot, which leads from an object to its class.
void CompleteScriptClass(HostClass* type) {
  ClassInfo* record = type->mClassInfo;
  if (type->mName.empty() && record->mName) {
    std::string_view name(record->mName->Bytes(), record->mName->mLength);
    // A sandboxed script's names begin with its unit's.
    if (const size_t point = name.rfind('.'); point != std::string_view::npos) {
      name.remove_prefix(point + 1);
    }
    type->mName = name;
  }
  // Never smaller than a host superclass's objects, whose data its own code reads, even where a
  // script's class between them has made no object yet.
  size_t size =
      std::max(static_cast<size_t>(std::max(record->mInstanceSize, 0)), sizeof(ObjectHeader));
  // Only the nearest host class matters, because DefineClass places a class's data after the whole
  // of its superclass.
  for (const HostClass* level = type->mSuperclass; level; level = level->mSuperclass) {
    if (!level->mScript) {
      size = std::max(size, level->mInstanceSize);
      break;
    }
  }
  type->mInstanceSize = size;
  // A record without a vtable still needs the word before the first slot, and a table of zero
  // slots supplies just that.
  if (!record->mVtable) record->mVtable = NewVtable(0);
  // ClassOf reads this word, so it has to be set before the class's first object is used.
  record->mVtable[-1].mFunction = type;
}

// What its first object settles for every other. A chain of thousands of classes is listed
// without recursion.
[[gnu::noinline]] void SettleClass(HostClass* type) {
  if (type->mScript) CompleteScriptClass(type);
  for (const HostClass* level = type; level; level = level->mSuperclass) {
    type->mLevels.push_back(level);
  }
  // The walk goes from derived to base, while construction needs the reverse: for C on B on A the
  // list C, B, A becomes A, B, C.
  std::reverse(type->mLevels.begin(), type->mLevels.end());
  // Comes after CompleteScriptClass, which works out the instance size of a script's class.
  type->mBlockClass = BlockClassOf(type->mInstanceSize);
}

}  // namespace

// For "Function Area(w As Double) As Double" the word is skipped and the text cut at the
// parenthesis, giving "Area". The result is a view into the caller's text and lives no longer than
// that text.
std::string_view DeclaredName(std::string_view declaration) {
  auto skipWord = [&](std::string_view word) {
    // The word must be followed by a space, so a method called "Subtract" keeps its first three
    // letters. The size test comes first to keep that index within the text.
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
  auto found = Registry().mByName.find(LoweredASCII(name));
  return found == Registry().mByName.end() ? nullptr : found->second;
}

int32_t& PluginVersion() {
  static int32_t version = 0;
  return version;
}

// Lays the class's own data behind the superclass's objects: with a superclass size of 28 and 4
// bytes of data, the offset is 32 and the instance size 36. The registry owns the class; the
// pointer returned stays good for the process.
HostClass* DefineClass(std::string_view name, HostClass* superclass, size_t instanceDataSize) {
  auto type = std::make_unique<HostClass>();
  type->mName = name;
  type->mSuperclass = superclass;
  type->mDataOffset =
      static_cast<intptr_t>(Aligned(superclass ? superclass->mInstanceSize : sizeof(ObjectHeader)));
  type->mInstanceSize = static_cast<size_t>(type->mDataOffset) + instanceDataSize;
  // Starting at the superclass's count gives new events the indexes after the inherited ones, so
  // an inherited event has the same index in each subclass.
  type->mEventCount = superclass ? superclass->mEventCount : 0;
  type->mEventTable.resize(static_cast<size_t>(type->mEventCount));
  // Objects point at the second element, so that index -1 from there finds the class.
  type->mVtable = {VtableSlot{type.get()}, VtableSlot{nullptr}};
  HostClass* result = type.get();
  Registry().mClasses.push_back(std::move(type));
  Registry().mByName[LoweredASCII(name)] = result;
  return result;
}

// The record is kept by pointer and also written to: it receives the data offset and the event
// words, so it must outlive the class.
HostClass* RegisterPluginClass(PluginClassRecord& record) {
  HostClass* superclass = nullptr;
  if (record.mSuperclass) {
    superclass = FindClass(record.mSuperclass);
    KV_CHECK(superclass, "a plug-in class names a superclass that does not exist");
  }
  HostClass* type = DefineClass(record.mName ? record.mName : "", superclass,
                                static_cast<size_t>(std::max(record.mInstanceDataSize, 0)));
  // The plug-in's code finds its instance data through this offset, which is known only once the
  // superclass's size is.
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
    // With 2 inherited events, the first own event gets index 2 and the next one 3, and the table
    // then has 4 entries.
    type->mEvents.push_back(
        std::make_unique<HostEvent>(HostEvent{type, std::string(DeclaredName(event.mDeclaration)),
                                              event.mDeclaration, type->mEventCount++}));
    // The word is the event's address. Each event is allocated on its own, so the address holds
    // while the vector grows.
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

// A class counts as its own kind. A null object or a null type gives false.
bool IsA(HostObject object, const HostClass* type) {
  for (const HostClass* level = ClassOf(object); level && type; level = level->mSuperclass) {
    if (level == type) return true;
  }
  return false;
}

HostObject NewObject(HostClass* type) {
  if (!type) return nullptr;
  if (type->mLevels.empty()) SettleClass(type);
  ClassInfo* record = type->mScript ? type->mClassInfo : nullptr;
  // Zeroed memory lets the initializers, and the release of an object only partly constructed,
  // find null in fields not yet set.
  void* memory = AllocateZeroedBlock(type->mBlockClass, type->mInstanceSize);
  if (!memory) throw std::bad_alloc();
  auto* object = static_cast<HostObject>(memory);
  // Block class 5, say, is stored as 0x05000000, with the lifetime flags in the low bits all
  // clear.
  object->mHostFlags = type->mBlockClass << kBlockClassShift;
  object->mVtable = record ? record->mVtable : &type->mVtable[1];
  object->mEvents = SharedEvents(type);
  object->mReferenceCount = 1;
  // Counted before construction, because FreeObject gives this use back even when an initializer
  // raises.
  if (record) ++type->mUses;
  try {
    Construct(*type, object);
  } catch (...) {
    // Drops the only reference, unless an initializer stored the object elsewhere. The destruction
    // covers all levels, including those whose initializers were not reached.
    UnlockObject(object);
    throw;
  }
  return object;
}

// A script's class already has its record and returns at once. For a host class the superclass
// records are made first, by recursion, so the new one can point at them.
ClassInfo* ClassRecordOf(HostClass* type) {
  if (!type || type->mClassInfo) return type ? type->mClassInfo : nullptr;
  auto* record = static_cast<ClassInfo*>(std::calloc(1, sizeof(ClassInfo)));
  if (!record) throw std::bad_alloc();
  record->mHostData = type;
  record->mSuperclass = ClassRecordOf(type->mSuperclass);
  record->mName = KORVstring(std::string_view(type->mName), kEncodingUTF8).Detach();
  record->mInstanceSize = static_cast<int32_t>(type->mInstanceSize);
  record->mVtable = &type->mVtable[1];
  record->mEvents = type->mEventTable.data();
  record->mEventCount = static_cast<int32_t>(type->mEventTable.size());
  type->mClassInfo = record;
  return record;
}

ClassInfo* NewScriptClassRecord(ClassInfo* superclass, int32_t methodCount, int32_t interfaceCount,
                                int32_t eventCount, int32_t propertyCount, int32_t attributeCount) {
  interfaceCount = std::max(interfaceCount, 0);
  // The interface entries trail the record in the same allocation. The maximum keeps the block as
  // large as the declared struct when there are few or none.
  const size_t size =
      std::max(sizeof(ClassInfo), offsetof(ClassInfo, mInterfaces) +
                                      static_cast<size_t>(interfaceCount) * sizeof(InterfaceEntry));
  auto* record = static_cast<ClassInfo*>(std::calloc(1, size));
  if (!record) throw std::bad_alloc();
  auto* type = new HostClass;
  type->mScript = true;
  type->mUses = 1;
  type->mClassInfo = record;
  type->mSuperclass = ClassOfRecord(superclass);
  // A subclass uses its superclass's record and levels, so it keeps a script superclass from being
  // freed before it.
  if (type->mSuperclass && type->mSuperclass->mScript) ++type->mSuperclass->mUses;
  type->mDataOffset = static_cast<intptr_t>(sizeof(ObjectHeader));
  record->mHostData = type;
  record->mSuperclass = superclass;
  record->mInterfaceCount = interfaceCount;
  record->mMethodCount = std::max(methodCount, 0);
  record->mMethods = NewTable<MethodEntry>(record->mMethodCount);
  record->mEventCount = std::max(eventCount, 0);
  record->mEvents = NewTable<EventEntry>(record->mEventCount);
  record->mPropertyCount = std::max(propertyCount, 0);
  record->mProperties = NewTable<PropertyEntry>(record->mPropertyCount);
  record->mAttributeCount = std::max(attributeCount, 0);
  record->mAttributes = NewTable<AttributeEntry>(record->mAttributeCount);
  if (!superclass) return record;
  // Copying up to the smaller count keeps each inherited entry at its superclass index: with 3
  // methods there and 5 here, 0 to 2 are copied, while 3 and 4 stay zero for the script to fill.
  for (int32_t index = 0; index < std::min(superclass->mMethodCount, record->mMethodCount);
       ++index) {
    MethodEntry& entry = record->mMethods[index];
    entry = superclass->mMethods[index];
    CopyMember(entry.mMember, superclass->mMethods[index].mMember);
    AddReference(entry.mSignature);
  }
  for (int32_t index = 0; index < std::min(superclass->mEventCount, record->mEventCount); ++index) {
    EventEntry& entry = record->mEvents[index];
    entry = superclass->mEvents[index];
    CopyMember(entry.mMember, superclass->mEvents[index].mMember);
    // A delegate belongs to a single object's table. A class's table holds none, as each object
    // copying it would later release a reference it never took.
    entry.mAddedHandler = nullptr;
  }
  for (int32_t index = 0; index < std::min(superclass->mPropertyCount, record->mPropertyCount);
       ++index) {
    PropertyEntry& entry = record->mProperties[index];
    entry = superclass->mProperties[index];
    CopyMember(entry.mMember, superclass->mProperties[index].mMember);
    AddReference(entry.mTypeCode);
  }
  return record;
}

void RetireScriptClass(ClassInfo* record) {
  HostClass* type = ClassOfRecord(record);
  // Returning for a class already retired keeps the run's single use from being given up twice.
  if (!type || !type->mScript || type->mRetired) return;
  type->mRetired = true;
  // The run's code may be freed while objects of the class live on.
  record->mInitializer = nullptr;
  record->mDestructor = nullptr;
  record->mFinalizer = nullptr;
  auto* const ended = reinterpret_cast<CodeAddress>(&RaiseEndedRun);
  // Starts at slot 0 and so leaves the word before it alone: ClassOf must go on working for
  // objects that outlive the run. A call through a replaced slot raises a RuntimeException.
  for (int32_t slot = 0; record->mVtable && slot < record->mSlotCount; ++slot) {
    record->mVtable[slot].mFunction = ended;
  }
  for (int32_t index = 0; index < record->mInterfaceCount; ++index) {
    InterfaceEntry& entry = record->mInterfaces[index];
    for (int32_t slot = 0; entry.mVtable && slot < entry.mSlotCount; ++slot) {
      entry.mVtable[slot].mFunction = ended;
    }
  }
  for (int32_t index = 0; index < record->mMethodCount; ++index) {
    record->mMethods[index].mFunction = nullptr;
    record->mMethods[index].mInvoker = nullptr;
  }
  for (int32_t index = 0; index < record->mEventCount; ++index) {
    record->mEvents[index].mHandler = nullptr;
  }
  for (int32_t index = 0; index < record->mPropertyCount; ++index) {
    PropertyEntry& entry = record->mProperties[index];
    entry.mGetter = entry.mSetter = nullptr;
    entry.mIntrospectionGetter = entry.mIntrospectionSetter = nullptr;
  }
  // Comes last, since with no objects or subclasses left this frees both the record and the type.
  ReleaseClassUse(type);
}

// For 3 slots this allocates 4 and returns the address of the second, so the caller sees slots 0
// to 2 and the class word at -1. A negative count is taken as zero.
VtableSlot* NewVtable(int32_t slotCount) {
  // The slot before the first leads from the vtable to its class.
  auto* const block = new VtableSlot[static_cast<size_t>(std::max(slotCount, 0)) + 1]();
  return block + 1;
}

// Drops any attributes the entry had, those copied from the superclass included, then hands back
// zeroed entries for the caller to fill; null when the count is not positive.
AttributeEntry* NewAttributeTable(MemberEntry& entry, int32_t count) {
  ReleaseAttributes(entry);
  entry.mAttributeCount = std::max(count, 0);
  entry.mAttributes = NewTable<AttributeEntry>(entry.mAttributeCount);
  return entry.mAttributes;
}

const InterfaceEntry* SearchInterfaceEntry(const HostClass* type, const ClassInfo* iface) {
  if (!type || !iface) return nullptr;
  for (const HostClass* level = type; level; level = level->mSuperclass) {
    const ClassInfo* record = ScriptRecord(level);
    if (!record) continue;
    for (int32_t index = 0; index < record->mInterfaceCount; ++index) {
      if (record->mInterfaces[index].mInterface == iface) {
        // Remembered on the class that was asked for, even when the entry belongs to a superclass.
        // A failed search is not remembered and walks all levels again next time.
        type->mFoundInterface.store(&record->mInterfaces[index], std::memory_order_relaxed);
        return &record->mInterfaces[index];
      }
    }
  }
  return nullptr;
}

void LockObject(HostObject object) {
  if (object) ++object->mReferenceCount;
}

void UnlockObject(HostObject object) {
  if (!object || !KV_CHECK(object->mReferenceCount > 0)) return;
  // A dying object reaching zero is left to the Destroy already at work on it.
  if (--object->mReferenceCount != 0 || (object->mHostFlags & kDying)) return;
  // In a chain of 200 objects that each hold the next, the first 64 nest and the 65th is queued.
  // Once the stack has unwound to depth 1, the loop below destroys the 65th, which nests up to the
  // 128th, and so on.
  if (gDestructionDepth >= kNestedDestructionLimit) {
    PendingDestructions().push_back(object);
    return;
  }
  // One call of Destroy, which is put in line: the outermost destruction goes on to the ones that
  // waited for it.
  ++gDestructionDepth;
  for (;;) {
    Destroy(object);
    // Only the outermost loop takes from the queue; an inner one doing so would build up the very
    // stack depth the limit prevents.
    if (gDestructionDepth != 1 || PendingDestructions().empty()) break;
    object = PendingDestructions().back();
    PendingDestructions().pop_back();
  }
  --gDestructionDepth;
}

const HostMethodInfo* FindMethod(const HostClass* type, std::string_view nameOrDeclaration) {
  // A parenthesis marks a full declaration, which singles out one overload; a bare name finds the
  // first method so called. The derived class is searched first, so its method hides a
  // superclass's.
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
  // The index only means something in objects of the event's owner or its subclasses, so the class
  // is tested before the table is read.
  return IsA(object, event.mOwner) ? object->mEvents[event.mIndex].mHandler : nullptr;
}

int32_t EventCountOf(const HostClass* type) {
  if (const ClassInfo* record = ScriptRecord(type)) return record->mEventCount;
  return type ? static_cast<int32_t>(type->mEventTable.size()) : 0;
}

EventEntry* OwnEventTable(HostObject object) {
  const HostClass* type = ClassOf(object);
  if (object->mEvents == SharedEvents(type)) {
    const int32_t count = std::max(EventCountOf(type), 0);
    // The whole shared table is copied, so the object's other events keep their class handlers.
    // FreeObject deletes this copy.
    auto* own = new EventEntry[static_cast<size_t>(count)]();
    if (object->mEvents) std::copy(object->mEvents, object->mEvents + count, own);
    object->mEvents = own;
  }
  return object->mEvents;
}

void AttachHandler(HostObject object, const HostEvent& event, CodeAddress handler) {
  if (!KV_CHECK(IsA(object, event.mOwner), "the object has no such event")) return;
  OwnEventTable(object)[event.mIndex].mHandler = handler;
}

namespace {

bool HasEvent(HostObject object, int32_t index) {
  return object and index >= 0 and index < EventCountOf(ClassOf(object));
}

// What the class's objects call for the event, which a detached delegate gives back.
CodeAddress ClassHandler(const HostClass* type, int32_t index) {
  const EventEntry* shared = SharedEvents(type);
  return shared ? shared[index].mHandler : nullptr;
}

}  // namespace

void AttachDelegate(HostObject object, int32_t index, CodeAddress stub, HostObject delegate) {
  if (!KV_CHECK(object, "object") or
      !KV_CHECK(HasEvent(object, index), "the object has no such event")) {
    return;
  }
  EventEntry& entry = OwnEventTable(object)[index];
  // The new delegate is locked before the old one is released: when both are the same object, the
  // reverse order could destroy it while it is being attached.
  LockObject(delegate);
  HostObject old = reinterpret_cast<HostObject>(
      std::exchange(entry.mAddedHandler, reinterpret_cast<DelegateObject*>(delegate)));
  entry.mHandler = delegate ? stub : ClassHandler(ClassOf(object), index);
  // Comes last because it may run a destructor, which then finds the entry already complete.
  UnlockObject(old);
}

void DetachDelegate(HostObject object, int32_t index, HostObject delegate,
                    bool (*equal)(HostObject, HostObject)) {
  if (!KV_CHECK(object, "object") or
      !KV_CHECK(HasEvent(object, index), "the object has no such event")) {
    return;
  }
  const HostClass* type = ClassOf(object);
  // An object still on its class's table has never had a delegate attached.
  if (object->mEvents == SharedEvents(type)) return;
  EventEntry& entry = object->mEvents[index];
  auto* attached = reinterpret_cast<HostObject>(entry.mAddedHandler);
  if (!attached or !equal(attached, delegate)) return;
  // Cleared before the release below, so that a destructor it sets off does not see the outgoing
  // delegate.
  entry.mAddedHandler = nullptr;
  entry.mHandler = ClassHandler(type, index);
  UnlockObject(attached);
}

HostClass* WeakReferenceClass() {
  static HostClass* type = [] {
    // DefineClass adds the header itself, so only the fields beyond it are counted here.
    HostClass* made =
        DefineClass("WeakRef", nullptr, sizeof(WeakReferenceObject) - sizeof(ObjectHeader));
    made->mNative.mDestroy = [](HostObject reference) {
      auto* weak = reinterpret_cast<WeakReferenceObject*>(reference);
      // Covers the weak reference dying before its target: the flag and the map entry go, or the
      // target's death would later write into freed memory. When the target died first, mTarget is
      // already null and nothing remains to do.
      if (HostObject target = std::exchange(weak->mTarget, nullptr)) {
        target->mHostFlags &= ~kWeaklyReferenced;
        WeakReferences().erase(target);
      }
    };
    return made;
  }();
  return type;
}

// The map holds no reference of its own, so the weak reference lives only as long as its callers
// keep it. For a null object nothing is entered in the map, and each call makes a new one.
HostObject WeakReferenceTo(HostObject object) {
  if (object && (object->mHostFlags & kWeaklyReferenced)) {
    auto found = WeakReferences().find(object);
    if (found != WeakReferences().end()) {
      auto* existing = reinterpret_cast<HostObject>(found->second);
      LockObject(existing);
      return existing;
    }
  }
  HostObject reference = NewObject(WeakReferenceClass());
  reinterpret_cast<WeakReferenceObject*>(reference)->mTarget = object;
  if (object) {
    WeakReferences()[object] = reinterpret_cast<WeakReferenceObject*>(reference);
    // Set together with the map entry; without the flag, the object's death would skip the lookup
    // and leave mTarget pointing at freed memory.
    object->mHostFlags |= kWeaklyReferenced;
  }
  return reference;
}

}  // namespace korvel
