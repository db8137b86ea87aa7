// Arrays of every element kind but structures: made by CreateArray, reached by compiled code
// through their implementation tables. Subscripts count from 0 to the upper bound, in every
// dimension; a subscript outside raises OutOfBoundsException, with or without bounds checking,
// so that no access leaves the elements. Strings and objects in an array hold a reference each,
// and a read gives one for the caller.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "abi/RuntimeRecords.h"
#include "host/HostRuntime.h"
#include "host/runtime/HostArrays.h"
#include "host/runtime/RuntimeRoutines.h"
#include "support/Failure.h"

namespace korvel {
namespace {

struct ArrayStore {
  virtual ~ArrayStore() = default;
  std::vector<int32_t> mUpperBounds;
};

// The fields after the header; the table comes first, where generated code reads it.
struct ArrayFields {
  const ArrayImplementationTable* mTable;
  ArrayStore* mStore;
};

HostClass* ArrayClass() {
  static HostClass* type = [] {
    HostClass* made = DefineClass("_HostArray", nullptr, sizeof(ArrayFields));
    KV_ASSERT(made->mDataOffset == offsetof(ArrayObject, mTable));
    made->mNative.mDestroy = [](HostObject object) {
      delete reinterpret_cast<ArrayFields*>(InstanceData(object, *ArrayClass()))->mStore;
    };
    return made;
  }();
  return type;
}

ArrayStore& StoreOf(ArrayObject* array) {
  return *reinterpret_cast<ArrayFields*>(InstanceData(&array->mHeader, *ArrayClass()))->mStore;
}

// What an element holds a reference on.
void Retain(HostString text) { AddReference(text); }
void Retain(HostObject object) { LockObject(object); }
template <typename T>
void Retain(T) {}
void Release(HostString text) { RemoveReference(text); }
void Release(HostObject object) { UnlockObject(object); }
template <typename T>
void Release(T) {}

template <typename T>
struct TypedStore final : ArrayStore {
  std::unique_ptr<T[]> mElements;  // Value-initialised: zeros, nil.
  size_t mCount = 0;
  ~TypedStore() override {
    for (size_t index = 0; index < mCount; ++index) Release(mElements[index]);
  }
};

// The position of the element at the first subscript and those that follow it in the arguments.
size_t ElementIndex(const ArrayStore& store, int32_t first, va_list more) {
  size_t index = 0;
  for (size_t dimension = 0; dimension < store.mUpperBounds.size(); ++dimension) {
    const int32_t upper = store.mUpperBounds[dimension];
    const int32_t subscript = dimension ? va_arg(more, int32_t) : first;
    if (subscript < 0 || subscript > upper) RaiseHostException("OutOfBoundsException");
    index = index * static_cast<size_t>(upper + 1) + static_cast<size_t>(subscript);
  }
  return index;
}

template <typename T>
T* ElementsOf(ArrayObject* array) {
  return static_cast<TypedStore<T>&>(StoreOf(array)).mElements.get();
}

template <typename T>
T GetElement(ArrayObject* array, int32_t subscript, ...) {
  va_list subscripts;
  va_start(subscripts, subscript);
  const size_t index = ElementIndex(StoreOf(array), subscript, subscripts);
  va_end(subscripts);
  T element = ElementsOf<T>(array)[index];
  Retain(element);
  return element;
}

template <typename T>
void SetElement(ArrayObject* array, T value, int32_t subscript, ...) {
  va_list subscripts;
  va_start(subscripts, subscript);
  const size_t index = ElementIndex(StoreOf(array), subscript, subscripts);
  va_end(subscripts);
  T& element = ElementsOf<T>(array)[index];
  Retain(value);
  Release(std::exchange(element, value));
}

int32_t UpperBound(ArrayObject* array, int32_t dimension) {
  const std::vector<int32_t>& bounds = StoreOf(array).mUpperBounds;
  if (dimension < 1 || static_cast<size_t>(dimension) > bounds.size()) {
    RaiseHostException("OutOfBoundsException");
  }
  return bounds[static_cast<size_t>(dimension) - 1];
}

void Redim(ArrayObject*) { NotBuiltYet("Redim of an array"); }
void Insert(ArrayObject*) { NotBuiltYet("Insert into an array"); }
void Remove(ArrayObject*) { NotBuiltYet("Remove from an array"); }
void Sort(ArrayObject*) { NotBuiltYet("Sort of an array"); }
void SortWith(ArrayObject*) { NotBuiltYet("SortWith of arrays"); }
int32_t IndexOf(ArrayObject*) {
  NotBuiltYet("IndexOf in an array");
  return -1;
}
void Shuffle(ArrayObject*) { NotBuiltYet("Shuffle of an array"); }

template <typename T>
const ArrayImplementationTable* TableOf() {
  static const ArrayImplementationTable table = {
      reinterpret_cast<CodeAddress>(&GetElement<T>), reinterpret_cast<CodeAddress>(&SetElement<T>),
      reinterpret_cast<CodeAddress>(&GetElement<T>), reinterpret_cast<CodeAddress>(&SetElement<T>),
      reinterpret_cast<CodeAddress>(&Redim),         reinterpret_cast<CodeAddress>(&Insert),
      reinterpret_cast<CodeAddress>(&Remove),        reinterpret_cast<CodeAddress>(&Sort),
      reinterpret_cast<CodeAddress>(&SortWith),      reinterpret_cast<CodeAddress>(&IndexOf),
      reinterpret_cast<CodeAddress>(&Shuffle),       reinterpret_cast<CodeAddress>(&UpperBound),
  };
  return &table;
}

template <typename T>
HostObject MakeArray(const std::vector<int32_t>& upperBounds) {
  auto store = std::make_unique<TypedStore<T>>();
  store->mUpperBounds = upperBounds;
  size_t count = 1;
  for (int32_t upper : upperBounds) {
    if (__builtin_mul_overflow(count, static_cast<size_t>(upper + 1), &count)) {
      RaiseHostException("OutOfBoundsException");
    }
  }
  store->mElements = std::make_unique<T[]>(count);
  store->mCount = count;
  HostObject array = NewObject(ArrayClass());
  *reinterpret_cast<ArrayFields*>(InstanceData(array, *ArrayClass())) = {TableOf<T>(),
                                                                         store.release()};
  return array;
}

}  // namespace

HostObject NewHostArray(ArrayElementCode code, const std::vector<int32_t>& upperBounds) {
  switch (code) {
    case ArrayElementCode::kInt32: return MakeArray<int32_t>(upperBounds);
    case ArrayElementCode::kSingle: return MakeArray<float>(upperBounds);
    case ArrayElementCode::kDouble: return MakeArray<double>(upperBounds);
    case ArrayElementCode::kString: return MakeArray<HostString>(upperBounds);
    case ArrayElementCode::kObject: return MakeArray<HostObject>(upperBounds);
    case ArrayElementCode::kUInt8: return MakeArray<uint8_t>(upperBounds);
    case ArrayElementCode::kInt8: return MakeArray<int8_t>(upperBounds);
    case ArrayElementCode::kUInt16: return MakeArray<uint16_t>(upperBounds);
    case ArrayElementCode::kInt16: return MakeArray<int16_t>(upperBounds);
    case ArrayElementCode::kUInt32:
    case ArrayElementCode::kColor: return MakeArray<uint32_t>(upperBounds);
    case ArrayElementCode::kUInt64: return MakeArray<uint64_t>(upperBounds);
    case ArrayElementCode::kInt64:
    case ArrayElementCode::kCurrency: return MakeArray<int64_t>(upperBounds);
    case ArrayElementCode::kPtr: return MakeArray<void*>(upperBounds);
    case ArrayElementCode::kBoolean: return MakeArray<bool>(upperBounds);
    case ArrayElementCode::kStructure: NotBuiltYet("arrays of structures"); return nullptr;
  }
  KV_CHECK(false, "an unknown array element code");
  return nullptr;
}

namespace runtime {

HostObject CreateArray(int32_t dimensions, int32_t code, ...) {
  if (!KV_CHECK(dimensions >= 1, "an array has a dimension")) return nullptr;
  std::vector<int32_t> upperBounds;
  va_list bounds;
  va_start(bounds, code);
  for (int32_t dimension = 0; dimension < dimensions; ++dimension) {
    // Below -1 a dimension is as empty as at -1.
    upperBounds.push_back(std::max(va_arg(bounds, int32_t), -1));
  }
  va_end(bounds);
  return NewHostArray(static_cast<ArrayElementCode>(code), upperBounds);
}

}  // namespace runtime
}  // namespace korvel
