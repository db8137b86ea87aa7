// The host's arrays through their tables, as compiled code calls them: what a script cannot
// arrange, such as a destructor that changes the array its object is leaving.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "abi/RuntimeRecords.h"
#include "host/HostObjects.h"
#include "host/ScriptHost.h"
#include "host/runtime/HostArrays.h"

namespace korvel {
namespace {

ArrayObject* AsArray(const ObjectRef& array) { return reinterpret_cast<ArrayObject*>(array.get()); }

ObjectRef NewArray(ArrayElementCode code, const std::vector<int32_t>& upperBounds) {
  return ObjectRef::Adopt(NewHostArray(code, upperBounds));
}

template <typename T>
struct Table {
  ArrayObject* mArray;
  const ArrayImplementationTable& Entries() const { return *mArray->mTable; }
  T Get(int32_t index) const {
    return reinterpret_cast<T (*)(ArrayObject*, int32_t)>(Entries().mGetChecked)(mArray, index);
  }
  void Set(T value, int32_t index) const {
    reinterpret_cast<void (*)(ArrayObject*, T, int32_t)>(Entries().mSetChecked)(mArray, value,
                                                                                index);
  }
  void Insert(int32_t index, T value) const {
    reinterpret_cast<void (*)(ArrayObject*, int32_t, T)>(Entries().mInsert)(mArray, index, value);
  }
  void Remove(int32_t index) const {
    reinterpret_cast<void (*)(ArrayObject*, int32_t)>(Entries().mRemove)(mArray, index);
  }
  void Redim(int32_t upperBound) const {
    reinterpret_cast<void (*)(ArrayObject*, int32_t)>(Entries().mRedim)(mArray, upperBound);
  }
  void Sort() const { reinterpret_cast<void (*)(ArrayObject*)>(Entries().mSort)(mArray); }
  int32_t UBound() const { return UpperBoundOf(mArray); }
};

template <typename Action>
std::string RaisedClass(Action action) {
  try {
    action();
  } catch (const ScriptException& exception) {
    return ClassNameOf(exception.Exception());
  }
  return "nothing";
}

// The array that a Meddler's destructor changes, and how.
ArrayObject* gMeddled = nullptr;
enum class Meddling { kAppend, kEmpty } gMeddling = Meddling::kAppend;
int gDestroyed = 0;

// An object whose destructor grows or empties gMeddled, as a script's destructor may.
HostObject NewMeddler() {
  static HostClass* type = [] {
    HostClass* made = DefineClass("_ArraysTestMeddler", nullptr, 0);
    made->mNative.mDestroy = [](HostObject) {
      ++gDestroyed;
      const Table<HostObject> meddled{gMeddled};
      if (gMeddling == Meddling::kAppend) {
        for (int i = 0; i < 40; ++i) meddled.Insert(meddled.UBound() + 1, nullptr);
      } else {
        meddled.Redim(-1);
      }
    };
    return made;
  }();
  return NewObject(type);
}

TEST(ArraysTest, DestructorsMayChangeTheArrayTheirObjectLeaves) {
  for (Meddling meddling : {Meddling::kAppend, Meddling::kEmpty}) {
    gMeddling = meddling;
    const ObjectRef array = NewArray(ArrayElementCode::kObject, {3});
    gMeddled = AsArray(array);
    const Table<HostObject> objects{gMeddled};
    for (int32_t index = 0; index <= 3; ++index) {
      const ObjectRef meddler = ObjectRef::Adopt(NewMeddler());
      objects.Set(meddler.get(), index);
    }
    gDestroyed = 0;
    objects.Set(nullptr, 0);
    // Emptying the array lets the other three go as well.
    EXPECT_EQ(gDestroyed, meddling == Meddling::kAppend ? 1 : 4);
    if (objects.UBound() >= 1) objects.Remove(1);
    if (objects.UBound() >= 0) objects.Redim(0);
    const int32_t upper = objects.UBound();
    for (int32_t index = 0; index <= upper; ++index) objects.Set(nullptr, index);
    EXPECT_EQ(gDestroyed, 4) << static_cast<int>(meddling);
    gMeddled = nullptr;
  }
}

TEST(ArraysTest, GrowingSortingAndRefusing) {
  const ObjectRef array = NewArray(ArrayElementCode::kDouble, {-1});
  const Table<double> reals{AsArray(array)};
  for (int32_t i = 0; i < 100000; ++i) reals.Insert(reals.UBound() + 1, 100000 - i);
  EXPECT_EQ(reals.UBound(), 99999);
  EXPECT_EQ(reals.Get(99999), 1.0);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  reals.Redim(3);
  reals.Set(nan, 0);
  reals.Set(-1, 2);
  reals.Sort();
  EXPECT_EQ(reals.Get(0), -1.0);
  EXPECT_EQ(reals.Get(1), 99997.0);
  EXPECT_EQ(reals.Get(2), 99999.0);
  EXPECT_TRUE(std::isnan(reals.Get(3)));

  EXPECT_EQ(RaisedClass([&] { reals.Insert(5, 0); }), "OutOfBoundsException");
  EXPECT_EQ(RaisedClass([&] { reals.Remove(4); }), "OutOfBoundsException");
  EXPECT_EQ(RaisedClass([&] { reals.Redim(-2); }), "OutOfBoundsException");
  EXPECT_EQ(reals.UBound(), 3);

  // A companion shorter than the array stops SortWith before anything moves.
  const ObjectRef shorter = NewArray(ArrayElementCode::kInt32, {2});
  reals.Set(-5, 3);
  auto sortWith = reinterpret_cast<void (*)(ArrayObject*, ...)>(reals.Entries().mSortWith);
  EXPECT_EQ(RaisedClass([&] { sortWith(reals.mArray, AsArray(shorter), nullptr); }),
            "OutOfBoundsException");
  EXPECT_EQ(reals.Get(3), -5.0);
  EXPECT_EQ(RaisedClass([] {
              NewArray(ArrayElementCode::kInt64, {INT32_MAX, INT32_MAX, 7});
            }),
            "OutOfMemoryException");
}

// Objects among zeros, some at the edges of pages, are released wherever they lie: by a shrink
// and with the array.
TEST(ArraysTest, ObjectsAmongZerosAreReleasedWhereverTheyLie) {
  static HostClass* counted = [] {
    HostClass* made = DefineClass("_ArraysTestCounted", nullptr, 0);
    made->mNative.mDestroy = [](HostObject) { ++gDestroyed; };
    return made;
  }();
  gDestroyed = 0;
  {
    const ObjectRef array = NewArray(ArrayElementCode::kObject, {2999});
    const Table<HostObject> objects{AsArray(array)};
    for (int32_t index : {0, 511, 512, 1023, 1024, 2047, 2999}) {
      const ObjectRef object = ObjectRef::Adopt(NewObject(counted));
      objects.Set(object.get(), index);
    }
    objects.Redim(1023);
    EXPECT_EQ(gDestroyed, 3);
    EXPECT_TRUE(ObjectRef::Adopt(objects.Get(1023)));
  }
  EXPECT_EQ(gDestroyed, 7);
}

size_t ResidentBytes() {
  size_t pages = 0;
  size_t resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A Redim writes no element: memory is taken only where elements are written, and elements that
// come back after a shrink are zero, in large blocks and small ones.
TEST(ArraysTest, ElementsTakeMemoryOnlyWhereWrittenAndComeBackZero) {
  constexpr int32_t kLarge = 100'000'000;  // 800 MB, which a 32-bit process's array may take.
  const size_t before = ResidentBytes();
  for (const std::vector<int32_t>& steps :
       {std::vector<int32_t>{kLarge, 1000, 3, 200'000, 10, kLarge / 2, kLarge},
        std::vector<int32_t>{1000, 3, 200, 10, 300'000}}) {
    const ObjectRef array = NewArray(ArrayElementCode::kDouble, {-1});
    const Table<double> reals{AsArray(array)};
    // The elements written so far, which a shrink leaves behind.
    std::vector<int32_t> written;
    for (int32_t upper : steps) {
      const int32_t previous = reals.UBound();
      reals.Redim(upper);
      for (int32_t index : written) {
        if (index > previous and index <= upper) {
          EXPECT_EQ(reals.Get(index), 0.0) << index << " of " << upper;
        }
      }
      for (int32_t index : {0, upper / 2, upper - 1}) {
        reals.Set(9, index);
        written.push_back(index);
      }
      reals.Remove(upper);
      reals.Insert(upper, 8);
      reals.Remove(upper);
      written.push_back(upper);
    }
    EXPECT_EQ(reals.Get(0), 9.0);
    EXPECT_EQ(reals.UBound(), steps.back() - 1);
  }
  EXPECT_LT(ResidentBytes() - before, size_t{64} << 20);
}

}  // namespace
}  // namespace korvel
