// Shared ownership of one heap object by several handles, for objects that are handed between
// stages (a compilation's result, its code storage, lists of symbols). The count lives in a record
// of its own, so that the object's type needs none; the object is deleted when its last handle lets
// go. Handles are used on one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "support/Failure.h"

namespace korvel {

// The count of one shared object, and the object's owner.
struct RefRep {
  template <typename T>
  explicit RefRep(std::unique_ptr<T> object)
      : mObject(object.release()), mDelete([](void* object) { delete static_cast<T*>(object); }) {}
  RefRep(const RefRep&) = delete;
  RefRep& operator=(const RefRep&) = delete;
  ~RefRep();

  void* mObject;
  void (*mDelete)(void* object);
  int32_t mRefCount = 0;
  // The next record waiting to be destroyed, while this one waits.
  RefRep* mNext = nullptr;
};

namespace detail {
// Destroys a record that has lost its last handle. A release made while objects are being
// destroyed only queues its record, and the outermost release destroys the queue in a loop, so that
// a long chain of objects holding one another's last handles is freed at a constant stack depth.
void ReleaseLastReference(RefRep* rep);
}  // namespace detail

template <typename T>
class SmartRef {
 public:
  SmartRef() = default;
  explicit SmartRef(std::unique_ptr<T> object) {
    if (object) {
      mObject = object.get();
      mRep = new RefRep(std::move(object));
      mRep->mRefCount = 1;
    }
  }
  SmartRef(const SmartRef& other) : SmartRef(other.mRep, other.mObject) {}
  // A handle on a derived class shares its object as a handle on the base.
  template <typename Sub>
  requires(std::is_base_of_v<T, Sub> && !std::is_same_v<T, Sub>)
      SmartRef(const SmartRef<Sub>& other)
      : SmartRef(other.mRep, other.mObject) {}
  SmartRef(SmartRef&& other) noexcept
      : mRep(std::exchange(other.mRep, nullptr)), mObject(std::exchange(other.mObject, nullptr)) {}
  SmartRef& operator=(SmartRef other) noexcept {
    std::swap(mRep, other.mRep);
    std::swap(mObject, other.mObject);
    return *this;
  }
  SmartRef& operator=(std::unique_ptr<T> object) {
    *this = SmartRef(std::move(object));
    return *this;
  }
  ~SmartRef() { Release(); }

  void Release() {
    mObject = nullptr;
    if (!mRep) return;
    --mRep->mRefCount;
    // A record below the first page is really a small integer stored where a record belongs,
    // and was never allocated.
    const bool last =
        KV_CHECK(mRep->mRefCount >= 0) && mRep->mRefCount == 0 &&
        KV_CHECK((unsigned long)mRep >= 0x1000);  // NOLINT(google-readability-casting)
    RefRep* rep = std::exchange(mRep, nullptr);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    if (last) detail::ReleaseLastReference(rep);
  }

  bool IsValid() const { return mObject != nullptr; }
  // Borrowed: valid while some handle holds the object.
  T* Get() const { return mObject; }
  T* operator->() const {
    KV_ASSERT(mObject);
    return mObject;
  }
  T& operator*() const { return *operator->(); }

  // A handle on the same object as one of its subclasses, sharing this handle's count. The caller
  // has asked the object what it is; the handle must hold one.
  template <typename Sub>
  SmartRef<Sub> As() const {
    static_assert(std::is_base_of_v<T, Sub>);
    if (!KV_CHECK(mRep)) return {};
    return SmartRef<Sub>(mRep, static_cast<Sub*>(mObject));
  }

 private:
  template <typename>
  friend class SmartRef;

  SmartRef(RefRep* rep, T* object) : mRep(rep), mObject(object) {
    if (rep) ++rep->mRefCount;
  }

  RefRep* mRep = nullptr;
  // The object as this handle's type sees it; null exactly when mRep is.
  T* mObject = nullptr;
};

}  // namespace korvel
