/*
 * Implements a string as a handle to a counted record that carries its bytes, encoding and
 * seven-bit state. New text goes into a fresh record, which Adopt puts in place while releasing
 * the old one; MutableChar and Append write into an existing record only when this string is its
 * sole user. Joining and comparing bring differing encodings to a common one first. The seven-bit
 * state has to follow each change of bytes, so joins derive it from their parts and MutableChar
 * resets it.
 */
#include "text/KORVstring.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/ASCIICase.h"
#include "support/Failure.h"
#include "text/Characters.h"
#include "text/StringOps.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// Case folding for texts of different lengths: the upper-case mapping of Mac OS Roman.
constexpr std::array<uint8_t, 256> kFoldTable = [] {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<uint8_t>(byte);
  for (int letter = 'a'; letter <= 'z'; ++letter) table[letter] = static_cast<uint8_t>(letter - 32);
  constexpr uint8_t kPairs[][2] = {
      {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81},
      {0x8D, 0x82}, {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA},
      {0x93, 0xED}, {0x94, 0xEB}, {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1},
      {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD}, {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3},
      {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE}, {0xD8, 0xD9}, {0xF5, 0x49}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}();

// Equal lengths compare every byte with ASCII letters folded, as unsigned bytes; different
// lengths compare through the fold table as signed bytes, the shorter text first on a tie.
int32_t CompareTexts(std::string_view a, std::string_view b) {
  if (a.size() == b.size()) {
    for (size_t i = 0; i < a.size(); ++i) {
      const int x = LowerASCII(a[i]);
      const int y = LowerASCII(b[i]);
      if (x != y) return x - y;
    }
    return 0;
  }
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    // As signed bytes, folded values of 0x80 and above are negative and sort before ASCII.
    const auto x = static_cast<int8_t>(kFoldTable[static_cast<uint8_t>(a[i])]);
    const auto y = static_cast<int8_t>(kFoldTable[static_cast<uint8_t>(b[i])]);
    if (x != y) return x < y ? -1 : 1;
  }
  // Texts of different lengths are never equal, even when one begins with the other.
  return a.size() < b.size() ? -1 : 1;
}

KORVstring Joined(std::string_view a, std::string_view b, TextEncoding encoding,
                  SevenBitState sevenBit, bool toGrow = false) {
  const uint64_t length = uint64_t{a.size()} + b.size();
  KORVstring result;
  result.Adopt(CreateStringRecord(length, toGrow));
  if (StringRecord* record = result.Record()) {
    // Both parts are copied before the caller assigns the result, so they may be views of the
    // string being replaced.
    std::memcpy(record->Bytes(), a.data(), a.size());
    std::memcpy(record->Bytes() + a.size(), b.data(), b.size());
    record->mEncoding = encoding;
    SetSevenBitState(record, sevenBit);
  }
  return result;
}

// Asking of the parts, each of which is examined once in its life, spares examining the whole.
SevenBitState JoinedState(const KORVstring& a, const KORVstring& b) {
  // A high byte in either part is also in the whole, so the answer is exact. The second part is
  // not examined when the first already has one.
  return HasOnlySevenBitBytes(a.Record()) && HasOnlySevenBitBytes(b.Record()) ? kSevenBitOnly
                                                                              : kSevenBitNot;
}

const unsigned char kEmptyPString[1] = {0};
const char16_t kEmptyWString[1] = {0};

}  // namespace

KORVstring::KORVstring(const char* text, TextEncoding encoding) {
  if (text) Assign(text, std::strlen(text), encoding);
}

KORVstring::KORVstring(std::string_view bytes, TextEncoding encoding) {
  Assign(bytes.data(), bytes.size(), encoding);
}

KORVstring::KORVstring(const char16_t* units, uint64_t count) {
  Assign(units, count * 2, kEncodingUTF16);
}

// The bytes may belong to this string's own record: they are copied before Adopt releases it.
// SetEncoding and MutableChar depend on that order. When no record can be made, the string ends up
// empty.
void KORVstring::Assign(const void* bytes, uint64_t length, TextEncoding encoding) {
  StringRecord* record = CreateStringRecord(length);
  if (record) {
    if (bytes) std::memcpy(record->Bytes(), bytes, length);
    record->mEncoding = encoding;
  }
  Adopt(record);
}

