#include "support/WorkerThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// Waits for the test's word before its work, so that the test can watch it running.
class GatedWorker : public WorkerThread {
 public:
  std::promise<void> go;
  std::atomic<int> runs = 0;

 protected:
  void Run() override {
    go.get_future().wait();
    ++runs;
  }
};

void AwaitFinish(const WorkerThread& worker) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (worker.IsRunning() and std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(WorkerThreadTest, RunsUntilItsWorkIsDone) {
  auto worker = std::make_unique<GatedWorker>();
  EXPECT_FALSE(worker->IsRunning());
  worker->Start();
  EXPECT_TRUE(worker->IsRunning());
  EXPECT_EQ(worker->runs, 0);
  {
    RecordingHandler failures;
    worker->Start();
    EXPECT_EQ(failures.TakeConditions(), std::vector<std::string>{"!IsRunning()"});
  }
  worker->go.set_value();
  AwaitFinish(*worker);
  EXPECT_FALSE(worker->IsRunning());
  EXPECT_EQ(worker->runs, 1);
  // The worker has let go of the object once its flag is clear.
  worker.reset();
}

// Exits with 0 when Start, in an address space with room for small allocations but not for a
// thread's stack, comes back with the worker not running and its work not done. The stack asked
// for is larger than any that the C library keeps from threads that have ended, which it would
// hand out again without asking the system for memory.
[[noreturn]] void StartWithoutRoom() {
  GatedWorker worker;
  pthread_attr_t defaults;
  size_t stackSize = 0;
  pthread_getattr_default_np(&defaults);
  pthread_attr_getstacksize(&defaults, &stackSize);
  stackSize *= 8;
  pthread_attr_setstacksize(&defaults, stackSize);
  pthread_setattr_default_np(&defaults);
  size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlimit room{};
  room.rlim_cur = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + stackSize / 2;
  room.rlim_max = RLIM_INFINITY;
  setrlimit(RLIMIT_AS, &room);
  worker.Start();
  std::_Exit(!worker.IsRunning() and worker.runs == 0 ? 0 : 1);
}

TEST(WorkerThreadTest, IsNotRunningWhenNoThreadCanBeMade) {
  EXPECT_EXIT(StartWithoutRoom(), testing::ExitedWithCode(0), "");
}

TEST(WorkerThreadTest, MustNotBeDestroyedWhileRunning) {
  EXPECT_DEATH(
      {
        GatedWorker worker;
        worker.Start();
      },
      "Assertion `!IsRunning\\(\\)' failed");
}

}  // namespace
}  // namespace korvel
