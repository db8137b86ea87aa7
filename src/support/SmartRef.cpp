#include "support/SmartRef.h"

namespace korvel {

RefRep::~RefRep() {
  KV_CHECK(not mRefCount);
  if (mObject) mDelete(mObject);
}

namespace detail {

namespace {
// Each thread drains its own queue: handles move between threads (a worker hands its results
// back), and a release on one thread must never walk another's queue.
thread_local RefRep* tDeferred = nullptr;
thread_local bool tDraining = false;
}  // namespace

void ReleaseLastReference(RefRep* rep) {
  // Counted while queued, so that it does not look free.
  rep->mRefCount = 1;
  rep->mNext = tDeferred;
  tDeferred = rep;
  if (tDraining) return;
  tDraining = true;
  // A stack: what a destruction queues is destroyed next.
  while (RefRep* next = tDeferred) {
    tDeferred = next->mNext;
    next->mRefCount = 0;
    delete next;
  }
  tDraining = false;
}

}  // namespace detail
}  // namespace korvel