// Changes only the label and converts no bytes. An ordinary record is relabelled in place, so
// other strings holding it see the new encoding too; one that IsSharedRecord reports is copied
// first.
void KORVstring::SetEncoding(TextEncoding encoding) {
  if (!mRecord) return;
  if (IsSharedRecord(mRecord)) {
    Assign(CString(), Length(), encoding);
  } else {
    mRecord->mEncoding = encoding;
  }
}

void KORVstring::NewBuffer(uint64_t length) { Adopt(CreateStringRecord(length)); }

// Adds no reference: the string takes over the one the caller holds. Null leaves the string
// without a record.
void KORVstring::Adopt(StringRecord* record) { RemoveReference(std::exchange(mRecord, record)); }

const unsigned char* KORVstring::PString() const {
  return mRecord ? mRecord->mText : kEmptyPString;
}

const char16_t* KORVstring::WString() const {
  if (!mRecord) return kEmptyWString;
  if (Encoding() != kEncodingUTF16 && Encoding() != kEncodingUTF16LE) {
    KV_CHECK(0);
    return kEmptyWString;
  }
  return reinterpret_cast<const char16_t*>(mRecord->Bytes());
}

char* KORVstring::MutableChar(int32_t pos) {
  if (!mRecord) {
    static char scratch;
    KV_CHECK(not pos);
    // The caller still gets a writable byte, one that belongs to no string, so a write through it
    // changes no text.
    return &scratch;
  }
  if (!KV_CHECK_AS(pos >= 0 && pos < Length(), "not (pos < 0 || pos >= Length())")) {
    static char outside;
    return &outside;
  }
  // Other holders of the record must not see the write, so this string gets its own copy first.
  // The state below is then reset on the record that will be written.
  if (mRecord->mUsageCount != 1) Assign(CString(), Length(), Encoding());
  // The caller may write any byte there.
  SetSevenBitState(mRecord, kSevenBitUnknown);
  return mRecord->Bytes() + pos;
}

int32_t KORVstring::CodeUnitCount() const {
  // Any encoding that is not UTF-16 is counted in fours, so the result has meaning only for the
  // UTF-16 and UTF-32 forms.
  return IsUTF16Encoding(Encoding()) ? Length() / 2 : Length() / 4;
}

bool KORVstring::IsSevenBitText() const {
  if (IsEmpty()) return true;
  if (Encoding() >= 0x0100 && Encoding() <= 0x01FF) return false;
  return HasOnlySevenBitBytes(mRecord);
}

KORVstring KORVstring::Left(int32_t count) const { return Mid(0, count); }

KORVstring KORVstring::Mid(int32_t start) const {
  if (!mRecord) return {};
  return Mid(std::max(start, 0), Length());
}

KORVstring KORVstring::Mid(int32_t start, int32_t count) const {
  if (!mRecord) return {};
  int64_t from = start;
  int64_t length = count;
  // The part of the range before the text uses up count: start -2 with count 5 gives the first 3
  // bytes. The 64-bit values keep the sums from overflowing.
  if (from < 0) length += from, from = 0;
  if (length <= 0 || from >= Length()) return {};
  length = std::min<int64_t>(length, Length() - from);
  if (from == 0 && length == Length()) return *this;
  KORVstring part;
  // A single byte can use a ready-made record; when there is none, the part is copied like any
  // other.
  if (length == 1) part.Adopt(SharedCharacterRecord(CString()[from], Encoding()));
  if (part.Record()) return part;
  part.Assign(CString() + from, length, Encoding());
  // Only a known state is passed on, so taking a part never causes the whole text to be examined.
  // A text with high bytes says nothing about its parts.
  if (IsKnownSevenBit(mRecord)) SetSevenBitState(part.Record(), kSevenBitOnly);
  return part;
}

KORVstring KORVstring::Right(int32_t count) const {
  if (!mRecord || count < 1) return {};
  return count >= Length() ? *this : Mid(Length() - count, count);
}

KORVstring KORVstring::TrimLeadingBlanks() const {
  const size_t first = View().find_first_not_of("\t ");
  return Mid(first == std::string_view::npos ? Length() : static_cast<int32_t>(first));
}

bool KORVstring::operator==(const KORVstring& other) const { return Compare(*this, other) == 0; }

