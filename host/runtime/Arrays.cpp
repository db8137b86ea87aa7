// Arrays: made by CreateArray and RuntimeCreateStructureArray, reached by compiled code through
// their implementation tables. The elements lie unboxed, one after another, the last subscript
// varying fastest. Each element type has two tables: a short path for one dimension, whose routines
// take exactly their arguments, and one for any number, whose routines take the subscripts as C
// variable arguments. Subscripts count from 0 to the upper bound in every dimension; a subscript
// outside raises OutOfBoundsException from every entry, checked or not, so that no access leaves
// the elements. A size beyond what can be had raises OutOfMemoryException.
//
// The bytes past the elements, up to the room of their block, are always zero, so that an array
// grows without writing its new elements: a large block is mapped from the system, whose pages take
// no memory until they are touched, and it grows and shrinks by remapping rather than copying.
//
// Strings and objects in an array hold a reference each, and a read gives one to the caller. An
// element that leaves the array is released only once the array is whole again, since releasing an
// object may run a destructor that uses the same array.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "abi/RuntimeRecords.h"
#include "host/HostRuntime.h"
#include "host/runtime/HostArrays.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"
#include "text/KORVstring.h"

namespace korvel {
namespace {

// The most bytes that one array's elements may take: a quarter of a 64-bit address space's
// usable part, or of a 32-bit one.
constexpr size_t kMaxArrayBytes = size_t{1} << (sizeof(size_t) == 8 ? 38 : 30);
// Blocks of at least this room are mapped from the system; smaller ones come from the heap.
constexpr size_t kMappedBytes = size_t{1} << 20;

struct ElementKind {
  ArrayElementCode mCode;
  // Releases count elements; null for elements that hold no reference.
  void (*mReleaseAll)(unsigned char* elements, size_t count);
};

struct HostArray {
  // The header, the table and the elements, where generated code reads them. Their block has
  // mRoom bytes, and those past the mCount elements are zero.
  ArrayObject mObject;
  const ElementKind* mKind;
  size_t mCount;
  size_t mRoom;
  size_t mElementSize;
  int32_t mDimensions;
  int32_t mUpperBound;    // Of the first dimension.
  int32_t* mUpperBounds;  // mDimensions of them: &mUpperBound for one dimension, else owned.
  HostString mStructureName;
};
static_assert(std::is_standard_layout_v<HostArray>);
static_assert(offsetof(HostArray, mObject) == 0);

HostArray* Of(ArrayObject* array) { return reinterpret_cast<HostArray*>(array); }

HostClass* ViewClass();
ArrayObject* Viewed(ArrayObject* view);

// The array whose elements these are: a view's is the viewed array's.
HostArray* Storage(ArrayObject* array) {
  while (ClassOf(&array->mHeader) == ViewClass()) array = Viewed(array);
  return Of(array);
}

[[noreturn]] __attribute__((noinline, cold)) void OutOfBounds() {
  RaiseHostException("OutOfBoundsException");
}
[[noreturn]] __attribute__((noinline, cold)) void OutOfMemory() {
  RaiseHostException("OutOfMemoryException");
}

bool IsMapped(size_t room) { return room >= kMappedBytes; }

// The room of a block for that many bytes: a mapped block takes whole pages.
size_t RoomFor(size_t bytes) {
  if (!IsMapped(bytes)) return std::max<size_t>(bytes, 1);
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// A block of zeros, or null when the memory cannot be had.
unsigned char* NewBlock(size_t room) {
  if (!IsMapped(room)) return static_cast<unsigned char*>(std::calloc(room, 1));
  void* block = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : static_cast<unsigned char*>(block);
}

void FreeBlock(unsigned char* block, size_t room) {
  if (IsMapped(room)) {
    munmap(block, room);
  } else {
    std::free(block);
  }
}

size_t UsedBytes(const HostArray& array) { return array.mCount * array.mElementSize; }

// Moves the elements to a block with room for that many bytes, at least those in use; false when
// the memory cannot be had, and the array is then as it was.
bool Rehouse(HostArray& array, size_t bytes) {
  const size_t room = RoomFor(bytes);
  if (room == array.mRoom) return true;
  unsigned char* block = nullptr;
  if (IsMapped(room) && IsMapped(array.mRoom)) {
    void* moved = mremap(array.mObject.mElements, array.mRoom, room, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return false;
    block = static_cast<unsigned char*>(moved);
  } else {
    block = NewBlock(room);
    if (!block) return false;
    std::memcpy(block, array.mObject.mElements, std::min(UsedBytes(array), room));
    FreeBlock(array.mObject.mElements, array.mRoom);
  }
  array.mObject.mElements = block;
  array.mRoom = room;
  return true;
}

// The first element from the index on that has a byte other than zero, or the count. Zero
// elements hold nothing to release or copy, and a run of them, such as the untouched part of a
// large block, is passed over a page at a time.
size_t NextNonZero(const unsigned char* elements, size_t size, size_t index, size_t count) {
  static const unsigned char kZeros[4096] = {};
  const size_t end = count * size;
  for (size_t offset = index * size; offset < end; offset += sizeof kZeros) {
    if (std::memcmp(elements + offset, kZeros, std::min(end - offset, sizeof kZeros)) != 0) {
      while (elements[offset] == 0) ++offset;
      return offset / size;
    }
  }
  return count;
}

void ReleaseElements(HostArray& array, unsigned char* elements, size_t count) {
  if (array.mKind->mReleaseAll && count) array.mKind->mReleaseAll(elements, count);
}

HostClass* ArrayClass() {
  static HostClass* type = [] {
    HostClass* made =
        DefineClass("_HostArray", nullptr, sizeof(HostArray) - offsetof(ArrayObject, mTable));
    KV_ASSERT(made->mDataOffset == offsetof(ArrayObject, mTable));
    made->mNative.mDestroy = [](HostObject object) {
      HostArray& array = *Of(reinterpret_cast<ArrayObject*>(object));
      ReleaseElements(array, array.mObject.mElements, array.mCount);
      FreeBlock(array.mObject.mElements, array.mRoom);
      if (array.mUpperBounds != &array.mUpperBound) delete[] array.mUpperBounds;
      RemoveReference(array.mStructureName);
    };
    return made;
  }();
  return type;
}

// The element count for the bounds, or OutOfMemoryException; a bound below -1 is out of bounds.
// An element counts as a byte at least, so that a structure without fields has a bounded count.
size_t CountFor(const int32_t* upperBounds, int32_t dimensions, size_t elementSize) {
  size_t count = 1;
  for (int32_t dimension = 0; dimension < dimensions; ++dimension) {
    if (upperBounds[dimension] < -1) OutOfBounds();
    const auto extent = static_cast<size_t>(int64_t{upperBounds[dimension]} + 1);
    if (__builtin_mul_overflow(count, extent, &count)) OutOfMemory();
  }
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, std::max<size_t>(elementSize, 1), &bytes) ||
      bytes > kMaxArrayBytes) {
    OutOfMemory();
  }
  return count;
}

// Room for at least that many bytes of elements, twice the room when it can be had; what is there
// stays.
void Reserve(HostArray& array, size_t bytes) {
  if (bytes <= array.mRoom) return;
  if (bytes > kMaxArrayBytes) OutOfMemory();
  const size_t doubled = std::min(std::max(bytes, array.mRoom * 2), kMaxArrayBytes);
  if (!Rehouse(array, doubled) && !Rehouse(array, bytes)) OutOfMemory();
}

// Zeroes the bytes from the end of the elements to the given end, where elements were; a large
// block first gives back the pages that it no longer needs.
void Vacate(HostArray& array, size_t end) {
  const size_t used = UsedBytes(array);
  if (IsMapped(array.mRoom)) {
    const size_t room = std::max(RoomFor(used), kMappedBytes);
    if (room < array.mRoom && mremap(array.mObject.mElements, array.mRoom, room, 0) != MAP_FAILED) {
      array.mRoom = room;
    }
  }
  std::memset(array.mObject.mElements + used, 0, std::min(end, array.mRoom) - used);
}

unsigned char* At(HostArray& array, size_t index) {
  return array.mObject.mElements + index * array.mElementSize;
}

// The position of an element of a one-dimensional array.
inline size_t Index1(const HostArray& array, int32_t subscript) {
  const auto index = static_cast<size_t>(static_cast<uint32_t>(subscript));
  if (index >= array.mCount) OutOfBounds();
  return index;
}

// The position of the element at the first subscript and those that follow it in the arguments.
size_t IndexN(const HostArray& array, int32_t first, va_list more) {
  size_t index = 0;
  for (int32_t dimension = 0; dimension < array.mDimensions; ++dimension) {
    const int32_t upper = array.mUpperBounds[dimension];
    const int32_t subscript = dimension ? va_arg(more, int32_t) : first;
    if (subscript < 0 || subscript > upper) OutOfBounds();
    index = index * (static_cast<size_t>(upper) + 1) + static_cast<size_t>(subscript);
  }
  return index;
}

// How elements of one type hold references, order and compare.
template <typename T>
struct Element {
  static void Retain(T) {}
  static void Release(T) {}
  static bool Less(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
      // A NaN sorts after every number, and with the other NaNs.
      return !std::isnan(a) && (std::isnan(b) || a < b);
    } else {
      return a < b;
    }
  }
  static bool Equal(T a, T b) { return a == b; }
};
template <>
struct Element<HostString> {
  static void Retain(HostString text) { AddReference(text); }
  static void Release(HostString text) { RemoveReference(text); }
  static bool Less(HostString a, HostString b) { return runtime::RuntimeStringCompare(a, b) < 0; }
  static bool Equal(HostString a, HostString b) { return runtime::RuntimeStringCompare(a, b) == 0; }
};
template <>
struct Element<HostObject> {
  static void Retain(HostObject object) { LockObject(object); }
  static void Release(HostObject object) { UnlockObject(object); }
  static bool Less(HostObject, HostObject) { return false; }
  static bool Equal(HostObject a, HostObject b) { return a == b; }
};

template <typename T>
constexpr bool kHoldsReferences = std::is_same_v<T, HostString> || std::is_same_v<T, HostObject>;

template <typename T>
T* Typed(HostArray& array) {
  return reinterpret_cast<T*>(array.mObject.mElements);
}

template <typename T>
void ReleaseAll(unsigned char* elements, size_t count) {
  T* typed = reinterpret_cast<T*>(elements);
  for (size_t index = NextNonZero(elements, sizeof(T), 0, count); index < count;
       index = NextNonZero(elements, sizeof(T), index + 1, count)) {
    Element<T>::Release(typed[index]);
  }
}

// Element access. A structure element is read as its address and written from one.
template <typename T>
T Get1(ArrayObject* object, int32_t subscript) {
  HostArray& array = *Of(object);
  T element = Typed<T>(array)[Index1(array, subscript)];
  Element<T>::Retain(element);
  return element;
}

template <typename T>
T GetN(ArrayObject* object, int32_t subscript, ...) {
  HostArray& array = *Of(object);
  va_list more;
  va_start(more, subscript);
  const size_t index = IndexN(array, subscript, more);
  va_end(more);
  T element = Typed<T>(array)[index];
  Element<T>::Retain(element);
  return element;
}

template <typename T>
void Store(HostArray& array, size_t index, T value) {
  Element<T>::Retain(value);
  Element<T>::Release(std::exchange(Typed<T>(array)[index], value));
}

template <typename T>
void Set1(ArrayObject* object, T value, int32_t subscript) {
  HostArray& array = *Of(object);
  Store(array, Index1(array, subscript), value);
}

template <typename T>
void SetN(ArrayObject* object, T value, int32_t subscript, ...) {
  HostArray& array = *Of(object);
  va_list more;
  va_start(more, subscript);
  const size_t index = IndexN(array, subscript, more);
  va_end(more);
  Store(array, index, value);
}

void* GetStructure1(ArrayObject* object, int32_t subscript) {
  HostArray& array = *Of(object);
  return At(array, Index1(array, subscript));
}

void* GetStructureN(ArrayObject* object, int32_t subscript, ...) {
  HostArray& array = *Of(object);
  va_list more;
  va_start(more, subscript);
  const size_t index = IndexN(array, subscript, more);
  va_end(more);
  return At(array, index);
}

void SetStructure1(ArrayObject* object, const void* value, int32_t subscript) {
  HostArray& array = *Of(object);
  std::memmove(At(array, Index1(array, subscript)), value, array.mElementSize);
}

void SetStructureN(ArrayObject* object, const void* value, int32_t subscript, ...) {
  HostArray& array = *Of(object);
  va_list more;
  va_start(more, subscript);
  const size_t index = IndexN(array, subscript, more);
  va_end(more);
  std::memmove(At(array, index), value, array.mElementSize);
}

// The bytes of elements that left the array, released once it is whole again.
class Leaving {
 public:
  explicit Leaving(HostArray& array) : mArray(array) {}
  Leaving(const Leaving&) = delete;
  Leaving& operator=(const Leaving&) = delete;

