// Hashes for tables whose keys come from script text or script data: names, literals, link names,
// dictionary keys. A script can choose its keys, so a fixed hash would let it send every key to one
// bin and make each lookup walk all the others. These hashes are keyed with a secret drawn once per
// process, so no text can be written to collide in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// The bytes' hash under this process's key.
uint64_t SeededHash(std::string_view bytes);

// The same with the ASCII letters of either case taken as one: equal for "Foo" and "fOO".
uint64_t SeededHashIgnoringCase(std::string_view bytes);

// An integer's hash under this process's key.
uint64_t SeededHash(uint64_t value);

// The hasher of unordered containers keyed by text or by integers of script origin.
struct SeededHasher {
  using is_transparent = void;
  size_t operator()(std::string_view bytes) const { return SeededHash(bytes); }
  size_t operator()(const std::string& bytes) const { return SeededHash(std::string_view(bytes)); }
  size_t operator()(uint64_t value) const { return SeededHash(value); }
};

}  // namespace korvel
