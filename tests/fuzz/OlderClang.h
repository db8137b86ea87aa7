// Lets a clang older than 15 build the fuzzer: its standard library declares source_location only
// for compilers with the builtin that a newer clang has, so this gives the class from the older
// builtins. The fuzz preset includes it before every file.
#pragma once

#if defined(__cplusplus) && defined(__clang__) && __clang_major__ < 15
#include <cstdint>

namespace std {

struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           uint_least32_t line = __builtin_LINE(),
                                           const char* function = __builtin_FUNCTION()) noexcept {
    source_location place;
    place.mFile = file;
    place.mLine = line;
    place.mFunction = function;
    return place;
  }
  constexpr const char* file_name() const noexcept { return mFile; }
  constexpr uint_least32_t line() const noexcept { return mLine; }
  constexpr uint_least32_t column() const noexcept { return 0; }
  constexpr const char* function_name() const noexcept { return mFunction; }

  const char* mFile = "";
  uint_least32_t mLine = 0;
  const char* mFunction = "";
};

}  // namespace std
#endif