  // An element that holds nothing to release is left where it is.
  void Take(const unsigned char* element) {
    if (!mArray.mKind->mReleaseAll) return;
    mBytes.insert(mBytes.end(), element, element + mArray.mElementSize);
    ++mCount;
  }
  ~Leaving() { ReleaseElements(mArray, mBytes.data(), mCount); }

 private:
  HostArray& mArray;
  std::vector<unsigned char> mBytes;
  size_t mCount = 0;
};

void SetCount(HostArray& array, size_t count) {
  array.mCount = count;
  const auto extent = [&](int32_t dimension) {
    return static_cast<uint32_t>(array.mUpperBounds[dimension] + 1);
  };
  array.mObject.mDirectCount = array.mDimensions == 1   ? static_cast<uint32_t>(count)
                               : array.mDimensions == 2 ? extent(0)
                                                        : 0;
  array.mObject.mDirectColumns = array.mDimensions == 2 ? extent(1) : 0;
}

void SetUpperBounds(HostArray& array, const int32_t* upperBounds, size_t count) {
  std::copy(upperBounds, upperBounds + array.mDimensions, array.mUpperBounds);
  SetCount(array, count);
}

// Keeps the elements whose subscripts still exist; new elements are zero.
void Resize(HostArray& array, const int32_t* upperBounds) {
  const size_t count = CountFor(upperBounds, array.mDimensions, array.mElementSize);
  const size_t size = array.mElementSize;
  if (array.mDimensions == 1) {
    Leaving leaving(array);
    const size_t used = UsedBytes(array);
    if (count < array.mCount) {
      if (array.mKind->mReleaseAll) {
        for (size_t index = NextNonZero(array.mObject.mElements, size, count, array.mCount);
             index < array.mCount;
             index = NextNonZero(array.mObject.mElements, size, index + 1, array.mCount)) {
          leaving.Take(At(array, index));
        }
      }
      SetUpperBounds(array, upperBounds, count);
      Vacate(array, used);
    } else {
      Reserve(array, count * size);
      SetUpperBounds(array, upperBounds, count);
    }
    return;
  }
  const size_t room = RoomFor(count * size);
  unsigned char* resized = NewBlock(room);
  if (!resized) OutOfMemory();
  Leaving leaving(array);
  std::vector<int32_t> subscripts(static_cast<size_t>(array.mDimensions), 0);
  // The new block is zero already.
  for (size_t index = NextNonZero(array.mObject.mElements, size, 0, array.mCount);
       index < array.mCount;
       index = NextNonZero(array.mObject.mElements, size, index + 1, array.mCount)) {
    size_t rest = index;
    for (int32_t dimension = array.mDimensions; dimension-- > 0;) {
      const auto extent = static_cast<size_t>(array.mUpperBounds[dimension]) + 1;
      subscripts[static_cast<size_t>(dimension)] = static_cast<int32_t>(rest % extent);
      rest /= extent;
    }
    size_t target = 0;
    bool kept = true;
    for (int32_t dimension = 0; dimension < array.mDimensions && kept; ++dimension) {
      const int32_t subscript = subscripts[static_cast<size_t>(dimension)];
      kept = subscript <= upperBounds[dimension];
      target = target * (static_cast<size_t>(upperBounds[dimension]) + 1) +
               static_cast<size_t>(subscript);
    }
    if (kept) {
      std::memcpy(resized + target * size, At(array, index), size);
    } else {
      leaving.Take(At(array, index));
    }
  }
  FreeBlock(array.mObject.mElements, array.mRoom);
  array.mObject.mElements = resized;
  array.mRoom = room;
  SetUpperBounds(array, upperBounds, count);
}

void Redim1(ArrayObject* object, int32_t upperBound) { Resize(*Of(object), &upperBound); }

void RedimN(ArrayObject* object, int32_t first, ...) {
  HostArray& array = *Of(object);
  std::vector<int32_t> upperBounds{first};
  va_list more;
  va_start(more, first);
  for (int32_t dimension = 1; dimension < array.mDimensions; ++dimension) {
    upperBounds.push_back(va_arg(more, int32_t));
  }
  va_end(more);
  Resize(array, upperBounds.data());
}

// Insert, Remove and the searches work on one dimension.
HostArray& OneDimension(ArrayObject* object) {
  HostArray& array = *Storage(object);
  if (array.mDimensions != 1) OutOfBounds();
  return array;
}

// Makes room for an element at the index, and answers its slot for the caller to fill.
unsigned char* OpenSlot(HostArray& array, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) > array.mCount) OutOfBounds();
  if (array.mCount >= static_cast<size_t>(INT32_MAX)) OutOfMemory();
  Reserve(array, UsedBytes(array) + array.mElementSize);
  unsigned char* slot = At(array, static_cast<size_t>(index));
  if (static_cast<size_t>(index) < array.mCount) {
    std::memmove(slot + array.mElementSize, slot,
                 (array.mCount - static_cast<size_t>(index)) * array.mElementSize);
  }
  SetCount(array, array.mCount + 1);
  array.mUpperBound = static_cast<int32_t>(array.mCount) - 1;
  return slot;
}

