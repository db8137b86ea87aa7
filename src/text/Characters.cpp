/*
 * Converts numbers to and from text, codes and steps through UTF-8, maps and compares characters,
 * and offers a byte search and an index sort. The UTF-8 functions rest on DecodeUTF8AndAdvance and
 * EncodeUTF8, which work from the lead byte and accept malformed input; case mapping checks each
 * sequence first with FormedCharacterLength, because it has to preserve bad bytes. FormatDouble
 * picks a style and a digit count and leaves the text itself to FormatDecimal. Nothing here keeps
 * state between calls.
 */
#include "text/Characters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ASCIICase.h"
#include "platform/Decimal.h"
#include "platform/UnicodeCase.h"

namespace korvel {
namespace {

template <typename Integer>
KORVstring DecimalOf(Integer value) {
  char buffer[24];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return KORVstring(std::string_view(buffer, result.ptr - buffer), kEncodingASCII);
}

enum class CaseMapping { kUpper, kLower, kTitle };

uint32_t MapCase(uint32_t character, CaseMapping mapping, bool startOfWord) {
  if (mapping == CaseMapping::kUpper || (mapping == CaseMapping::kTitle && startOfWord)) {
    return UpperCaseCodePoint(character);
  }
  return LowerCaseCodePoint(character);
}

// The bytes of the character at text, 0 when they form none: a stray continuation byte, a lead
// byte without all of its continuation bytes before end, or a longer form than the code needs.
int32_t FormedCharacterLength(const char* text, const char* end) {
  const auto lead = static_cast<uint8_t>(*text);
  if (lead < 0x80) return 1;
  // These bytes must be refused here, because UTF8SequenceLength would answer 4 for them.
  if (IsUTF8Continuation(lead) || lead >= 0xF8) return 0;
  const int32_t length = UTF8SequenceLength(lead);
  if (end - text < length) return 0;
  for (int32_t i = 1; i < length; ++i) {
    if (!IsUTF8Continuation(text[i])) return 0;
  }
  char shortest[5];
  // Encoding the decoded value again exposes an overlong form: C1 81 decodes to 0x41, which needs
  // one byte rather than two, so the answer is 0.
  return EncodeUTF8(DecodeUTF8(text, end), shortest) == length ? length : 0;
}

// Bytes that form no character are kept as they are, each on its own, so that a cut character
// neither loses its bytes nor swallows the character after it.
MappedText MapUTF8(const char* text, size_t length, CaseMapping mapping) {
  // A character grows by at most one byte when its case changes (U+023A, 2 bytes, lowers to
  // U+2C65, 3 bytes), so twice the input always holds the result.
  MappedText mapped{std::make_unique<char[]>(2 * length + 5), 0};
  const char* end = text + length;
  bool startOfWord = true;
  for (const char* p = text; p < end;) {
    char* out = mapped.mBytes.get() + mapped.mLength;
    if (FormedCharacterLength(p, end) == 0) {
      *out = *p++;
      ++mapped.mLength;
      // A stray byte counts as part of a word, so in title case a letter right after it becomes
      // lower case.
      startOfWord = false;
      continue;
    }
    const uint32_t character = MapCase(DecodeUTF8AndAdvance(p, end), mapping, startOfWord);
    startOfWord = IsUnicodeWhitespace(character);
    // EncodeUTF8 also writes a zero byte after the character. The next character overwrites it,
    // and the spare bytes of the buffer take the last one.
    mapped.mLength += EncodeUTF8(character, out);
  }
  return mapped;
}

MappedText MapUTF16(const char* units, size_t length, CaseMapping mapping) {
  // A last byte that is no whole unit is kept as it is.
  MappedText mapped{std::make_unique<char[]>(length + 2), length};
  if (length % 2) mapped.mBytes[length - 1] = units[length - 1];
  bool startOfWord = true;
  for (size_t i = 0; i + 1 < length; i += 2) {
    char16_t unit;
    std::memcpy(&unit, units + i, 2);
    const auto result = static_cast<char16_t>(MapCase(unit, mapping, startOfWord));
    startOfWord = IsUnicodeWhitespace(unit);
    std::memcpy(mapped.mBytes.get() + i, &result, 2);
  }
  return mapped;
}

}  // namespace

int32_t StrCaseCompare(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  return CompareIgnoringASCIICase(a, b);
}

KORVstring LongToString(int32_t value) { return DecimalOf(value); }
KORVstring Int64ToString(int64_t value) { return DecimalOf(value); }
KORVstring UInt64ToString(uint64_t value) { return DecimalOf(value); }

KORVstring FormatHex8(uint32_t value) {
  char digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
  return KORVstring(std::string_view(digits, 8), kEncodingASCII);
}

int64_t ParseInt64(const char* text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint64_t value = 0;
  // The sum is unsigned so that overflow wraps instead of being undefined. It also lets the lowest
  // value through: the digits of -9223372036854775808 add up to 2^63, which negates to itself and
  // converts to that value.
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

int64_t StringToInt64(const KORVstring& text) { return ParseInt64(text.CString()); }

KORVstring FormatDecimal(int32_t style, int32_t digits, double value) {
  // Negative zero compares equal to 0 and is replaced by positive zero, so no sign reaches the
  // text.
  if (value == 0) value = 0.0;
  KORVstring text(DecimalText(value, style == 1, digits), kEncodingASCII);
  if (text.View().starts_with(' ')) text = text.TrimLeadingBlanks();
  // Taken only after the trimming, which replaces text and could leave an earlier view pointing at
  // released bytes.
  const std::string_view view = text.View();
  if (view.size() >= 3 && CompareIgnoringASCIICase(view.substr(view.size() - 3), "NaN") == 0) {
    return KORVstring("NaN", kEncodingASCII);
  }
  // A small negative value can round to nothing but zeros: -0.001 with two digits gives "-0.00",
  // which becomes "0.00".
  if (view.starts_with('-') && view.find_first_not_of(".0", 1) == std::string_view::npos) {
    return text.Mid(1);
  }
  return text;
}

KORVstring FormatDouble(double value, int32_t style, int32_t digits) {
  if (value == 0) value = 0.0;
  const double magnitude = std::fabs(value);
  if (style == -1) {
    style = magnitude == 0 || std::isnan(value) || (magnitude >= 1e-5 && magnitude <= 1e6) ? 1 : 0;
  }
  if (style == 1) {
    int32_t before = 0;
    // Infinity is left out because dividing it by ten would never bring it below 1.
    if (std::isfinite(magnitude)) {
      double m = magnitude;
      while (m >= 1) m /= 10, ++before;
    }
    // Turns significant digits into digits after the point. For 123.456 and 6 digits, before is 3,
    // which leaves 3 decimals; a value below 1 has before 0 and keeps all 6.
    digits = before > digits ? 0 : digits - before;
  }
  KORVstring text = FormatDecimal(style, digits, value);
  // Without decimals the last zeros belong to the number: 1200 with 4 digits must not become 12.
  // With 6 digits, 1.5 is first "1.50000" and then "1.5", and 2 loses its point as well.
  if (style == 1 && digits != 0) {
    std::string_view view = text.View();
    while (view.ends_with('0')) view.remove_suffix(1);
    if (view.ends_with('.')) view.remove_suffix(1);
    text = text.Left(static_cast<int32_t>(view.size()));
  }
  return text;
}

int32_t EncodeUTF8(uint32_t character, char* buffer) {
  int32_t length;
  if (character < 0x80) {
    buffer[0] = static_cast<char>(character);
    length = 1;
  } else if (character < 0x800) {
    buffer[0] = static_cast<char>(0xC0 | (character >> 6));
    length = 2;
  } else if (character < 0x10000) {
    buffer[0] = static_cast<char>(0xE0 | (character >> 12));
    length = 3;
  } else if (character < 0x200000) {
    buffer[0] = static_cast<char>(0xF0 | (character >> 18));
    length = 4;
  } else {
    buffer[0] = 0;
    return 0;
  }
  // Fills the continuation bytes from the last one back, six bits each, after the lead byte has
  // taken the top bits. U+20AC has the lead E2, then gets AC and, after the shift, 82: E2 82 AC.
  for (int32_t i = length - 1; i > 0; --i, character >>= 6) {
    buffer[i] = static_cast<char>(0x80 | (character & 0x3F));
  }
  buffer[length] = 0;
  return length;
}

int32_t UTF8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  // Every other byte lands here, stray continuation bytes included, so a caller that must tell
  // them apart has to test the lead byte itself.
  return 4;
}

uint32_t DecodeUTF8(const char* text, const char* end) { return DecodeUTF8AndAdvance(text, end); }

uint32_t DecodeUTF8AndAdvance(const char*& text, const char* end) {
  if (text >= end) return 0;
  const auto lead = static_cast<uint8_t>(*text++);
  const int32_t length = UTF8SequenceLength(lead);
  if (length == 1) return lead;
  static constexpr uint8_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  uint32_t character = lead & kLeadBits[length];
  // Following bytes are used without a check that they are continuation bytes. A sequence cut by
  // end gives the bits read so far: E2 82 alone yields (2 << 6) | 2 = 130.
  for (int32_t i = 1; i < length && text < end; ++i) {
    character = (character << 6) | (static_cast<uint8_t>(*text++) & 0x3F);
  }
  return character;
}

size_t SevenBitPrefix(const char* text, size_t length) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t count = 0;
  for (uint64_t word; count + 8 <= length; count += 8) {
    std::memcpy(&word, text + count, 8);
    // One test covers eight bytes in either byte order, but does not tell which byte is high; the
    // byte loop below finds it and also handles a tail shorter than eight.
    if (word & kHighBits) break;
  }
  while (count < length && static_cast<uint8_t>(text[count]) < 0x80) ++count;
  return count;
}

