// The numbers and link names of the host's run-time routines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel {

enum class Intrinsic : int32_t {
  None = 0,
#define INTRINSIC(name, number, ...) name = number,
#include "abi/Intrinsics.def"
};

inline constexpr int32_t kQtyIntrinsics = 170;

// The state that the first RuntimeAppendToChain of a chain is given.
inline constexpr uint32_t kChainStart = 0xFFFFFFFF;

// By number; slot 0 is empty.
inline constexpr auto kIntrinsicLinkNames = [] {
  std::array<const char*, kQtyIntrinsics> names{""};
#define INTRINSIC(name, number, ...) names[number] = #name;
#include "abi/Intrinsics.def"
  return names;
}();

constexpr const char* IntrinsicLinkName(Intrinsic routine) {
  return kIntrinsicLinkNames[static_cast<size_t>(routine)];
}

// What code around a routine's calls may rely on.
enum IntrinsicTraits : uint32_t { kRunsNoScriptCode = 1 };

inline constexpr auto kIntrinsicTraits = [] {
  std::array<uint32_t, kQtyIntrinsics> traits{};
#define INTRINSIC(name, number, ...) traits[number] = 0 __VA_OPT__(| __VA_ARGS__);
#include "abi/Intrinsics.def"
  return traits;
}();

constexpr bool RunsScriptCode(Intrinsic routine) {
  return (kIntrinsicTraits[static_cast<size_t>(routine)] & kRunsNoScriptCode) == 0;
}

}  // namespace korvel