// The value is the caller's own copy, never one of the elements that opening the slot moves.
template <typename T>
void Insert(ArrayObject* object, int32_t index, T value) {
  *reinterpret_cast<T*>(OpenSlot(OneDimension(object), index)) = value;
  Element<T>::Retain(value);
}

void InsertStructure(ArrayObject* object, int32_t index, const void* value) {
  HostArray& array = OneDimension(object);
  // The value may lie in the elements themselves, which growing and moving change.
  const auto* bytes = static_cast<const unsigned char*>(value);
  std::vector<unsigned char> copy;
  const auto address = reinterpret_cast<uintptr_t>(bytes);
  if (address >= reinterpret_cast<uintptr_t>(At(array, 0)) &&
      address < reinterpret_cast<uintptr_t>(array.mObject.mElements + array.mRoom)) {
    copy.assign(bytes, bytes + array.mElementSize);
    bytes = copy.data();
  }
  std::memcpy(OpenSlot(array, index), bytes, array.mElementSize);
}

void Remove(ArrayObject* object, int32_t index) {
  HostArray& array = OneDimension(object);
  const size_t at = Index1(array, index);
  Leaving leaving(array);
  leaving.Take(At(array, at));
  std::memmove(At(array, at), At(array, at + 1), (array.mCount - at - 1) * array.mElementSize);
  SetCount(array, array.mCount - 1);
  std::memset(At(array, array.mCount), 0, array.mElementSize);
  array.mUpperBound = static_cast<int32_t>(array.mCount) - 1;
}

