// References to objects, and the class tests and checked casts on them.
#include "host/HostRuntime.h"
#include "host/runtime/RuntimeRoutines.h"
#include "text/KORVstring.h"

namespace korvel::runtime {

void RuntimeLockObject(HostObject object) { LockObject(object); }
void RuntimeUnlockObject(HostObject object) { UnlockObject(object); }

void RuntimeLockUnlockObjects(HostObject value, HostObject old) {
  LockObject(value);
  UnlockObject(old);
}

HostClass* RuntimeHostClassRecord(HostString name) {
  return ExceptionClassNamed(KORVstring(name).View());
}

bool RuntimeObjectIsa(HostObject object, HostClass* type) { return IsA(object, type); }

HostObject RuntimeCheckCast(HostObject object, HostClass* type) {
  if (object && !IsA(object, type)) RaiseHostException("IllegalCastException");
  LockObject(object);
  return object;
}

}  // namespace korvel::runtime
