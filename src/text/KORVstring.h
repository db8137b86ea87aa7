// The one text type of the system: a handle on a shared StringRecord. Positions and counts here are
// bytes from 0; the operations that count characters are those of StringOpsClassic.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "text/StringRecord.h"

namespace korvel {

class KORVstring {
 public:
  KORVstring() = default;
  KORVstring(const char* text, TextEncoding encoding = kEncodingUTF8);
  explicit KORVstring(std::string_view bytes, TextEncoding encoding = kEncodingUTF8);
  // Takes a reference of its own; see Adopt for taking over the caller's.
  explicit KORVstring(StringRecord* record) : mRecord(record) { AddReference(record); }
  KORVstring(const KORVstring& other) : KORVstring(other.mRecord) {}
  KORVstring(KORVstring&& other) noexcept : mRecord(other.Detach()) {}
  KORVstring& operator=(KORVstring other) noexcept {
    std::swap(mRecord, other.mRecord);
    return *this;
  }
  ~KORVstring() {
    if (mRecord) RemoveReference(mRecord);
  }

  // Null bytes leave the text unset.
  void Assign(const void* bytes, uint64_t length, TextEncoding encoding);
  void NewBuffer(uint64_t length);
  void Adopt(StringRecord* record);

  StringRecord* Record() const { return mRecord; }
  // Both hand the caller one reference; Detach leaves the handle empty.
  StringRecord* RetainedRecord() const { return KORVstring(*this).Detach(); }
  StringRecord* Detach() { return std::exchange(mRecord, nullptr); }

  int32_t Length() const { return mRecord ? static_cast<int32_t>(mRecord->mLength) : 0; }
  bool IsEmpty() const { return Length() == 0; }
  TextEncoding Encoding() const { return mRecord ? mRecord->mEncoding : kEncodingASCII; }
  // Every handle on the record sees the change.
  void SetEncoding(TextEncoding encoding) {
    if (mRecord) mRecord->mEncoding = encoding;
  }

  const char* CString() const { return mRecord ? mRecord->Bytes() : ""; }
  std::string_view View() const { return {CString(), static_cast<size_t>(Length())}; }
  const unsigned char* PString() const;
  const char16_t* WString() const;
  char operator[](int32_t pos) const { return mRecord ? mRecord->Bytes()[pos] : '\0'; }
  // Makes the record this handle's own first.
  char* MutableChar(int32_t pos);

  int32_t CodeUnitCount() const;
  bool IsSevenBitText() const;

  KORVstring Left(int32_t count) const;
  KORVstring Mid(int32_t start) const;
  KORVstring Mid(int32_t start, int32_t count) const;
  KORVstring Right(int32_t count) const;
  KORVstring TrimLeadingBlanks() const;

  // Equality ignores letter case, as the language's names do. Compare View()s to heed it.
  bool operator==(const KORVstring& other) const;
  bool operator==(const char* text) const;

  KORVstring& operator+=(const KORVstring& other);
  KORVstring& operator+=(const char* text);

 private:
  StringRecord* mRecord = nullptr;
};

// Negative, zero or positive, without regard to letter case.
int32_t Compare(const KORVstring& a, const KORVstring& b);

KORVstring operator+(const KORVstring& a, const KORVstring& b);

KORVstring ConvertToUTF8(const KORVstring& text);
KORVstring ConvertToUTF16(const KORVstring& text);

}  // namespace korvel