// Puts element order[k] at k, for every k.
void Permute(HostArray& array, const std::vector<size_t>& order) {
  const size_t size = array.mElementSize;
  // Elements without bytes have nothing to move.
  if (size == 0) return;
  std::vector<unsigned char> moved(order.size() * size);
  for (size_t k = 0; k < order.size(); ++k)
    std::memcpy(&moved[k * size], At(array, order[k]), size);
  if (!moved.empty()) std::memcpy(array.mObject.mElements, moved.data(), moved.size());
}

template <typename T>
void Sort(ArrayObject* object) {
  HostArray& array = OneDimension(object);
  if constexpr (!std::is_same_v<T, HostObject> && !std::is_same_v<T, bool>) {
    std::stable_sort(Typed<T>(array), Typed<T>(array) + array.mCount, Element<T>::Less);
  }
}

void SortNothing(ArrayObject* object) { OneDimension(object); }

// Orders the array as Sort does and puts the elements of each companion, which must be at least as
// long, in the same order. Nothing moves when a companion is missing or short.
template <typename T>
void SortWith(ArrayObject* object, ...) {
  HostArray& array = OneDimension(object);
  std::vector<HostArray*> arrays{&array};
  va_list companions;
  va_start(companions, object);
  while (ArrayObject* companion = va_arg(companions, ArrayObject*)) {
    HostArray* other = Storage(companion);
    if (other->mDimensions != 1 || other->mCount < array.mCount) {
      va_end(companions);
      OutOfBounds();
    }
    if (std::ranges::find(arrays, other) == arrays.end()) arrays.push_back(other);
  }
  va_end(companions);
  std::vector<size_t> order(array.mCount);
  std::iota(order.begin(), order.end(), size_t{0});
  if constexpr (!std::is_same_v<T, HostObject> && !std::is_same_v<T, bool>) {
    const T* elements = Typed<T>(array);
    std::stable_sort(order.begin(), order.end(), [elements](size_t a, size_t b) {
      return Element<T>::Less(elements[a], elements[b]);
    });
  }
  for (HostArray* each : arrays) Permute(*each, order);
}

