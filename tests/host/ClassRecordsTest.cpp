// The records of a script's classes as compiled code builds and uses them through the run-time
// routines: what an object's life runs of a class, how long a record lives, and what reaches an
// object after its run has ended.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "abi/RuntimeRecords.h"
#include "host/HostObjects.h"
#include "host/HostRuntime.h"
#include "host/ScriptHost.h"
#include "text/KORVstring.h"

namespace korvel {
namespace {

template <typename Function>
Function Entry(const char* name) {
  auto* entry = reinterpret_cast<Function>(ScriptResolve(name));
  EXPECT_NE(entry, nullptr) << name;
  return entry;
}

// The routines, by the names under which compiled code reaches them.
#define ROUTINE(name, type, routine)                \
  template <typename... Arguments>                  \
  auto name(Arguments... arguments) {               \
    static const auto entry = Entry<type>(routine); \
    return entry(arguments...);                     \
  }
ROUTINE(NewClass, ClassInfo* (*)(ClassInfo*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t),
        "RuntimeNewClass")
ROUTINE(DestroyClass, void (*)(ClassInfo*), "RuntimeDestroyClass")
ROUTINE(NewVtable, VtableSlot* (*)(int32_t), "RuntimeNewVtable")
ROUTINE(NewAttributes, AttributeEntry* (*)(void*, int32_t, int32_t),
        "RuntimeAllocateAttributeTable")
ROUTINE(NewObjectOf, HostObject (*)(ClassInfo*), "RuntimeNewObject")
ROUTINE(Isa, bool (*)(HostObject, ClassInfo*), "RuntimeObjectIsa")
ROUTINE(CheckCast, HostObject (*)(HostObject, ClassInfo*), "RuntimeCheckCast")
ROUTINE(InterfaceTable, VtableSlot* (*)(HostObject, ClassInfo*), "RuntimeLookupInterfaceVtable")
#undef ROUTINE

// What the hooks of the classes below saw, in order.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The instance data of the classes below: a Base has a next object, a Derived a string too.
struct Fields {
  ObjectHeader header;
  HostObject next;
  StringRecord* label;
};
Fields& Of(HostObject object) { return *reinterpret_cast<Fields*>(object); }

void BaseInit(HostObject) { Log().emplace_back("init Base"); }
void DerivedInit(HostObject) { Log().emplace_back("init Derived"); }
void BaseDestructor(HostObject) { Log().emplace_back("destroy Base"); }
void DerivedDestructor(HostObject) { Log().emplace_back("destroy Derived"); }
void BaseFinalizer(HostObject object) {
  Log().emplace_back("finalize Base");
  UnlockObject(std::exchange(Of(object).next, nullptr));
}
void DerivedFinalizer(HostObject object) {
  Log().emplace_back("finalize Derived");
  RemoveReference(std::exchange(Of(object).label, nullptr));
}
int32_t Answer(HostObject) { return 42; }

void SetName(ClassInfo* record, const char* name) { record->mName = KORVstring(name).Detach(); }

// A property entry as a record initializer writes it, with its attribute table.
void StoredProperty(ClassInfo* record, int32_t index, const char* name, const char* typeCode,
                    int32_t offset) {
  PropertyEntry& entry = record->mProperties[index];
  entry.mMember.mName = KORVstring(name).Detach();
  entry.mMember.mFlags = kMemberPublic | kPropertyIsWritable | kPropertyIsStored;
  entry.mTypeCode = KORVstring(typeCode).Detach();
  entry.mDataOffset = offset;
  AttributeEntry* attributes =
      NewAttributes(static_cast<void*>(record->mProperties),
                    static_cast<int32_t>(index * sizeof(PropertyEntry)), 1);
  attributes[0] = {KORVstring("Note").Detach(), KORVstring("kept").Detach(), true};
}

struct Classes {
  ClassInfo* base;
  ClassInfo* derived;
  ClassInfo* iface;
};

// Base has one property and one virtual slot; Derived adds a property, overrides the slot and
// implements an interface of one slot.
Classes MakeClasses() {
  Classes made{};
  made.iface = NewClass(nullptr, 0, 0, 0, 0, 0, 0);
  SetName(made.iface, "Unit.Answering");
  made.iface->mIsInterface = true;

  made.base = NewClass(nullptr, 0, 0, 0, 0, 1, 0);
  SetName(made.base, "Unit.Base");
  made.base->mInstanceSize = sizeof(Fields);
  made.base->mInitializer = reinterpret_cast<CodeAddress>(&BaseInit);
  made.base->mDestructor = reinterpret_cast<CodeAddress>(&BaseDestructor);
  made.base->mFinalizer = reinterpret_cast<CodeAddress>(&BaseFinalizer);
  made.base->mSlotCount = 1;
  made.base->mVtable = NewVtable(1);
  StoredProperty(made.base, 0, "next", "o<Base>", static_cast<int32_t>(offsetof(Fields, next)));

  made.derived = NewClass(made.base, 0, 1, 0, 0, 2, 0);
  SetName(made.derived, "Unit.Derived");
  made.derived->mInstanceSize = sizeof(Fields);
  made.derived->mInitializer = reinterpret_cast<CodeAddress>(&DerivedInit);
  made.derived->mDestructor = reinterpret_cast<CodeAddress>(&DerivedDestructor);
  made.derived->mFinalizer = reinterpret_cast<CodeAddress>(&DerivedFinalizer);
  made.derived->mSlotCount = 1;
  made.derived->mVtable = NewVtable(1);
  made.derived->mVtable[0].mFunction = reinterpret_cast<CodeAddress>(&Answer);
  StoredProperty(made.derived, 1, "label", "s", static_cast<int32_t>(offsetof(Fields, label)));
  InterfaceEntry& entry = made.derived->mInterfaces[0];
  entry.mInterface = made.iface;
  entry.mSlotCount = 1;
  entry.mVtable = NewVtable(1);
  entry.mVtable[0].mFunction = reinterpret_cast<CodeAddress>(&Answer);
  return made;
}

void EndRun(const Classes& classes) {
  DestroyClass(classes.derived);
  DestroyClass(classes.base);
  DestroyClass(classes.iface);
}

TEST(ClassRecordsTest, AnObjectRunsItsClassesHooksInOrder) {
  const Classes classes = MakeClasses();
  // The subclass has the superclass's entries, with references of its own.
  EXPECT_EQ(KORVstring(classes.derived->mProperties[0].mMember.mName).View(), "next");
  EXPECT_EQ(classes.derived->mProperties[0].mMember.mAttributeCount, 1);
  EXPECT_NE(classes.derived->mProperties[0].mMember.mAttributes,
            classes.base->mProperties[0].mMember.mAttributes);

  Log().clear();
  HostObject object = NewObjectOf(classes.derived);
  EXPECT_EQ(Log(), (std::vector<std::string>{"init Base", "init Derived"}));
  EXPECT_EQ(ClassNameOf(object), "Derived");
  EXPECT_EQ(object->mVtable, classes.derived->mVtable);
  Of(object).label = KORVstring("label").Detach();
  Log().clear();
  UnlockObject(object);
  EXPECT_EQ(Log(), (std::vector<std::string>{"destroy Derived", "destroy Base", "finalize Derived",
                                             "finalize Base"}));
  EndRun(classes);
}

TEST(ClassRecordsTest, ClassTestsCastsAndInterfaceTables) {
  const Classes classes = MakeClasses();
  HostObject derived = NewObjectOf(classes.derived);
  HostObject base = NewObjectOf(classes.base);
  EXPECT_TRUE(Isa(derived, classes.base));
  EXPECT_TRUE(Isa(derived, classes.iface));
  EXPECT_FALSE(Isa(base, classes.derived));
  EXPECT_FALSE(Isa(base, classes.iface));
  EXPECT_FALSE(Isa(nullptr, classes.base));

  HostObject cast = CheckCast(derived, classes.iface);
  EXPECT_EQ(cast, derived);
  EXPECT_EQ(derived->mReferenceCount, 2U);
  UnlockObject(cast);
  EXPECT_EQ(CheckCast(nullptr, classes.derived), nullptr);
  using Refused = void (*)(HostObject, ClassInfo*);
  for (Refused refused :
       {Refused([](HostObject object, ClassInfo*type) { CheckCast(object, type); }),
        Refused([](HostObject object, ClassInfo*type) { InterfaceTable(object, type); })}) {
    try {
      refused(base, classes.iface);
      ADD_FAILURE() << "a Base passed as Answering";
    } catch (const ScriptException& failure) {
      EXPECT_EQ(ClassNameOf(failure.Exception()), "IllegalCastException");
    }
  }
  try {
    InterfaceTable(nullptr, classes.iface);
    ADD_FAILURE() << "nil has an interface table";
  } catch (const ScriptException& failure) {
    EXPECT_EQ(ClassNameOf(failure.Exception()), "NilObjectException");
  }
  auto answer = reinterpret_cast<int32_t (*)(HostObject)>(
      InterfaceTable(derived, classes.iface)[0].mFunction);
  EXPECT_EQ(answer(derived), 42);
  UnlockObject(derived);
  UnlockObject(base);
  EndRun(classes);
}

// The run ends while an object of its classes lives on: the object keeps its records, runs none
// of the run's code again, and still lets go of what its stored properties hold.
TEST(ClassRecordsTest, AnObjectOutlivesItsRun) {
  const Classes classes = MakeClasses();
  HostObject survivor = NewObjectOf(classes.derived);
  HostObject held = NewObjectOf(classes.base);
  Of(survivor).next = held;
  Of(survivor).label = KORVstring("kept").Detach();
  EndRun(classes);
  EXPECT_EQ(ClassNameOf(survivor), "Derived");
  EXPECT_TRUE(Isa(survivor, classes.base));
  EXPECT_THROW(reinterpret_cast<int32_t (*)(HostObject)>(survivor->mVtable[0].mFunction)(survivor),
               ScriptException)
      << "a method of an ended run ran";
  Log().clear();
  UnlockObject(survivor);
  EXPECT_TRUE(Log().empty());
}

// Each object's finalizer releases the next: a million of them go without a million frames.
TEST(ClassRecordsTest, ALongChainIsReleasedWithoutNesting) {
  const Classes classes = MakeClasses();
  HostObject head = nullptr;
  for (int count = 0; count < 1000000; ++count) {
    HostObject link = NewObjectOf(classes.base);
    Of(link).next = head;
    head = link;
  }
  Log().clear();
  UnlockObject(head);
  EXPECT_EQ(Log().size(), 2000000U);
  EndRun(classes);
}

// Host code reads and writes the data of a host class in every object below it, even where a
// script's class between them has made no object of its own yet.
TEST(ClassRecordsTest, AnObjectHasRoomForItsHostAncestorsData) {
  HostClass* exception = ExceptionClassNamed("RuntimeException");
  ASSERT_NE(exception, nullptr);
  ClassInfo* middle = NewClass(ClassRecordOf(exception), 0, 0, 0, 0, 0, 0);
  SetName(middle, "Unit.Failure");
  middle->mInstanceSize = sizeof(ObjectHeader);
  ClassInfo* lower = NewClass(middle, 0, 0, 0, 0, 0, 0);
  SetName(lower, "Unit.LowerFailure");
  lower->mInstanceSize = sizeof(ObjectHeader);
  HostObject object = NewObjectOf(lower);
  EXPECT_GE(ClassOf(object)->mInstanceSize, exception->mInstanceSize);
  UnlockObject(object);
  DestroyClass(lower);
  DestroyClass(middle);
}

HostObject gStored = nullptr;

void Raising(HostObject) { throw ScriptException(NewInstance("OutOfBoundsException")); }
void Storing(HostObject object) {
  LockObject(object);
  gStored = object;
}

// A destructor that raises loses its exception and the object still dies; one that stores the
// object keeps it whole, and its finalizers run when that reference goes.
TEST(ClassRecordsTest, DestructorsThatRaiseOrStoreTheObject) {
  const Classes classes = MakeClasses();
  classes.base->mDestructor = reinterpret_cast<CodeAddress>(&Raising);
  Log().clear();
  UnlockObject(NewObjectOf(classes.derived));
  EXPECT_EQ(Log().back(), "finalize Base");

  classes.base->mDestructor = reinterpret_cast<CodeAddress>(&Storing);
  Log().clear();
  UnlockObject(NewObjectOf(classes.derived));
  ASSERT_NE(gStored, nullptr);
  EXPECT_EQ(gStored->mReferenceCount, 1U);
  EXPECT_EQ(Log().back(), "destroy Derived");
  Log().clear();
  UnlockObject(std::exchange(gStored, nullptr));
  EXPECT_EQ(Log(), (std::vector<std::string>{"finalize Derived", "finalize Base"}));
  EndRun(classes);
}

}  // namespace
}  // namespace korvel
