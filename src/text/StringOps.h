// The string operations that know characters as well as bytes: the object through which the host's
// script library measures, cuts, searches and rebuilds text. Records passed in are borrowed; a
// record returned carries one usage count for the caller; a null record is the empty string.
// Positions are 1-based; the forms whose names end in B count bytes, the others characters.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/CFString.h"
#include "text/StringRecord.h"

namespace korvel {

// Steps through the characters of a text by its encoding's character model, giving each one's
// code: a code point for UTF-8, a unit for UTF-16 and UTF-32, lead × 256 + trail for a two-byte
// character, else the byte. The text must outlive the iterator.
class CharIterator {
 public:
  virtual ~CharIterator() = default;
  // Skips first − 1 characters; a negative count sets no limit.
  virtual void Init(StringRecord* text, int32_t first, int32_t count) = 0;
  virtual bool IsDone() const = 0;
  // 0 once done.
  virtual uint32_t Next() = 0;
  virtual uint32_t Peek() = 0;
};

// Gives each element of a list to Join, with one count for the caller.
using JoinElementGetter = StringRecord* (*)(void* context, int32_t index);
// Receives each piece of Split, borrowed: a callback that keeps it adds its own count.
using SplitPieceCallback = void (*)(void* context, StringRecord* piece);

class StringOps {
 public:
  // A negative length takes the bytes up to a zero byte; null bytes leave the text unset.
  virtual StringRecord* Create(const void* bytes, TextEncoding encoding, int64_t length) = 0;
  virtual StringRecord* AddRef(StringRecord* s) = 0;
  virtual void Release(StringRecord* s) = 0;
  virtual int32_t Len(StringRecord* s) = 0;
  virtual int32_t LenB(StringRecord* s) = 0;
  // Null for the empty string.
  virtual const char* CString(StringRecord* s) = 0;
  virtual StringRecord* Mid(StringRecord* s, int32_t start, int32_t count) = 0;
  virtual StringRecord* MidB(StringRecord* s, int32_t start, int32_t count) = 0;
  virtual StringRecord* Lowercase(StringRecord* s) = 0;
  virtual StringRecord* Uppercase(StringRecord* s) = 0;
  virtual StringRecord* Titlecase(StringRecord* s) = 0;
  // Exact bytes. An empty needle answers start.
  virtual int32_t InStrB(StringRecord* s, StringRecord* needle, int32_t start) = 0;
  // Ignores letter case. An empty needle answers start.
  virtual int32_t InStr(StringRecord* s, StringRecord* needle, int32_t start) = 0;
  // Elements 0 to lastIndex, joined in one encoding with the delimiter between them.
  virtual StringRecord* Join(JoinElementGetter getter, void* context, int32_t lastIndex,
                             StringRecord* delimiter) = 0;
  // Without white space at the chosen ends.
  virtual StringRecord* Trim(StringRecord* s, bool leading, bool trailing) = 0;
  // One character in the encoding; kEncodingNone takes ASCII or UTF-8. Null for a negative code.
  virtual StringRecord* Chr(int32_t codePoint, TextEncoding encoding) = 0;
  virtual StringRecord* ChrB(uint8_t byte) = 0;
  virtual uint32_t AscAt(StringRecord* s, int32_t position) = 0;
  virtual uint32_t AscB(StringRecord* s) = 0;
  // -1, 0 or 1.
  virtual int32_t StrComp(StringRecord* s1, StringRecord* s2, bool ignoreCase,
                          bool platformCollation) = 0;
  virtual int32_t StrCompB(StringRecord* s1, StringRecord* s2) = 0;
  // The 0-based byte offset at which the character holding the byte at the offset begins.
  virtual int32_t CharStartOffset(StringRecord* s, int32_t offset) = 0;
  // Copies the text, converted unless the encoding is kEncodingNone, zeroing the rest of the
  // buffer. With a null buffer it answers the bytes needed.
  virtual int32_t CopyBytes(StringRecord* s, void* buffer, int32_t size, TextEncoding encoding) = 0;
  virtual std::unique_ptr<CharIterator> NewCharIterator(StringRecord* s, int32_t first,
                                                        int32_t count) = 0;
  // An encoding of -1 takes UTF-8; characters that it cannot hold become "?".
  virtual StringRecord* FromCFString(CFStringRef text, TextEncoding encoding) = 0;
  // The caller releases the result.
  virtual CFStringRef ToCFString(StringRecord* s) = 0;

