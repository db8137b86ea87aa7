// The identifiers with a fixed meaning to the compiler, each held once so that every stage compares
// against and builds from the same text.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/KORVstring.h"

namespace korvel {

enum class KnownName : uint8_t {
#define KNOWN_NAME(name, text) name,
#include "compiler/core/symbols/KnownNames.def"
};

inline constexpr uint32_t kKnownNameCount = 0
#define KNOWN_NAME(name, text) +1
#include "compiler/core/symbols/KnownNames.def"
    ;

// The text as written in the table.
std::string_view KnownNameText(KnownName name);

// The same text as a process-wide UTF-8 string, made on first use and never changed.
const KORVstring& WellKnownName(KnownName name);

}  // namespace korvel