// Ignores ASCII case and, as a comparison of C texts, stops at the first zero byte.
bool KORVstring::operator==(const char* text) const { return StrCaseCompare(CString(), text) == 0; }

KORVstring& KORVstring::operator+=(const char* text) {
  if (!text || !*text) return *this;
  if (!mRecord) {
    // A string without a record has no encoding to pass on. Otherwise the added bytes are taken as
    // text of this string's encoding, without conversion.
    Assign(text, std::strlen(text), kEncodingNone);
  } else {
    *this = Joined(View(), text, Encoding(), kSevenBitUnknown);
  }
  return *this;
}

KORVstring& KORVstring::operator+=(const KORVstring& other) {
  if (other.IsEmpty()) return *this;
  if (mRecord && Encoding() != other.Encoding()) return *this = *this + other;
  *this = Joined(View(), other.View(), mRecord ? Encoding() : other.Encoding(),
                 JoinedState(*this, other));
  return *this;
}

KORVstring& KORVstring::Append(const KORVstring& other) {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return *this = other;
  KORVstring more = other;
  const TextEncoding encoding =
      Encoding() == more.Encoding() ? Encoding() : ConvertToSameEncoding(this, &more);
  // Must follow the conversion, which can change the bytes of both texts, and precede the append,
  // after which the first part no longer stands alone.
  const SevenBitState sevenBit = JoinedState(*this, more);
  if (mRecord->mUsageCount != 1 || IsSharedRecord(mRecord)) {
    return *this = Joined(View(), more.View(), encoding, sevenBit, true);
  }
  // The append may answer another record, so mRecord is set from it. Adopt would also release a
  // reference to the old one.
  mRecord = AppendToStringRecord(mRecord, more.View());
  mRecord->mEncoding = encoding;
  SetSevenBitState(mRecord, sevenBit);
  return *this;
}

int32_t Compare(const KORVstring& a, const KORVstring& b) {
  if (a.Record() == b.Record()) return 0;
  // A text without an encoding is compared by its bytes as they are. Otherwise copies are
  // converted, so that the arguments keep their encodings.
  if (a.Encoding() != b.Encoding() && a.Encoding() != kEncodingNone &&
      b.Encoding() != kEncodingNone) {
    KORVstring x = a;
    KORVstring y = b;
    ConvertToSameEncoding(&x, &y);
    return CompareTexts(x.View(), y.View());
  }
  return CompareTexts(a.View(), b.View());
}

KORVstring operator+(const KORVstring& a, const KORVstring& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  if (a.Encoding() == b.Encoding()) {
    return Joined(a.View(), b.View(), a.Encoding(), JoinedState(a, b));
  }
  KORVstring x = a;
  KORVstring y = b;
  const TextEncoding shared = ConvertToSameEncoding(&x, &y);
  return Joined(x.View(), y.View(), shared, JoinedState(x, y));
}

KORVstring ConvertToUTF8(const KORVstring& text) {
  if (!text.Record() || text.Encoding() == kEncodingUTF8) return text;
  return ConvertTextEncoding(text, kEncodingUTF8);
}

KORVstring ConvertToUTF16(const KORVstring& text) {
  if (!text.Record() || text.Encoding() == kEncodingUTF16) return text;
  if (text.Encoding() != kEncodingNone) return ConvertTextEncoding(text, kEncodingUTF16);
  // Read as the system encoding, without relabelling the shared record.
  KORVstring labelled;
  labelled.Assign(text.CString(), text.Length(), SystemTextEncoding());
  return ConvertTextEncoding(labelled, kEncodingUTF16);
}

void SplitByCharacter(KORVstring& text, uint32_t character, SimpleVector<KORVstring>& pieces) {
  // The caller's text itself becomes UTF-8, to match the delimiter, which is made in that
  // encoding.
  text = ConvertToUTF8(text);
  pieces.clear();
  StringOps& ops = GetStringOps();
  KORVstring delimiter;
  delimiter.Adopt(ops.Chr(static_cast<int32_t>(character), kEncodingUTF8));
  // The callback captures nothing and reaches pieces through the context pointer, adding them in
  // the order in which Split delivers them.
  ops.Split(
      text.Record(), delimiter.Record(),
      [](void* context, StringRecord* piece) {
        static_cast<SimpleVector<KORVstring>*>(context)->push_back(KORVstring(piece));
      },
      &pieces);
}

}  // namespace korvel