template <typename T>
int32_t IndexOf(ArrayObject* object, T value, int32_t start) {
  HostArray& array = OneDimension(object);
  if (start < 0) OutOfBounds();
  const T* elements = Typed<T>(array);
  for (auto index = static_cast<size_t>(start); index < array.mCount; ++index) {
    if (Element<T>::Equal(elements[index], value)) return static_cast<int32_t>(index);
  }
  return -1;
}

int32_t IndexOfStructure(ArrayObject* object, const void* value, int32_t start) {
  HostArray& array = OneDimension(object);
  if (start < 0) OutOfBounds();
  for (auto index = static_cast<size_t>(start); index < array.mCount; ++index) {
    if (std::memcmp(At(array, index), value, array.mElementSize) == 0) {
      return static_cast<int32_t>(index);
    }
  }
  return -1;
}

std::mt19937_64& Shuffler() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// Any number of dimensions: the elements change places, the bounds stay.
void Shuffle(ArrayObject* object) {
  HostArray& array = *Of(object);
  std::vector<size_t> order(array.mCount);
  std::iota(order.begin(), order.end(), size_t{0});
  std::shuffle(order.begin(), order.end(), Shuffler());
  Permute(array, order);
}

int32_t UpperBound(ArrayObject* object, int32_t dimension) {
  const HostArray& array = *Of(object);
  if (dimension < 1 || dimension > array.mDimensions) OutOfBounds();
  return array.mUpperBounds[dimension - 1];
}

