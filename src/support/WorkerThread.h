// Work done off the starting thread. A worker is detached: nobody joins it. The starting thread
// learns that the work is done by polling IsRunning, which the worker clears as its last access to
// the object.
#pragma once

#include <pthread.h>

#include <atomic>

namespace korvel {

class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // The work must be over: a worker still running would go on using the object.
  virtual ~WorkerThread();

  // Runs the work on a new thread. The flag is set before the thread exists, so a poll right after
  // Start sees it running; when no thread can be made, the flag is clear again on return and the
  // work is not done. Starting a worker that is still running is a failure, and starts nothing.
  void Start();

  // The one state that the two threads share.
  bool IsRunning() const { return mRunning.load(std::memory_order_acquire); }

 protected:
  // The work, on the worker thread. Its results are in the objects it works on, which the starting
  // thread leaves alone until IsRunning is false.
  virtual void Run() = 0;

 private:
  static void* Entry(void* worker);

  pthread_t mThread{};
  std::atomic<bool> mRunning = false;
};

}  // namespace korvel
