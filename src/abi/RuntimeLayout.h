// Names for the offsets and sizes that generated code asks its build target for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/RuntimeRecords.h"

namespace korvel {

enum class LayoutField : int32_t {
#define LAYOUT_FIELD(name, id, ...) name = id,
#include "abi/RuntimeLayout.def"
};

enum class LayoutRecord : int32_t {
#define LAYOUT_RECORD(name, id, ...) name = id,
#include "abi/RuntimeLayout.def"
};

// Each build checks the column of its own pointer width against the structs that the host uses.
#define LAYOUT_FIELD(name, id, record, member, narrow, wide) \
  static_assert(offsetof(record, member) == (sizeof(void*) == 4 ? (narrow) : (wide)));
#define LAYOUT_RECORD(record, id, narrow, wide) \
  static_assert(sizeof(record) == (sizeof(void*) == 4 ? (narrow) : (wide)));
#include "abi/RuntimeLayout.def"

}  // namespace korvel
