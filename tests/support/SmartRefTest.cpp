/*
 * Shared ownership is checked here by counting destructor calls. The objects derive from Tracked,
 * whose static counters are cleared by the fixture before each test. Tests copy, assign, convert
 * and release handles, then compare the count with the number of objects that should be gone. A
 * long chain also measures how deeply destructors nest, and a death test covers use of an empty
 * handle.
 */
#include "support/SmartRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace korvel {
namespace {

// Counts its destructions, and how deeply destructions nest.
struct Tracked {
  static inline int destroyed = 0;
  // The number of chain destructors running at this moment; deepest keeps its highest value.
  static inline int depth = 0;
  static inline int deepest = 0;

  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  // Virtual, so that deleting through a handle on a base type still runs the whole destructor
  // chain and counts once.
  virtual ~Tracked() { ++destroyed; }
};

class SmartRefTest : public testing::Test {
 protected:
  // depth needs no reset, since each destructor that raises it lowers it again.
  SmartRefTest() { Tracked::destroyed = Tracked::deepest = 0; }
};

TEST_F(SmartRefTest, TheLastHandleDeletesTheObject) {
  SmartRef<Tracked> first(std::make_unique<Tracked>());
  SmartRef<Tracked> second = first;
  EXPECT_EQ(first.Get(), second.Get());
  first.Release();
  EXPECT_FALSE(first.IsValid());
  EXPECT_TRUE(second.IsValid());
  EXPECT_EQ(Tracked::destroyed, 0);
  // Assignment lets go of the old object, on which this was the last handle.
  second = std::make_unique<Tracked>();
  EXPECT_EQ(Tracked::destroyed, 1);
  second.Release();
  EXPECT_EQ(Tracked::destroyed, 2);
}

TEST_F(SmartRefTest, AHandleOnNothingIsNotValid) {
  EXPECT_FALSE(SmartRef<Tracked>().IsValid());
  EXPECT_FALSE(SmartRef<Tracked>(std::unique_ptr<Tracked>()).IsValid());
}

TEST_F(SmartRefTest, AssigningTheSameObjectKeepsItAlive) {
  SmartRef<Tracked> handle(std::make_unique<Tracked>());
  SmartRef<Tracked> other = handle;
  handle = handle;  // NOLINT: assigning to itself is the case at hand
  handle = other;
  other.Release();
  EXPECT_TRUE(handle.IsValid());
  // A share lost in either assignment would have destroyed the object by now; a share too many
  // would keep the count at 0 after the last release below.
  EXPECT_EQ(Tracked::destroyed, 0);
  handle.Release();
  EXPECT_EQ(Tracked::destroyed, 1);
}

struct Storage : Tracked {
  int kind = 0;
};
struct Unrelated {
  int field = 0;
};
// The subclass sits at an offset from its base, which the subclass handle must follow.
struct MachineStorage : Unrelated, Storage {
  int code = 42;
};

TEST_F(SmartRefTest, ASubclassHandleSharesTheCount) {
  for (const bool subclassFirst : {false, true}) {
    // The fixture clears the count once per test, not per round of this loop.
    Tracked::destroyed = 0;
    SmartRef<Storage> storage(std::make_unique<MachineStorage>());
    SmartRef<MachineStorage> machine = storage.As<MachineStorage>();
    EXPECT_EQ(machine->code, 42);
    // The cast adjusts the subclass pointer to its base part, so the comparison holds wherever
    // that part lies in the object.
    EXPECT_EQ(static_cast<Storage*>(machine.Get()), storage.Get());
    (subclassFirst ? machine.Release() : storage.Release());
    EXPECT_EQ(Tracked::destroyed, 0);
    (subclassFirst ? storage.Release() : machine.Release());
    EXPECT_EQ(Tracked::destroyed, 1);
  }
}

// Each link holds the last handle on the next, which may be of another type.
struct Link;
struct OtherLink;

struct Link : Tracked {
  ~Link() override {
    Tracked::deepest = std::max(Tracked::deepest, ++Tracked::depth);
    // Released by hand, while depth is still raised. Left to the member's own destruction, it
    // would happen after the decrement and nesting would go unseen.
    next.Release();
    --Tracked::depth;
  }
  SmartRef<OtherLink> next;
};

struct OtherLink : Tracked {
  ~OtherLink() override {
    Tracked::deepest = std::max(Tracked::deepest, ++Tracked::depth);
    next.Release();
    --Tracked::depth;
  }
  SmartRef<Link> next;
};

TEST_F(SmartRefTest, ALongChainIsFreedWithoutNesting) {
  constexpr int kPairs = 50'000;
  SmartRef<Link> head(std::make_unique<Link>());
  // A plain pointer that takes no share, so head stays the one handle on the first link.
  Link* last = head.Get();
  for (int pair = 0; pair < kPairs; ++pair) {
    last->next = std::make_unique<OtherLink>();
    last->next->next = std::make_unique<Link>();
    last = last->next->next.Get();
  }
  head.Release();
  // 50,000 pairs and the head make 100,001 objects, all gone when Release returns.
  EXPECT_EQ(Tracked::destroyed, 2 * kPairs + 1);
  // Each destructor had finished before the next began, so a Release made inside a destructor puts
  // off the deletion. Freed recursively, the chain would nest 100,001 deep and could exhaust the
  // stack.
  EXPECT_EQ(Tracked::deepest, 1);
}

TEST_F(SmartRefTest, ReachingThroughAnEmptyHandleStopsTheProcess) {
  SmartRef<Tracked> handle(std::make_unique<Tracked>());
  handle.Release();
  // The death test runs the statement in a child process, so the failed assertion does not end the
  // test program.
  EXPECT_DEATH(static_cast<void>(*handle), "Assertion `mObject' failed");
}

}  // namespace
}  // namespace korvel
