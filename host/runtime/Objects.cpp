// Objects and the records of their classes, the class tests and checked casts on them, and the
// tables that calls through an interface go by.
#include "host/HostRuntime.h"
#include "host/runtime/RuntimeRoutines.h"
#include "text/KORVstring.h"

namespace korvel::runtime {

void RuntimeLockObject(HostObject object) { LockObject(object); }
void RuntimeUnlockObject(HostObject object) { UnlockObject(object); }

void RuntimeLockUnlockObjects(HostObject value, HostObject old) {
  // The new value is locked before the old one is unlocked: when both are the same object, held by
  // one last reference, the other order could destroy it in between.
  LockObject(value);
  UnlockObject(old);
}

// The fifth argument is accepted and not used; the counts after it keep their places in the call.
ClassInfo* RuntimeNewClass(ClassInfo* superclass, int32_t methodCount, int32_t interfaceCount,
                           int32_t eventCount, int32_t, int32_t propertyCount,
                           int32_t attributeCount) {
  return NewScriptClassRecord(superclass, methodCount, interfaceCount, eventCount, propertyCount,
                              attributeCount);
}

void RuntimeDestroyClass(ClassInfo* record) { RetireScriptClass(record); }

VtableSlot* RuntimeNewVtable(int32_t slotCount) { return NewVtable(slotCount); }

AttributeEntry* RuntimeAllocateAttributeTable(void* table, int32_t entryOffset, int32_t count) {
  // A null table gives null. Otherwise the entry sits entryOffset bytes, not entries, past the
  // table's start.
  if (!table) return nullptr;
  return NewAttributeTable(*reinterpret_cast<MemberEntry*>(static_cast<char*>(table) + entryOffset),
                           count);
}

ClassInfo* RuntimeHostClassRecord(HostString name) {
  HostClass* type = ExceptionClassNamed(KORVstring(name).View());
  return type ? ClassRecordOf(type) : nullptr;
}

HostObject RuntimeNewObject(ClassInfo* record) { return NewObject(ClassOfRecord(record)); }

bool RuntimeObjectIsa(HostObject object, ClassInfo* type) {
  // Nil is an instance of nothing here, though RuntimeCheckCast lets it through.
  if (!object || !type) return false;
  // An interface is looked up among the entries of the object's class; IsA settles the test for
  // the rest.
  if (type->mIsInterface) return FindInterfaceEntry(ClassOf(object), type) != nullptr;
  return IsA(object, ClassOfRecord(type));
}

bool RuntimeObjectIsa(HostObject object, HostClass* type) { return IsA(object, type); }

HostObject RuntimeCheckCast(HostObject object, ClassInfo* type) {
  // Nil passes any cast. The result carries one more reference, for the caller to release.
  if (object && !RuntimeObjectIsa(object, type)) RaiseHostException("IllegalCastException");
  LockObject(object);
  return object;
}

VtableSlot* RuntimeLookupInterfaceVtable(HostObject object, ClassInfo* iface) {
  // Both failures leave by a throw, so entry is not null at the return.
  if (!object) RuntimeNilObject();
  const InterfaceEntry* entry = FindInterfaceEntry(ClassOf(object), iface);
  if (!entry) RaiseHostException("IllegalCastException");
  return entry->mVtable;
}

}  // namespace korvel::runtime
