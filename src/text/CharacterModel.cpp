/*
 * Reads a text's bytes as characters by the rules of its encoding. The TextView constructor
 * settles one of four models, and the methods switch on it. Decode is the basic step, and Next and
 * the two-byte walks are built on it. OffsetOfChar and CharsBefore convert between character
 * indexes and byte offsets, while CharStart moves an offset back to where its character begins.
 */
#include "text/CharacterModel.h"

#include <algorithm>
#include <cstring>

#include "text/Characters.h"
#include "text/TextEncoding.h"

namespace korvel {

bool IsBigEndianEncoding(TextEncoding encoding) {
  return encoding == kEncodingUTF16BE || encoding == kEncodingUTF32BE;
}

void StoreUnit(char* at, uint32_t unit, int32_t unitSize, bool bigEndian) {
  for (int32_t i = 0; i < unitSize; ++i) {
    // With two bytes, 0x20AC is stored as 20 AC in big-endian order (shifts 8, then 0) and as AC
    // 20 otherwise.
    const int32_t shift = 8 * (bigEndian ? unitSize - 1 - i : i);
    at[i] = static_cast<char>(unit >> shift);
  }
}

TextView::TextView(const KORVstring& text, TextEncoding encoding)
    : mRecord(text.Record()), mBytes(text.CString()), mLength(text.Length()) {
  mTables = &GetScriptCharTables(encoding);
  if (encoding == kEncodingUTF8 || encoding == kEncodingASCII) {
    mModel = CharModel::kUTF8;
  } else if (IsUTF16Encoding(encoding) || IsUTF32Encoding(encoding)) {
    mModel = CharModel::kUnits;
    mUnitSize = IsUTF16Encoding(encoding) ? 2 : 4;
    mBigEndian = IsBigEndianEncoding(encoding);
  } else {
    mModel = mTables->mDoubleByte ? CharModel::kDoubleByte : CharModel::kBytes;
  }
}

uint32_t TextView::Unit(int64_t offset) const {
  uint32_t unit = 0;
  // A unit cut short by the end reads its absent bytes as zero: in two-byte units a lone 0x41
  // gives 0x4100 big-endian and 0x41 little-endian.
  const int64_t available = std::min<int64_t>(mUnitSize, mLength - offset);
  for (int64_t i = 0; i < available; ++i) {
    const auto byte = static_cast<uint8_t>(mBytes[offset + i]);
    unit |= uint32_t{byte} << (8 * (mBigEndian ? mUnitSize - 1 - i : i));
  }
  return unit;
}

uint32_t TextView::Decode(int64_t offset, int64_t& next) const {
  // A zero byte in the text also decodes to 0, so a loop must end on the offset, not on the code.
  if (offset >= mLength) return next = mLength, 0;
  const auto byte = static_cast<uint8_t>(mBytes[offset]);
  switch (mModel) {
    case CharModel::kUTF8: {
      const char* p = mBytes + offset;
      const uint32_t code = DecodeUTF8AndAdvance(p, mBytes + mLength);
      next = p - mBytes;
      return code;
    }
    case CharModel::kUnits:
      next = std::min<int64_t>(offset + mUnitSize, mLength);
      return Unit(offset);
    case CharModel::kDoubleByte:
      // A lead byte with nothing after it falls through and counts as one byte, which keeps next
      // within the text.
      if (mTables->mParse[byte] && offset + 1 < mLength) {
        next = offset + 2;
        return byte * 256U + static_cast<uint8_t>(mBytes[offset + 1]);
      }
      [[fallthrough]];
    case CharModel::kBytes: next = offset + 1; return byte;
  }
  return 0;
}

int64_t TextView::Next(int64_t offset) const {
  int64_t next;
  Decode(offset, next);
  return next;
}

uint32_t TextView::Folded(uint32_t code) const {
  if (mModel == CharModel::kUTF8 || mModel == CharModel::kUnits) return UpperCaseCodePoint(code);
  return code < 256 ? mTables->mUpper[code] : code;
}

int64_t TextView::OffsetOfChar(int64_t index) const {
  switch (mModel) {
    case CharModel::kUTF8: {
      if (IsSevenBit()) return std::clamp<int64_t>(index, 0, mLength);
      const char* p = mBytes;
      AdvanceUTF8(p, mBytes + mLength, index);
      return p - mBytes;
    }
    case CharModel::kUnits:
      // The first test also keeps the product from overflowing for a huge index. With 5 bytes in
      // two-byte units, index 2 gives 4 and index 3 gives min(6, 5) = 5.
      return index >= mLength ? mLength : std::min(index * mUnitSize, mLength);
    case CharModel::kBytes: return std::min(index, mLength);
    case CharModel::kDoubleByte: {
      int64_t offset = 0;
      // Walks from the start, since a trail byte may have the value of a lead byte and cannot be
      // told apart by itself.
      for (; index > 0 && offset < mLength; --index) offset = Next(offset);
      return offset;
    }
  }
  return 0;
}

int64_t TextView::CharsBefore(int64_t offset) const {
  offset = std::clamp<int64_t>(offset, 0, mLength);
  switch (mModel) {
    case CharModel::kUTF8: {
      if (IsSevenBit()) return offset;
      const size_t ascii = SevenBitPrefix(mBytes, offset);
      return ascii + std::count_if(mBytes + ascii, mBytes + offset,
                                   [](char byte) { return !IsUTF8Continuation(byte); });
    }
    case CharModel::kUnits: {
      const int64_t whole = mLength - mLength % mUnitSize;
      // Rounds up, so an offset inside a unit counts that unit. With 5 bytes in two-byte units
      // whole is 4, and offsets 3 and 5 both give 2.
      return (std::min(offset, whole) + mUnitSize - 1) / mUnitSize;
    }
    case CharModel::kBytes: return offset;
    case CharModel::kDoubleByte: {
      int64_t count = 0;
      for (int64_t at = 0; at < offset; at = Next(at)) ++count;
      return count;
    }
  }
  return 0;
}

int64_t TextView::CharStart(int64_t offset) const {
  if (offset <= 0) return offset;
  switch (mModel) {
    case CharModel::kUTF8:
      while (offset > 0 && offset < mLength && IsUTF8Continuation(mBytes[offset])) --offset;
      return offset;
    case CharModel::kUnits: return offset - offset % mUnitSize;
    case CharModel::kBytes: return offset;
    case CharModel::kDoubleByte: {
      if (offset > mLength) return offset;
      int64_t at = 0;
      // Stops at the character that holds the offset, or at the last character when the offset is
      // the length.
      for (int64_t next; (next = Next(at)) <= offset && next < mLength;) at = next;
      if (offset < mLength) return at;
      // For the bytes 41 81, with 81 a lead byte, offset 2 stops the walk at 1 and answers 1, the
      // start of the unfinished character.
      const bool loneLead = at == mLength - 1 && mTables->mParse[static_cast<uint8_t>(mBytes[at])];
      return loneLead ? at : offset;
    }
  }
  return offset;
}

bool TextView::IsCaseless() const {
  switch (mModel) {
    case CharModel::kUTF8: return IsCaselessUTF8(mBytes, mLength);
    case CharModel::kUnits: return false;
    case CharModel::kDoubleByte:
    case CharModel::kBytes: return mTables->IsCaseless(mBytes, static_cast<int32_t>(mLength));
  }
  return false;
}

}  // namespace korvel
