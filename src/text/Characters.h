// Character-level utilities under the string operations: UTF-8 coding and stepping, Unicode case,
// white space, code-point comparison, C texts, number texts, the byte search and an index sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "text/KORVstring.h"

namespace korvel {

// Compares C texts ignoring the case of ASCII letters, as strcasecmp does in the C locale. Two
// nulls are equal, a null sorts before any text.
int32_t StrCaseCompare(const char* a, const char* b);

// Signed 32-bit and 64-bit values and an unsigned 64-bit value in decimal, as ASCII.
KORVstring LongToString(int32_t value);
KORVstring Int64ToString(int64_t value);
KORVstring UInt64ToString(uint64_t value);
// Exactly eight upper-case hexadecimal digits.
KORVstring FormatHex8(uint32_t value);
// Spaces, one optional sign, then decimal digits (wrapping on overflow); 0 when no digit follows.
int64_t ParseInt64(const char* text);
int64_t StringToInt64(const KORVstring& text);

// Style 0 is floating, 1 fixed; -1 chooses between them by magnitude. In fixed style digits
// counts significant digits and trailing zeros are dropped.
KORVstring FormatDouble(double value, int32_t style, int32_t digits);
// The platform's text: style 0 floating with `digits` significant digits, 1 fixed with `digits`
// after the point. No negative zero, and not-a-number is "NaN".
KORVstring FormatDecimal(int32_t style, int32_t digits, double value);

// UTF-8. Nothing here validates: a malformed sequence decodes by its lead byte's pattern.
inline bool IsUTF8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }
// The number of bytes at the start of the text that are below 0x80, each one a character of its
// own in every encoding that keeps ASCII. Reads eight bytes at a time.
size_t SevenBitPrefix(const char* text, size_t length);
// Writes the character and a zero byte to a buffer of at least 5 bytes; answers the bytes of the
// character, 0 for a value of 0x200000 or more (for which only the zero byte is written).
int32_t EncodeUTF8(uint32_t character, char* buffer);
// The number of bytes that the lead byte announces, 1 to 4.
int32_t UTF8SequenceLength(uint8_t lead);
// The character at text, reading no further than end.
uint32_t DecodeUTF8(const char* text, const char* end);
// The same, stepping past the bytes used but never past end.
uint32_t DecodeUTF8AndAdvance(const char*& text, const char* end);
// Forward and back over n characters, stopping at end or begin.
void AdvanceUTF8(const char*& text, const char* end, int64_t n);
void RetreatUTF8(const char*& text, const char* begin, int64_t n);

// Simple case mapping; characters above U+FFFF are unchanged.
uint32_t UpperCaseCodePoint(uint32_t character);
uint32_t LowerCaseCodePoint(uint32_t character);
bool IsUnicodeWhitespace(uint32_t character);

// The case-mapped text, whole, in a buffer that the caller owns.
struct MappedText {
  std::unique_ptr<char[]> mBytes;
  size_t mLength = 0;
};
MappedText UpperCaseUTF8(const char* text, size_t length);
MappedText LowerCaseUTF8(const char* text, size_t length);
// Upper case after white space and at the start, lower case elsewhere.
MappedText TitleCaseUTF8(const char* text, size_t length);
// Unit by unit, in the machine's byte order; the result has the input's length.
MappedText UpperCaseUTF16(const char* units, size_t length);
MappedText LowerCaseUTF16(const char* units, size_t length);
MappedText TitleCaseUTF16(const char* units, size_t length);

// -1, 0 or 1, upper-casing both first when ignoring case.
int32_t CompareCodePoints(uint32_t a, uint32_t b, bool ignoreCase);
// Character by character; when one text is used up, the shorter sorts first.
int32_t CompareUTF8(const char* a, size_t aLength, const char* b, size_t bLength, bool ignoreCase);
int32_t CompareUTF16(const char* a, size_t aLength, const char* b, size_t bLength, bool ignoreCase);
// Whether no character of the text has another case, so that a search ignoring case may compare
// bytes.
bool IsCaselessUTF8(const char* text, size_t length);

// The 0-based index in text of the first occurrence of the needle (of m bytes, 0 < m <= limit)
// within the first `limit` bytes, or limit when there is none.
size_t BoyerMooreSearch(const char* needle, size_t m, const char* text, size_t limit);

// An in-place sort of the indices [low, high) through the two callbacks, without recursion.
using IndexCompare = int32_t (*)(int32_t i, int32_t j, void* context);
using IndexSwap = void (*)(int32_t i, int32_t j, void* context);
void SortIndexRange(int32_t low, int32_t high, IndexCompare compare, IndexSwap swap, void* context);

}  // namespace korvel