void AdvanceUTF8(const char*& text, const char* end, int64_t n) {
  // A negative count must not reach the conversion to size_t below, where it would become huge.
  if (n <= 0) return;
  const size_t ascii = SevenBitPrefix(text, std::min<size_t>(n, end - text));
  text += ascii;
  n -= static_cast<int64_t>(ascii);
  for (; n > 0 && text < end; --n) {
    // Steps by continuation bytes, not by the length the lead byte announces, so a cut sequence
    // does not swallow what follows: from E2 41, one step stops at 41.
    ++text;
    while (text < end && IsUTF8Continuation(*text)) ++text;
  }
}

void RetreatUTF8(const char*& text, const char* begin, int64_t n) {
  for (; n > 0 && text > begin; --n) {
    --text;
    while (text > begin && IsUTF8Continuation(*text)) --text;
  }
}

uint32_t UpperCaseCodePoint(uint32_t character) { return UpperCaseOf(character); }
uint32_t LowerCaseCodePoint(uint32_t character) { return LowerCaseOf(character); }

bool IsUnicodeWhitespace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

MappedText UpperCaseUTF8(const char* text, size_t length) {
  return MapUTF8(text, length, CaseMapping::kUpper);
}
MappedText LowerCaseUTF8(const char* text, size_t length) {
  return MapUTF8(text, length, CaseMapping::kLower);
}
MappedText TitleCaseUTF8(const char* text, size_t length) {
  return MapUTF8(text, length, CaseMapping::kTitle);
}
MappedText UpperCaseUTF16(const char* units, size_t length) {
  return MapUTF16(units, length, CaseMapping::kUpper);
}
MappedText LowerCaseUTF16(const char* units, size_t length) {
  return MapUTF16(units, length, CaseMapping::kLower);
}
MappedText TitleCaseUTF16(const char* units, size_t length) {
  return MapUTF16(units, length, CaseMapping::kTitle);
}

