// Delegates, the objects that pair a function with the object it is bound to, and the handlers
// that AddHandler attaches to one event of one object.
#include <utility>

#include "abi/RuntimeRecords.h"
#include "host/HostRuntime.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

namespace korvel::runtime {
namespace {

// An unchecked cast: the object must come from DelegateClass or have passed IsA against it.
DelegateObject* AsDelegate(HostObject object) { return reinterpret_cast<DelegateObject*>(object); }

// The class is defined on the first call and shared by all later ones, so IsA can compare against
// it. The size passed to DefineClass leaves out the object header.
HostClass* DelegateClass() {
  static HostClass* type = [] {
    HostClass* made =
        DefineClass("Delegate", nullptr, sizeof(DelegateObject) - sizeof(ObjectHeader));
    // Gives back the references RuntimeCreateDelegate stored. Each field is cleared before its
    // release, so code that the release runs finds null there.
    made->mNative.mDestroy = [](HostObject object) {
      DelegateObject* delegate = AsDelegate(object);
      RemoveReference(std::exchange(delegate->mSignature, nullptr));
      UnlockObject(std::exchange(delegate->mTarget, nullptr));
    };
    return made;
  }();
  return type;
}

// The object the delegate calls its function on; a weak delegate's is null once it is gone.
HostObject BoundObject(const DelegateObject* delegate) {
  if (!delegate->mIsWeak or !delegate->mTarget) return delegate->mTarget;
  return reinterpret_cast<const WeakReferenceObject*>(delegate->mTarget)->mTarget;
}

// Compares the characters, so equal signatures held in separate strings match.
bool SameText(HostString a, HostString b) { return KORVstring(a).View() == KORVstring(b).View(); }

}  // namespace

HostObject RuntimeCreateDelegate(CodeAddress invoker, CodeAddress function, HostObject target,
                                 HostString signature, int32_t weak) {
  HostObject object = NewObject(DelegateClass());
  DelegateObject* delegate = AsDelegate(object);
  delegate->mInvoker = invoker;
  delegate->mFunction = function;
  delegate->mIsWeak = weak ? 1 : 0;
  if (weak) {
    // No lock is taken here although mDestroy unlocks mTarget, so this relies on WeakReferenceTo
    // handing over a reference. The strong branch takes its own lock, which keeps the target alive
    // as long as the delegate.
    delegate->mTarget = WeakReferenceTo(target);
  } else {
    LockObject(target);
    delegate->mTarget = target;
  }
  AddReference(signature);
  delegate->mSignature = signature;
  return object;
}

// The class test must come first, since mSignature can only be read from a delegate.
bool RuntimeDelegateIsA(HostObject object, HostString signature) {
  return IsA(object, DelegateClass()) and SameText(AsDelegate(object)->mSignature, signature);
}

// Null passes the cast; a returned object carries a new reference for the caller.
HostObject RuntimeCheckDelegateCast(HostObject object, HostString signature) {
  if (object and !RuntimeDelegateIsA(object, signature)) RaiseHostException("IllegalCastException");
  LockObject(object);
  return object;
}

// Two nulls are equal. Invoker, signature and weakness don't count, so a weak and a strong
// delegate for the same function and living object match.
bool RuntimeCompareDelegates(HostObject a, HostObject b) {
  if (a == b) return true;
  if (!IsA(a, DelegateClass()) or !IsA(b, DelegateClass())) return false;
  const DelegateObject* x = AsDelegate(a);
  const DelegateObject* y = AsDelegate(b);
  return x->mFunction == y->mFunction and BoundObject(x) == BoundObject(y);
}

void RuntimeAddEventHandler(HostObject object, int32_t event, CodeAddress stub,
                            HostObject delegate) {
  if (!object) RuntimeNilObject();
  AttachDelegate(object, event, stub, delegate);
}

void RuntimeRemoveEventHandler(HostObject object, int32_t event, CodeAddress, HostObject delegate) {
  if (!object) RuntimeNilObject();
  // Passing the comparison lets a newly created delegate stand for the attached one; the stub
  // plays no part.
  DetachDelegate(object, event, delegate, RuntimeCompareDelegates);
}

}  // namespace korvel::runtime