  virtual bool IsEmpty(StringRecord* s) = 0;
  virtual StringRecord* Left(StringRecord* s, int32_t n) = 0;
  virtual StringRecord* LeftB(StringRecord* s, int32_t n);
  virtual StringRecord* Right(StringRecord* s, int32_t n) = 0;
  virtual StringRecord* RightB(StringRecord* s, int32_t n);
  virtual StringRecord* MidToEnd(StringRecord* s, int32_t start) = 0;
  virtual StringRecord* MidToEndB(StringRecord* s, int32_t start);
  // Ignoring letter case; 0 for an empty text, 1 for an empty separator.
  virtual int32_t CountFields(StringRecord* s, StringRecord* separator) = 0;
  virtual int32_t CountFieldsB(StringRecord* s, StringRecord* separator);
  // The field before the n-th separator; null when there are fewer fields.
  virtual StringRecord* NthField(StringRecord* s, StringRecord* separator, int32_t n);
  virtual StringRecord* NthFieldB(StringRecord* s, StringRecord* separator, int32_t n);
  // The first occurrence, ignoring letter case.
  virtual StringRecord* Replace(StringRecord* s, StringRecord* find, StringRecord* with) = 0;
  virtual StringRecord* ReplaceB(StringRecord* s, StringRecord* find, StringRecord* with) = 0;
  virtual StringRecord* ReplaceAll(StringRecord* s, StringRecord* find, StringRecord* with) = 0;
  virtual StringRecord* ReplaceAllB(StringRecord* s, StringRecord* find, StringRecord* with);
  // Calls back once per piece, in order; an empty delimiter makes a piece of each character.
  virtual void Split(StringRecord* s, StringRecord* delimiter, SplitPieceCallback callback,
                     void* context) = 0;
  virtual void SplitB(StringRecord* s, StringRecord* delimiter, SplitPieceCallback callback,
                      void* context) = 0;
  virtual uint32_t Asc(StringRecord* s) = 0;
  // The text when it is in the encoding, else null with length 0. An empty text leaves the
  // length unwritten.
  virtual const char* TextIfEncoding(StringRecord* s, TextEncoding encoding, int32_t* length) = 0;

 protected:
  ~StringOps() = default;
};

// The implementation for every encoding: UTF-8 and ASCII by code point, the UTF-16 and UTF-32
// forms by code unit, two-byte encodings through their lead bytes, others by the byte.
class StringOpsClassic final : public StringOps {
 public:
  StringRecord* Create(const void* bytes, TextEncoding encoding, int64_t length) override;
  StringRecord* AddRef(StringRecord* s) override;
  void Release(StringRecord* s) override;
  int32_t Len(StringRecord* s) override;
  int32_t LenB(StringRecord* s) override;
  const char* CString(StringRecord* s) override;
  StringRecord* Mid(StringRecord* s, int32_t start, int32_t count) override;
  StringRecord* MidB(StringRecord* s, int32_t start, int32_t count) override;
  StringRecord* Lowercase(StringRecord* s) override;
  StringRecord* Uppercase(StringRecord* s) override;
  StringRecord* Titlecase(StringRecord* s) override;
  int32_t InStrB(StringRecord* s, StringRecord* needle, int32_t start) override;
  int32_t InStr(StringRecord* s, StringRecord* needle, int32_t start) override;
  StringRecord* Join(JoinElementGetter getter, void* context, int32_t lastIndex,
                     StringRecord* delimiter) override;
  StringRecord* Trim(StringRecord* s, bool leading, bool trailing) override;
  StringRecord* Chr(int32_t codePoint, TextEncoding encoding) override;
  StringRecord* ChrB(uint8_t byte) override;
  uint32_t AscAt(StringRecord* s, int32_t position) override;
  uint32_t AscB(StringRecord* s) override;
  int32_t StrComp(StringRecord* s1, StringRecord* s2, bool ignoreCase,
                  bool platformCollation) override;
  int32_t StrCompB(StringRecord* s1, StringRecord* s2) override;
  int32_t CharStartOffset(StringRecord* s, int32_t offset) override;
  int32_t CopyBytes(StringRecord* s, void* buffer, int32_t size, TextEncoding encoding) override;
  std::unique_ptr<CharIterator> NewCharIterator(StringRecord* s, int32_t first,
                                                int32_t count) override;
  StringRecord* FromCFString(CFStringRef text, TextEncoding encoding) override;
  CFStringRef ToCFString(StringRecord* s) override;

  bool IsEmpty(StringRecord* s) override;
  StringRecord* Left(StringRecord* s, int32_t n) override;
  StringRecord* Right(StringRecord* s, int32_t n) override;
  StringRecord* MidToEnd(StringRecord* s, int32_t start) override;
  int32_t CountFields(StringRecord* s, StringRecord* separator) override;
  StringRecord* NthField(StringRecord* s, StringRecord* separator, int32_t n) override;
  StringRecord* Replace(StringRecord* s, StringRecord* find, StringRecord* with) override;
  StringRecord* ReplaceB(StringRecord* s, StringRecord* find, StringRecord* with) override;
  StringRecord* ReplaceAll(StringRecord* s, StringRecord* find, StringRecord* with) override;
  void Split(StringRecord* s, StringRecord* delimiter, SplitPieceCallback callback,
             void* context) override;
  void SplitB(StringRecord* s, StringRecord* delimiter, SplitPieceCallback callback,
              void* context) override;
  uint32_t Asc(StringRecord* s) override;
  const char* TextIfEncoding(StringRecord* s, TextEncoding encoding, int32_t* length) override;
};

// The one string-operations object of the process, made on first use and never destroyed.
StringOpsClassic& GetStringOps();

}  // namespace korvel
