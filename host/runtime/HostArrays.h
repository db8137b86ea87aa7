// The host's arrays as the host's own code makes and reads them; compiled code reaches the same
// arrays through their implementation tables.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/PluginRecords.h"
#include "abi/RuntimeRecords.h"

namespace korvel {

// A new array of default elements with one reference for the caller; an upper bound of -1 makes a
// dimension empty. Structures need their size: NewHostStructureArray.
HostObject NewHostArray(ArrayElementCode code, const std::vector<int32_t>& upperBounds);
// Elements of size bytes each, zeroed, and 0 for a structure without fields; the name is the
// structure type's, as arrays compare it.
HostObject NewHostStructureArray(HostString typeName, int32_t size,
                                 const std::vector<int32_t>& upperBounds);

// The object as an array; null when it is none.
ArrayObject* AsHostArray(HostObject object);
// What the array holds and how many dimensions it has.
ArrayElementCode ElementCodeOf(ArrayObject* array);
int32_t DimensionsOf(ArrayObject* array);

// A one-dimensional array's upper bound, and its element, through its table. A string or an
// object comes with a reference for the caller.
inline int32_t UpperBoundOf(ArrayObject* array) {
  return reinterpret_cast<int32_t (*)(ArrayObject*, int32_t)>(array->mTable->mUBound)(array, 1);
}
template <typename T>
T ElementOf(ArrayObject* array, int32_t index) {
  return reinterpret_cast<T (*)(ArrayObject*, int32_t)>(array->mTable->mGetChecked)(array, index);
}
// Adds the element at the end of a one-dimensional array; a string or an object gets a reference
// of the array's own.
template <typename T>
void AppendElement(ArrayObject* array, T value) {
  reinterpret_cast<void (*)(ArrayObject*, int32_t, T)>(array->mTable->mInsert)(
      array, UpperBoundOf(array) + 1, value);
}

}  // namespace korvel
