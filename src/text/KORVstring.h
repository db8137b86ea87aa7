// The one text type of the system: a handle on a shared StringRecord. Positions and counts here are
// bytes from 0; the operations that count characters are those of StringOpsClassic.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "support/SimpleVector.h"
#include "text/StringRecord.h"

namespace korvel {

class KORVstring {
 public:
  KORVstring() = default;
  // A null or empty text gives the nil string.
  KORVstring(const char* text, TextEncoding encoding = kEncodingUTF8);
  explicit KORVstring(std::string_view bytes, TextEncoding encoding = kEncodingUTF8);
  // UTF-16 units in the machine's byte order.
  KORVstring(const char16_t* units, uint64_t count);
  // Takes a reference of its own; see Adopt for taking over the caller's.
  explicit KORVstring(StringRecord* record) : mRecord(record) { AddReference(record); }
  KORVstring(const KORVstring& other) : KORVstring(other.mRecord) {}
  KORVstring(KORVstring&& other) noexcept : mRecord(other.Detach()) {}
  // Assigning a string that shares this one's record, this one included, changes nothing.
  KORVstring& operator=(const KORVstring& other) {  // NOLINT(bugprone-unhandled-self-assignment)
    if (other.mRecord != mRecord) {
      AddReference(other.mRecord);
      RemoveReference(std::exchange(mRecord, other.mRecord));
    }
    return *this;
  }
  KORVstring& operator=(KORVstring&& other) noexcept {
    if (this != &other) RemoveReference(std::exchange(mRecord, other.Detach()));
    return *this;
  }
  ~KORVstring() { RemoveReference(mRecord); }

  // Null bytes leave the text unset; length 0 gives the nil string.
  void Assign(const void* bytes, uint64_t length, TextEncoding encoding);
  // A record of the length, its text unset and its encoding kEncodingNone.
  void NewBuffer(uint64_t length);
  // Takes over the caller's reference.
  void Adopt(StringRecord* record);

  StringRecord* Record() const { return mRecord; }
  // Both hand the caller one reference; Detach leaves the handle empty.
  StringRecord* RetainedRecord() const { return KORVstring(*this).Detach(); }
  StringRecord* Detach() { return std::exchange(mRecord, nullptr); }

  int32_t Length() const { return mRecord ? static_cast<int32_t>(mRecord->mLength) : 0; }
  bool IsEmpty() const { return Length() == 0; }
  TextEncoding Encoding() const { return mRecord ? mRecord->mEncoding : kEncodingASCII; }
  // Every handle on the record sees the change, except on a shared record, which is copied first.
  void SetEncoding(TextEncoding encoding);

  const char* CString() const { return mRecord ? mRecord->Bytes() : ""; }
  std::string_view View() const { return {CString(), static_cast<size_t>(Length())}; }
  // The length byte, then the text.
  const unsigned char* PString() const;
  // Only for UTF-16 and UTF-16LE; any other encoding is a failure and gives an empty text.
  const char16_t* WString() const;
  // No bounds check: callers keep pos below Length().
  char operator[](int32_t pos) const { return mRecord ? mRecord->Bytes()[pos] : '\0'; }
  // Makes the record this handle's own first. pos must lie in the text; for the nil string it
  // must be 0, and the byte is a scratch byte.
  char* MutableChar(int32_t pos);

  // 16-bit units for the UTF-16 family, 32-bit units otherwise.
  int32_t CodeUnitCount() const;
  // False for plain UTF-16; otherwise whether every byte is below 0x80.
  bool IsSevenBitText() const;

  // Results that cover the whole string share its record.
  KORVstring Left(int32_t count) const;
  KORVstring Mid(int32_t start) const;
  // A negative start counts as 0 and shortens the count by as much.
  KORVstring Mid(int32_t start, int32_t count) const;
  KORVstring Right(int32_t count) const;
  KORVstring TrimLeadingBlanks() const;

  // Equality ignores letter case, as the language's names do. Compare View()s to heed it.
  bool operator==(const KORVstring& other) const;
  bool operator==(const char* text) const;

  // The appended bytes of a C text are not converted; a nil target gets kEncodingNone.
  KORVstring& operator+=(const KORVstring& other);
  KORVstring& operator+=(const char* text);
  // Becomes this + other, as + joins them, in place where the record is this handle's alone; any
  // other record is copied, with room to grow. So appending in turns copies the text once.
  KORVstring& Append(const KORVstring& other);

 private:
  StringRecord* mRecord = nullptr;
};

// Negative, zero or positive, without regard to letter case. Texts in different encodings are
// compared in a common one when they convert.
int32_t Compare(const KORVstring& a, const KORVstring& b);

// Joins the texts in a common encoding. Throws std::bad_alloc when the result would be too long.
KORVstring operator+(const KORVstring& a, const KORVstring& b);

KORVstring ConvertToUTF8(const KORVstring& text);
// A text of kEncodingNone is read as the system encoding.
KORVstring ConvertToUTF16(const KORVstring& text);

// The pieces of the text, in UTF-8, between occurrences of the character.
void SplitByCharacter(KORVstring& text, uint32_t character, SimpleVector<KORVstring>& pieces);

}  // namespace korvel
