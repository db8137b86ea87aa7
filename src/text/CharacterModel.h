// How the string operations see the characters of a text, by its encoding: UTF-8 and ASCII by code
// point, the UTF-16 and UTF-32 forms by unit in their own byte order, two-byte encodings through
// their lead bytes, every other encoding by the byte. Offsets are 0-based bytes; no step reads
// past the text, whatever its bytes.
#pragma once

#include <cstdint>

#include "text/KORVstring.h"
#include "text/ScriptCharTables.h"

namespace korvel {

enum class CharModel { kUTF8, kUnits, kDoubleByte, kBytes };

class TextView {
 public:
  explicit TextView(const KORVstring& text) : TextView(text, text.Encoding()) {}
  // The text's bytes read as text of another encoding: a needle given in no encoding is read as
  // text of the encoding it is searched in.
  TextView(const KORVstring& text, TextEncoding encoding);

  const char* Bytes() const { return mBytes; }
  int64_t Length() const { return mLength; }
  CharModel Model() const { return mModel; }
  const ScriptCharTables& Tables() const { return *mTables; }
  int32_t UnitSize() const { return mUnitSize; }

  // The code of the character at the offset, and the offset after it.
  uint32_t Decode(int64_t offset, int64_t& next) const;
  int64_t Next(int64_t offset) const;
  // The code as a search that ignores letter case sees it.
  uint32_t Folded(uint32_t code) const;

  // The offset where the 0-based character index begins; the length when the text is shorter.
  int64_t OffsetOfChar(int64_t index) const;
  // The number of characters that begin before the offset; a last unit cut short is none.
  int64_t CharsBefore(int64_t offset) const;
  int64_t CharCount() const { return CharsBefore(mLength); }
  // The start of the character that holds the byte at the offset. At or past the end that is
  // the offset itself, except in the unit forms, which keep to whole units, and after a lead
  // byte that has lost its trail byte.
  int64_t CharStart(int64_t offset) const;
  // Whether no character has another case, so that exact byte comparison finds the same.
  bool IsCaseless() const;
  // Whether every byte is below 0x80, so that in the UTF-8 model each byte is a character. The
  // record remembers the answer.
  bool IsSevenBit() const { return HasOnlySevenBitBytes(mRecord); }

 private:
  uint32_t Unit(int64_t offset) const;

  StringRecord* mRecord;  // borrowed, as are its bytes
  const char* mBytes;
  int64_t mLength;
  CharModel mModel;
  int32_t mUnitSize = 1;
  bool mBigEndian = false;
  const ScriptCharTables* mTables;
};

// Writes a code point or unit in the byte order of a unit encoding.
void StoreUnit(char* at, uint32_t unit, int32_t unitSize, bool bigEndian);
bool IsBigEndianEncoding(TextEncoding encoding);

}  // namespace korvel
