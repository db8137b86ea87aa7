#include "support/WorkerThread.h"

#include "support/Failure.h"

namespace korvel {

WorkerThread::~WorkerThread() { KV_ASSERT(!IsRunning()); }

void WorkerThread::Start() {
  // A second thread would run the same work on the same objects.
  if (!KV_CHECK(!IsRunning())) return;
  mRunning.store(true, std::memory_order_release);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    mRunning.store(false, std::memory_order_release);
    return;
  }
  if (pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) != 0 or
      pthread_create(&mThread, &attributes, &Entry, this) != 0) {
    mThread = {};
    mRunning.store(false, std::memory_order_release);
  }
  pthread_attr_destroy(&attributes);
}

void* WorkerThread::Entry(void* worker) {
  auto* self = static_cast<WorkerThread*>(worker);
  self->Run();
  // The last access: the starting thread may destroy the object as soon as it sees this.
  self->mRunning.store(false, std::memory_order_release);
  return nullptr;
}

}  // namespace korvel
