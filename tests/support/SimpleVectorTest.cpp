/*
 * These tests pin down how a growable array sizes its buffer, keeps its order and answers bad
 * positions. Most build a vector, change it and compare capacity, size and contents. The item type
 * is usually int, where an item's value often equals its first index, so a shifted or lost item
 * shows at once. A string and a shared pointer stand in where assignment or release of an item
 * matters. Failures are caught by a RecordingHandler, which must be alive before the bad calls are
 * made.
 */
#include "support/SimpleVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// Copies the items out so that a whole vector can be compared, and printed on a mismatch, in one
// expectation.
std::vector<int> Items(const SimpleVector<int>& vector) { return {vector.begin(), vector.end()}; }

// Pushes 0 to count - 1, so each item equals its index. The increment is set before the first push
// because it already decides the first capacity: with 100, one push gives 100.
SimpleVector<int> Counting(uint32_t count, uint32_t increment = 0) {
  SimpleVector<int> vector;
  vector.SetGrowthIncrement(increment);
  for (uint32_t item = 0; item < count; ++item) vector.push_back(static_cast<int>(item));
  return vector;
}

TEST(SimpleVectorTest, GrowsByItsIncrementOrByDoublingButNeverByFewerThanSixteen) {
  struct Case {
    uint32_t increment, pushes, capacity;
  };
  // An increment of 0 doubles: 33 pushes go 16, 32, 64. An increment of 4 is raised to 16, so 33
  // pushes go 16, 32, 48. One of 20 is used as it is: 20, then 40.
  const Case cases[] = {
      {0, 1, 16},  {0, 16, 16}, {0, 17, 32},   {0, 33, 64},     {0, 65, 128},
      {4, 17, 32}, {4, 33, 48}, {100, 1, 100}, {100, 101, 200}, {20, 21, 40},
  };
  for (const Case& c : cases) {
    const SimpleVector<int> vector = Counting(c.pushes, c.increment);
    EXPECT_EQ(vector.capacity(), c.capacity) << c.increment << " " << c.pushes;
    EXPECT_EQ(vector.size(), c.pushes);
    EXPECT_EQ(vector.peek_back(), static_cast<int>(c.pushes) - 1);
  }
}

TEST(SimpleVectorTest, GivesMemoryBackOnlyWhenMuchOfItIsSpare) {
  struct Case {
    uint32_t increment, capacity, count, capacityAfterErase;
  };
  // With increment 10, the 9 items left fit in 10 and the 18 left in 20. The 29 left keep all 40,
  // though 30 would hold them, because too little is spare.
  const Case cases[] = {
      {0, 64, 22, 32},  // 43 spare of 21 items
      {0, 64, 23, 64},  // 42 spare of 22
      {10, 40, 10, 10}, {10, 40, 19, 20}, {10, 40, 30, 40},
  };
  for (const Case& c : cases) {
    SimpleVector<int> vector = Counting(c.count, c.increment);
    // Pushing alone leaves less room (22 items end in a capacity of 32), so the starting capacity
    // is set by hand.
    vector.SetCapacity(c.capacity);
    vector.erase(0);
    EXPECT_EQ(vector.capacity(), c.capacityAfterErase) << c.increment << " " << c.count;
    EXPECT_EQ(vector.size(), c.count - 1);
    EXPECT_EQ(vector[0], 1);
    EXPECT_EQ(vector.peek_back(), static_cast<int>(c.count) - 1);
  }
}

TEST(SimpleVectorTest, InsertAndEraseKeepTheOrder) {
  SimpleVector<int> vector = {1, 2, 3};
  vector.insert(0, 0);
  // The item comes first and the index second. Index 4 equals the size here, which is allowed and
  // appends.
  vector.insert(9, 4);
  vector.insert(5, 2);
  EXPECT_EQ(Items(vector), (std::vector{0, 1, 5, 2, 3, 9}));
  vector.erase(2);
  vector.erase(4);
  vector.erase(0);
  EXPECT_EQ(Items(vector), (std::vector{1, 2, 3}));
  EXPECT_EQ(vector.pop_back(), 3);
  EXPECT_EQ(Items(vector), (std::vector{1, 2}));
}

TEST(SimpleVectorTest, ErasingLetsGoOfTheErasedItem) {
  const auto item = std::make_shared<int>(7);
  SimpleVector<std::shared_ptr<int>> vector;
  vector.push_back(item);
  vector.push_back(nullptr);
  vector.erase(0);
  // The null has moved down to slot 0. A count of 1 means that neither that slot nor the one left
  // behind at the end still holds the item.
  EXPECT_EQ(item.use_count(), 1);
}

TEST(SimpleVectorTest, WritingWithinTheCapacityExtendsTheVector) {
  SimpleVector<std::string> vector;
  vector.SetCapacity(16);
  // The vector is empty here, so writing at index 5 makes the size 6, and the five items before it
  // exist without having been assigned.
  vector[5] = "six";
  EXPECT_EQ(vector.size(), 6U);
  EXPECT_EQ(vector.peek_back(), "six");
}

TEST(SimpleVectorTest, CapacityBelowTheSizeDropsTheLastItems) {
  SimpleVector<int> vector = Counting(20);
  vector.SetCapacity(3);
  EXPECT_EQ(Items(vector), (std::vector{0, 1, 2}));
  vector.clear();
  EXPECT_TRUE(vector.empty());
  // Clearing gives the buffer back as well, not just the items.
  EXPECT_EQ(vector.capacity(), 0U);
}

TEST(SimpleVectorTest, ACopyIsIndependent) {
  SimpleVector<int> original = Counting(5, 8);
  SimpleVector<int> copy = original;
  // One change in place and one append: shared storage would let either show through in the
  // original.
  copy[0] = 100;
  copy.push_back(5);
  EXPECT_EQ(Items(original), (std::vector{0, 1, 2, 3, 4}));
  EXPECT_EQ(copy.capacity(), original.capacity());
  original = copy;
  EXPECT_EQ(Items(original), (std::vector{100, 1, 2, 3, 4, 5}));
}

TEST(SimpleVectorTest, BadPositionsAreReportedAndChangeNothing) {
  RecordingHandler failures;
  SimpleVector<int> vector = {4, 5};
  const SimpleVector<int>& reader = vector;
  SimpleVector<int> none;

  // Index 2 would not do for this: an index within the capacity extends a writable vector instead
  // of failing.
  EXPECT_EQ(vector[16], 0);
  EXPECT_EQ(reader[16], 0);
  EXPECT_EQ(none.pop_back(), 0);
  EXPECT_EQ(none.peek_back(), 0);
  vector.insert(6, 3);
  vector.erase(2);
  // The conditions stand in call order: both index reads and pop_back report "0", then come
  // peek_back, insert and erase.
  EXPECT_EQ(failures.TakeConditions(),
            (std::vector<std::string>{"0", "0", "0", "mQtyItems <= mBufItems and mQtyItems > 0",
                                      "index <= mQtyItems", "index < mQtyItems"}));
  EXPECT_EQ(Items(vector), (std::vector{4, 5}));
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace korvel
