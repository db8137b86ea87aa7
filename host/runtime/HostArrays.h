// The host's arrays as the host's own code makes and reads them; compiled code reaches the same
// arrays through their implementation tables.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/PluginRecords.h"
#include "abi/RuntimeRecords.h"

namespace korvel {

// A new array of default elements with one reference for the caller; an upper bound of -1 makes a
// dimension empty. Null for structures, which need their size.
HostObject NewHostArray(ArrayElementCode code, const std::vector<int32_t>& upperBounds);

// A one-dimensional array's upper bound, and its element, through its table.
inline int32_t UpperBoundOf(ArrayObject* array) {
  return reinterpret_cast<int32_t (*)(ArrayObject*, int32_t)>(array->mTable->mUBound)(array, 1);
}
template <typename T>
T ElementOf(ArrayObject* array, int32_t index) {
  return reinterpret_cast<T (*)(ArrayObject*, int32_t, ...)>(array->mTable->mGetChecked)(array,
                                                                                         index);
}

}  // namespace korvel
