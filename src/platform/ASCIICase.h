// Letter case of ASCII alone, whatever the process locale says: the C library's case-insensitive
// comparisons follow the locale, which a host application may have set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

constexpr uint8_t LowerASCII(uint8_t byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + 32) : byte;
}

// Negative, zero or positive, bytes compared unsigned with ASCII letters folded; a text that is
// the start of the other sorts first.
constexpr int32_t CompareIgnoringASCIICase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const int32_t x = LowerASCII(a[i]);
    const int32_t y = LowerASCII(b[i]);
    if (x != y) return x - y;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The text with its ASCII letters in lower case, a key under which names that differ only in
// letter case meet.
inline std::string LoweredASCII(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(LowerASCII(static_cast<uint8_t>(c)));
  return lowered;
}

constexpr bool StartsWithIgnoringASCIICase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         CompareIgnoringASCIICase(text.substr(0, start.size()), start) == 0;
}

}  // namespace korvel