int32_t CompareCodePoints(uint32_t a, uint32_t b, bool ignoreCase) {
  if (a == b) return 0;
  if (ignoreCase) a = UpperCaseCodePoint(a), b = UpperCaseCodePoint(b);
  return a == b ? 0 : (a < b ? -1 : 1);
}

int32_t CompareUTF8(const char* a, size_t aLength, const char* b, size_t bLength, bool ignoreCase) {
  const char* aEnd = a + aLength;
  const char* bEnd = b + bLength;
  while (a < aEnd && b < bEnd) {
    const uint32_t x = DecodeUTF8AndAdvance(a, aEnd);
    const uint32_t y = DecodeUTF8AndAdvance(b, bEnd);
    if (int32_t order = CompareCodePoints(x, y, ignoreCase)) return order;
  }
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

int32_t CompareUTF16(const char* a, size_t aLength, const char* b, size_t bLength,
                     bool ignoreCase) {
  // An odd last byte is ignored. Order is by unit, so a surrogate pair sorts before a character
  // such as U+FF01.
  const size_t aUnits = aLength / 2;
  const size_t bUnits = bLength / 2;
  for (size_t i = 0; i < std::min(aUnits, bUnits); ++i) {
    char16_t x;
    char16_t y;
    std::memcpy(&x, a + 2 * i, 2);
    std::memcpy(&y, b + 2 * i, 2);
    if (int32_t order = CompareCodePoints(x, y, ignoreCase)) return order;
  }
  return aUnits == bUnits ? 0 : (aUnits < bUnits ? -1 : 1);
}

bool IsCaselessUTF8(const char* text, size_t length) {
  for (const char* end = text + length; text < end;) {
    if (HasCase(DecodeUTF8AndAdvance(text, end))) return false;
  }
  return true;
}

size_t BoyerMooreSearch(const char* needle, size_t m, const char* text, size_t limit) {
  if (m == 0 || m > limit) return limit;
  size_t skip[256];
  std::ranges::fill(skip, m);
  // Holds the distance from a byte's last occurrence to the needle's end, as later positions
  // overwrite earlier ones; bytes not in the needle keep m. For "abc": a 2, b 1, c 0.
  for (size_t i = 0; i < m; ++i) skip[static_cast<uint8_t>(needle[i])] = m - 1 - i;
  // i is the text byte under comparison with needle byte j; the window ends at `end`.
  for (size_t end = m - 1; end < limit;) {
    size_t j = m - 1;
    while (text[end - (m - 1 - j)] == needle[j]) {
      if (j == 0) return end - (m - 1);
      --j;
    }
    const size_t i = end - (m - 1 - j);
    // The table alone could move the window back when the text byte occurs further right in the
    // needle; m - j moves it on by at least one. Searching "abc" in "abdabc", d fails at index 2,
    // the shift is max(1, 3) = 3, end becomes 5 and the answer is 3.
    const size_t shift = std::max(m - j, skip[static_cast<uint8_t>(text[i])]);
    end = i + shift;
  }
  return limit;
}

void SortIndexRange(int32_t low, int32_t high, IndexCompare compare, IndexSwap swap,
                    void* context) {
  std::vector<std::pair<int32_t, int32_t>> pending{{low, high}};
  while (!pending.empty()) {
    auto [first, last] = pending.back();
    pending.pop_back();
    if (last - first < 2) continue;
    // The middle index becomes the pivot, kept at the end of the range while it is partitioned.
    swap(first + (last - first) / 2, last - 1, context);
    int32_t store = first;
    for (int32_t i = first; i < last - 1; ++i) {
      // Indices from first up to store sort before the pivot, those from store up to i do not.
      // Both arguments can be the same index, so the swap callback must accept that.
      if (compare(i, last - 1, context) < 0) swap(i, store++, context);
    }
    swap(store, last - 1, context);
    // The pivot is now in its final place and belongs to neither part. Both parts are therefore
    // smaller than the range, and the loop ends whatever compare answers.
    pending.emplace_back(first, store);
    pending.emplace_back(store + 1, last);
  }
}

}  // namespace korvel