// A view of an array of objects as an array of an ancestor class or interface: the same elements,
// reached through the viewed array's own table, and only objects of the viewed array's element
// class may be stored through it.
struct ArrayView {
  ArrayObject mObject;
  ArrayObject* mViewed;  // Holds a reference.
  ClassInfo* mElementClass;
};
static_assert(std::is_standard_layout_v<ArrayView>);

HostClass* ViewClass() {
  static HostClass* type = [] {
    HostClass* made =
        DefineClass("_HostArrayView", nullptr, sizeof(ArrayView) - offsetof(ArrayObject, mTable));
    KV_ASSERT(made->mDataOffset == offsetof(ArrayObject, mTable));
    made->mNative.mDestroy = [](HostObject object) {
      UnlockObject(&reinterpret_cast<ArrayView*>(object)->mViewed->mHeader);
    };
    return made;
  }();
  return type;
}

ArrayView& ViewOf(ArrayObject* view) { return *reinterpret_cast<ArrayView*>(view); }
ArrayObject* Viewed(ArrayObject* view) { return ViewOf(view).mViewed; }

void CheckStored(ArrayObject* view, HostObject value) {
  if (value && !runtime::RuntimeObjectIsa(value, ViewOf(view).mElementClass)) {
    RaiseHostException("IllegalCastException");
  }
}

template <typename Function, typename... Arguments>
auto Forward(CodeAddress entry, ArrayObject* view, Arguments... arguments) {
  return reinterpret_cast<Function*>(entry)(Viewed(view), arguments...);
}

HostObject ViewGet(ArrayObject* view, int32_t index) {
  return Forward<HostObject(ArrayObject*, int32_t)>(Viewed(view)->mTable->mGetChecked, view, index);
}
void ViewSet(ArrayObject* view, HostObject value, int32_t index) {
  CheckStored(view, value);
  Forward<void(ArrayObject*, HostObject, int32_t)>(Viewed(view)->mTable->mSetChecked, view, value,
                                                   index);
}
void ViewRedim(ArrayObject* view, int32_t upperBound) {
  Forward<void(ArrayObject*, int32_t)>(Viewed(view)->mTable->mRedim, view, upperBound);
}
void ViewInsert(ArrayObject* view, int32_t index, HostObject value) {
  CheckStored(view, value);
  Forward<void(ArrayObject*, int32_t, HostObject)>(Viewed(view)->mTable->mInsert, view, index,
                                                   value);
}
void ViewRemove(ArrayObject* view, int32_t index) {
  Forward<void(ArrayObject*, int32_t)>(Viewed(view)->mTable->mRemove, view, index);
}
void ViewSort(ArrayObject* view) { Forward<void(ArrayObject*)>(Viewed(view)->mTable->mSort, view); }
int32_t ViewIndexOf(ArrayObject* view, HostObject value, int32_t start) {
  return Forward<int32_t(ArrayObject*, HostObject, int32_t)>(Viewed(view)->mTable->mIndexOf, view,
                                                             value, start);
}
void ViewShuffle(ArrayObject* view) {
  Forward<void(ArrayObject*)>(Viewed(view)->mTable->mShuffle, view);
}
int32_t ViewUBound(ArrayObject* view, int32_t dimension) {
  return Forward<int32_t(ArrayObject*, int32_t)>(Viewed(view)->mTable->mUBound, view, dimension);
}

template <typename F>
CodeAddress Address(F* function) {
  return reinterpret_cast<CodeAddress>(function);
}

template <typename T>
const ArrayImplementationTable* TableOf(bool oneDimension) {
  static const ArrayImplementationTable tables[2] = {
      {Address(&GetN<T>), Address(&SetN<T>), Address(&GetN<T>), Address(&SetN<T>), Address(&RedimN),
       Address(&Insert<T>), Address(&Remove), Address(&Sort<T>), Address(&SortWith<T>),
       Address(&IndexOf<T>), Address(&Shuffle), Address(&UpperBound)},
      {Address(&Get1<T>), Address(&Set1<T>), Address(&Get1<T>), Address(&Set1<T>), Address(&Redim1),
       Address(&Insert<T>), Address(&Remove), Address(&Sort<T>), Address(&SortWith<T>),
       Address(&IndexOf<T>), Address(&Shuffle), Address(&UpperBound)},
  };
  return &tables[oneDimension];
}

