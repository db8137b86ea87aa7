// What the tests of the string operations share: strings in the encodings that they use, and the
// handle that takes over a returned record's count.
#pragma once

#include <string>
#include <string_view>

#include "text/KORVstring.h"
#include "text/StringOps.h"
#include "text/TextEncoding.h"

namespace korvel {

inline constexpr TextEncoding kShiftJIS = 0x0A01;
inline constexpr TextEncoding kWindowsLatin1 = 0x0500;

inline KORVstring Taken(StringRecord* record) {
  KORVstring text;
  text.Adopt(record);
  return text;
}

// The UTF-8 text in another encoding, which must hold it.
inline KORVstring In(TextEncoding encoding, std::string_view utf8) {
  return ConvertTextEncoding(KORVstring(utf8), encoding);
}

// The text of a result as UTF-8, for comparing with a literal.
inline std::string AsUTF8(const KORVstring& text) {
  return std::string(ConvertToUTF8(text).View());
}

}  // namespace korvel
