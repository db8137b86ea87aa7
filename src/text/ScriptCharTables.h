// The byte tables of an encoding through which the string operations treat text that is neither
// UTF-8 nor Unicode units: which bytes lead a two-byte character, the case of single bytes, and
// their collation rank. Made on first use of an encoding and kept for the process.
#pragma once

#include <cstdint>

#include "text/StringRecord.h"

namespace korvel {

struct ScriptCharTables {
  uint8_t mParse[256];  // 1 for the bytes that begin a two-byte character
  uint8_t mUpper[256];
  uint8_t mLower[256];
  uint8_t mRank[256];  // the place of each byte in mSort
  uint8_t mSort[256];  // the byte values in collation order
  bool mDoubleByte;    // whether any byte begins a two-byte character

  // Whether the bytes read the same in either case, so that a search ignoring case may compare
  // bytes. Only single bytes change case.
  bool IsCaseless(const char* bytes, int32_t length) const;
};

// The tables of an encoding. kEncodingNone has those of Mac OS Roman; UTF-8, ASCII and the
// Unicode forms those of ASCII. The answer lives as long as the process.
const ScriptCharTables& GetScriptCharTables(TextEncoding encoding);

inline bool IsDoubleByteEncoding(TextEncoding encoding) {
  return GetScriptCharTables(encoding).mDoubleByte;
}

}  // namespace korvel