const ArrayImplementationTable* StructureTable(bool oneDimension) {
  static const ArrayImplementationTable tables[2] = {
      {Address(&GetStructureN), Address(&SetStructureN), Address(&GetStructureN),
       Address(&SetStructureN), Address(&RedimN), Address(&InsertStructure), Address(&Remove),
       Address(&SortNothing), Address(&SortWith<bool>), Address(&IndexOfStructure),
       Address(&Shuffle), Address(&UpperBound)},
      {Address(&GetStructure1), Address(&SetStructure1), Address(&GetStructure1),
       Address(&SetStructure1), Address(&Redim1), Address(&InsertStructure), Address(&Remove),
       Address(&SortNothing), Address(&SortWith<bool>), Address(&IndexOfStructure),
       Address(&Shuffle), Address(&UpperBound)},
  };
  return &tables[oneDimension];
}

HostArray& MakeArray(const ArrayImplementationTable* (*table)(bool), const ElementKind& kind,
                     size_t elementSize, const std::vector<int32_t>& upperBounds) {
  const auto dimensions = static_cast<int32_t>(upperBounds.size());
  if (!KV_CHECK(dimensions >= 1, "an array has a dimension")) OutOfBounds();
  const size_t count = CountFor(upperBounds.data(), dimensions, elementSize);
  const size_t room = RoomFor(count * elementSize);
  unsigned char* elements = NewBlock(room);
  if (!elements) OutOfMemory();
  HostObject object = NewObject(ArrayClass());
  HostArray& array = *Of(reinterpret_cast<ArrayObject*>(object));
  array.mObject.mTable = table(dimensions == 1);
  array.mKind = &kind;
  array.mObject.mElements = elements;
  array.mRoom = room;
  array.mElementSize = elementSize;
  array.mDimensions = dimensions;
  array.mUpperBounds =
      dimensions == 1 ? &array.mUpperBound : new int32_t[static_cast<size_t>(dimensions)];
  SetUpperBounds(array, upperBounds.data(), count);
  return array;
}

template <typename T, ArrayElementCode kCode>
HostObject MakeTyped(const std::vector<int32_t>& upperBounds) {
  static const ElementKind kind{kCode, kHoldsReferences<T> ? &ReleaseAll<T> : nullptr};
  // An object array's element is the reference itself, so its size is a pointer's.
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  return &MakeArray(&TableOf<T>, kind, sizeof(T), upperBounds).mObject.mHeader;
}

std::vector<int32_t> BoundsFrom(int32_t dimensions, va_list bounds) {
  std::vector<int32_t> upperBounds;
  upperBounds.reserve(static_cast<size_t>(std::max(dimensions, 0)));
  for (int32_t dimension = 0; dimension < dimensions; ++dimension) {
    upperBounds.push_back(va_arg(bounds, int32_t));
  }
  return upperBounds;
}

}  // namespace

HostObject NewHostArray(ArrayElementCode code, const std::vector<int32_t>& upperBounds) {
  using C = ArrayElementCode;
  switch (code) {
    case C::kInt32: return MakeTyped<int32_t, C::kInt32>(upperBounds);
    case C::kSingle: return MakeTyped<float, C::kSingle>(upperBounds);
    case C::kDouble: return MakeTyped<double, C::kDouble>(upperBounds);
    case C::kString: return MakeTyped<HostString, C::kString>(upperBounds);
    case C::kObject: return MakeTyped<HostObject, C::kObject>(upperBounds);
    case C::kUInt8: return MakeTyped<uint8_t, C::kUInt8>(upperBounds);
    case C::kInt8: return MakeTyped<int8_t, C::kInt8>(upperBounds);
    case C::kUInt16: return MakeTyped<uint16_t, C::kUInt16>(upperBounds);
    case C::kInt16: return MakeTyped<int16_t, C::kInt16>(upperBounds);
    case C::kUInt32: return MakeTyped<uint32_t, C::kUInt32>(upperBounds);
    case C::kColor: return MakeTyped<uint32_t, C::kColor>(upperBounds);
    case C::kUInt64: return MakeTyped<uint64_t, C::kUInt64>(upperBounds);
    case C::kInt64: return MakeTyped<int64_t, C::kInt64>(upperBounds);
    case C::kCurrency: return MakeTyped<int64_t, C::kCurrency>(upperBounds);
    case C::kPtr: return MakeTyped<void*, C::kPtr>(upperBounds);
    case C::kBoolean: return MakeTyped<bool, C::kBoolean>(upperBounds);
    case C::kStructure: break;
  }
  KV_CHECK(false, "an array element code");
  return nullptr;
}

HostObject NewHostStructureArray(HostString typeName, int32_t size,
                                 const std::vector<int32_t>& upperBounds) {
  static const ElementKind kind{ArrayElementCode::kStructure, nullptr};
  if (!KV_CHECK(size >= 0, "a structure has a size")) size = 0;
  HostArray& array = MakeArray(&StructureTable, kind, static_cast<size_t>(size), upperBounds);
  AddReference(typeName);
  array.mStructureName = typeName;
  return &array.mObject.mHeader;
}

ArrayElementCode ElementCodeOf(ArrayObject* array) { return Storage(array)->mKind->mCode; }
int32_t DimensionsOf(ArrayObject* array) { return Storage(array)->mDimensions; }

ArrayObject* AsHostArray(HostObject object) {
  const HostClass* type = ClassOf(object);
  return type == ArrayClass() || type == ViewClass() ? reinterpret_cast<ArrayObject*>(object)
                                                     : nullptr;
}

namespace runtime {

HostObject CreateArray(int32_t dimensions, int32_t code, ...) {
  va_list bounds;
  va_start(bounds, code);
  const std::vector<int32_t> upperBounds = BoundsFrom(dimensions, bounds);
  va_end(bounds);
  return NewHostArray(static_cast<ArrayElementCode>(code), upperBounds);
}

HostObject RuntimeCreateStructureArray(HostString typeName, int32_t dimensions, int32_t size, ...) {
  va_list bounds;
  va_start(bounds, size);
  const std::vector<int32_t> upperBounds = BoundsFrom(dimensions, bounds);
  va_end(bounds);
  return NewHostStructureArray(typeName, size, upperBounds);
}

namespace {

// The variant's array when it has the dimensions and passes the test, with a reference for the
// caller; nil for nil.
template <typename Test>
HostObject CheckedArray(HostObject variant, int32_t dimensions, Test passes) {
  if (!variant) return nullptr;
  ArrayObject* array = AsHostArray(variant);
  if (!array || Storage(array)->mDimensions != dimensions || !passes(*Storage(array))) {
    RaiseHostException("TypeMismatchException");
  }
  LockObject(variant);
  return variant;
}

}  // namespace

HostObject VariantArrayAssignmentWithTypeCheck(const void* kind, HostObject variant,
                                               int32_t dimensions) {
  // Element codes are small numbers; anything else is a class record.
  constexpr uintptr_t kLastCode = 4095;
  const auto value = reinterpret_cast<uintptr_t>(kind);
  if (value <= kLastCode) {
    return CheckedArray(variant, dimensions, [value](HostArray& array) {
      return static_cast<uintptr_t>(array.mKind->mCode) == value;
    });
  }
  auto* type = const_cast<ClassInfo*>(static_cast<const ClassInfo*>(kind));
  return CheckedArray(variant, dimensions, [type](HostArray& array) {
    if (array.mKind->mCode != ArrayElementCode::kObject) return false;
    const HostObject* elements = Typed<HostObject>(array);
    for (size_t index = NextNonZero(array.mObject.mElements, sizeof(HostObject), 0, array.mCount);
         index < array.mCount; index = NextNonZero(array.mObject.mElements, sizeof(HostObject),
                                                   index + 1, array.mCount)) {
      if (!RuntimeObjectIsa(elements[index], type)) return false;
    }
    return true;
  });
}

HostObject RuntimeCreateArrayCastWrapper(HostObject array, ClassInfo* elementClass) {
  static const ArrayImplementationTable table = {
      Address(&ViewGet),     Address(&ViewSet),     Address(&ViewGet),
      Address(&ViewSet),     Address(&ViewRedim),   Address(&ViewInsert),
      Address(&ViewRemove),  Address(&ViewSort),    Address(&SortWith<HostObject>),
      Address(&ViewIndexOf), Address(&ViewShuffle), Address(&ViewUBound),
  };
  ArrayObject* viewed = AsHostArray(array);
  // Only one dimension is ever viewed; nil stays nil.
  if (!viewed || Storage(viewed)->mDimensions != 1) {
    LockObject(array);
    return array;
  }
  HostObject object = NewObject(ViewClass());
  ArrayView& view = ViewOf(reinterpret_cast<ArrayObject*>(object));
  view.mObject.mTable = &table;
  LockObject(array);
  view.mViewed = viewed;
  view.mElementClass = elementClass;
  return object;
}

HostObject VariantStructureArrayAssignmentWithTypeCheck(HostString typeName, HostObject variant,
                                                        int32_t dimensions) {
  return CheckedArray(variant, dimensions, [typeName](HostArray& array) {
    return array.mKind->mCode == ArrayElementCode::kStructure &&
           KORVstring(array.mStructureName) == KORVstring(typeName);
  });
}

}  // namespace runtime
}  // namespace korvel
