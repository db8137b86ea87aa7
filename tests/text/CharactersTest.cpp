/*
 * These tests cover text from encodings up to searching and sorting. The first group picks a
 * common encoding for two strings and converts between encodings, looking at record identity to
 * tell a kept or remembered string from a new one. The rest check number formatting and parsing,
 * UTF-8 stepping, case mapping, comparison, substring search and an index-based sort. Most are
 * tables of inputs and expected results, while search and sort are checked against the standard
 * library on random data. Texts that could be read past their end are first copied into blocks of
 * exactly their size.
 */
#include "text/Characters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RecordingHandler.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// The length is passed in 16-bit units, not bytes.
KORVstring UTF16(std::u16string_view units) { return KORVstring(units.data(), units.size()); }

// A copy of the bytes in a block of exactly their size, so that the sanitizer sees any read past
// them.
std::unique_ptr<char[]> Exact(std::string_view bytes) {
  // There is no terminating zero either, so a function that looked for one instead of using its
  // length would leave the block.
  auto block = std::make_unique<char[]>(bytes.size());
  std::ranges::copy(bytes, block.get());
  return block;
}

TEST(TextEncodingTest, ChoosesTheEncodingThatTwoTextsCanShare) {
  struct Case {
    TextEncoding a, b;
    bool allow;
    TextEncoding shared;
  };
  // Without permission to convert, ASCII can pair with an encoding of single-byte units, whose
  // name then wins, but not with 16-bit or 32-bit ones. With permission the answer is a Unicode
  // encoding: UTF-8 in most rows, but UTF-16 for Mac Roman with UTF-16.
  const Case cases[] = {
      {kEncodingMacRoman, kEncodingMacRoman, false, kEncodingMacRoman},
      {kEncodingASCII, kEncodingUTF8, false, kEncodingUTF8},
      {kEncodingASCII, kEncodingMacRoman, false, kEncodingMacRoman},
      {0x0500, kEncodingASCII, false, 0x0500},
      {kEncodingASCII, kEncodingUTF16, false, kEncodingNone},
      {kEncodingASCII, kEncodingUTF16BE, false, kEncodingNone},
      {kEncodingUTF16LE, kEncodingASCII, false, kEncodingNone},
      {kEncodingASCII, kEncodingUTF32, false, kEncodingNone},
      {kEncodingUTF32BE, kEncodingASCII, false, kEncodingNone},
      {kEncodingASCII, kEncodingUTF16BE, true, kEncodingUTF8},
      {kEncodingMacRoman, 0x0500, true, kEncodingUTF8},
      {kEncodingMacRoman, kEncodingUTF16, true, kEncodingUTF16},
      {kEncodingUTF8, kEncodingUTF16, true, kEncodingUTF8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommonEncoding(c.a, c.b, c.allow), c.shared) << std::hex << c.a << " " << c.b;
  }
}

TEST(TextEncodingTest, ConvertsOnlyWhatCannotBeShared) {
  KORVstring ascii("abc", kEncodingASCII);
  KORVstring roman("\x8E", kEncodingMacRoman);
  const StringRecord* asciiRecord = ascii.Record();
  EXPECT_EQ(ConvertToSameEncoding(&ascii, &roman), kEncodingMacRoman);
  // The same record and the same label: ASCII text already reads correctly as Mac Roman, so it is
  // left alone although the shared encoding is another.
  EXPECT_EQ(ascii.Record(), asciiRecord);
  EXPECT_EQ(ascii.Encoding(), kEncodingASCII);

  KORVstring utf8("é");
  KORVstring utf16 = UTF16(u"ü");
  // Both strings are passed by pointer, because the one that does not fit is replaced in place.
  // Here that is the UTF-16 one.
  EXPECT_EQ(ConvertToSameEncoding(&utf8, &utf16), kEncodingUTF8);
  EXPECT_EQ(utf16.View(), "ü");
  EXPECT_EQ(utf16.Encoding(), kEncodingUTF8);

  KORVstring unknown("x", kEncodingNone);
  EXPECT_EQ(ConvertToSameEncoding(&unknown, &utf8), kEncodingNone);
  KORVstring nil;
  // A nil string sets no condition, so the other string's encoding is the answer.
  EXPECT_EQ(ConvertToSameEncoding(&nil, &roman), kEncodingMacRoman);

  RecordingHandler handler;
  EXPECT_EQ(ConvertToSameEncoding(nullptr, &utf8), kEncodingNone);
  EXPECT_EQ(handler.TakeConditions(), std::vector<std::string>{"s1 && s2"});
}

TEST(TextEncodingTest, RelabelsASCIIAndRemembersTheLastConversion) {
  const KORVstring ascii("text", kEncodingASCII);
  const KORVstring utf8 = ConvertTextEncoding(ascii, kEncodingUTF8);
  EXPECT_EQ(utf8.View(), "text");
  EXPECT_EQ(utf8.Encoding(), kEncodingUTF8);
  EXPECT_EQ(ascii.Encoding(), kEncodingASCII);
  EXPECT_EQ(ConvertTextEncoding(ascii, kEncodingMacRoman).Encoding(), kEncodingMacRoman);
  const KORVstring utf16 = ConvertTextEncoding(ascii, kEncodingUTF16);
  // Each unit has its low byte first. The length is given because the text contains zero bytes.
  EXPECT_EQ(utf16.View(), std::string_view("t\0e\0x\0t\0", 8));
  // The same record again shows that the second request was answered from the remembered
  // conversion.
  EXPECT_EQ(ConvertTextEncoding(ascii, kEncodingUTF16).Record(), utf16.Record());

  // Relabelling the remembered record must not bring back the old result.
  KORVstring relabelled("\xE9", kEncodingMacRoman);
  EXPECT_EQ(ConvertTextEncoding(relabelled, kEncodingUTF8).View(), "È");
  // This changes how the byte is read, not the byte: 0xE9 is È in Mac Roman and é in 0x0201. A
  // result remembered for the record alone would be stale.
  relabelled.SetEncoding(0x0201);
  EXPECT_EQ(ConvertTextEncoding(relabelled, kEncodingUTF8).View(), "é");

  // Asking for no encoding, or for ASCII, hands back the very same record.
  for (TextEncoding untouched : {kEncodingNone, kEncodingASCII}) {
    EXPECT_EQ(ConvertTextEncoding(ascii, untouched).Record(), ascii.Record());
  }
  EXPECT_EQ(ConvertTextEncoding(KORVstring("x", kEncodingNone), kEncodingUTF16).Encoding(),
            kEncodingNone);
}

TEST(TextEncodingTest, GivesTheNilStringForTextThatDoesNotConvert) {
  // Texts with zero bytes go through string_view with a length, since a plain literal would end at
  // the first zero. The bytes 00 D8 are the unit 0xD800, low byte first.
  const KORVstring cases[] = {
      KORVstring("\xC3", kEncodingUTF8),                          // truncated
      KORVstring("\xFF\xFE", kEncodingUTF8),                      // malformed
      KORVstring(std::string_view("\0\xD8", 2), kEncodingUTF16),  // a lone surrogate
      KORVstring(std::string_view("a\0\0", 3), kEncodingUTF32),   // part of a unit
      KORVstring("\x82", 0x0A01),                                 // a lead byte alone
      KORVstring("\x81", 0x0500),                                 // a byte without a character
      KORVstring("\x80", 0x0006),                                 // an encoding without converter
  };
  for (const KORVstring& text : cases) {
    EXPECT_TRUE(ConvertTextEncoding(text, kEncodingUTF16LE).IsEmpty()) << text.View();
  }
  // This text is well formed, but Mac Roman has no such characters. The result is nil rather than
  // a partial text.
  EXPECT_TRUE(ConvertTextEncoding(KORVstring("日本"), kEncodingMacRoman).IsEmpty());
}

TEST(TextEncodingTest, KnowsEncodingsByTheirCharsetNames) {
  struct Case {
    const char* name;
    TextEncoding encoding;
  };
  // Names match whatever their case, two special names give the system encoding, and an unknown or
  // empty name gives none.
  const Case cases[] = {
      {"UTF-8", kEncodingUTF8},           {"utf-16be", kEncodingUTF16BE}, {"macintosh", 0},
      {"windows-1252", 0x0500},           {"Shift_JIS", 0x0A01},          {"System", kEncodingUTF8},
      {"SmallSystemFont", kEncodingUTF8}, {"bogus", kEncodingNone},       {"", kEncodingNone},
  };
  for (const Case& c : cases) EXPECT_EQ(TextEncodingFromName(c.name), c.encoding) << c.name;
  EXPECT_EQ(SystemTextEncoding(), kEncodingUTF8);
}

TEST(CharactersTest, WritesAndReadsNumbers) {
  EXPECT_EQ(LongToString(-42).View(), "-42");
  // The lowest value has no positive counterpart in its own type, so negating it before writing
  // the digits would overflow.
  EXPECT_EQ(LongToString(std::numeric_limits<int32_t>::min()).View(), "-2147483648");
  EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()).View(), "-9223372036854775808");
  EXPECT_EQ(UInt64ToString(std::numeric_limits<uint64_t>::max()).View(), "18446744073709551615");
  EXPECT_EQ(LongToString(7).Encoding(), kEncodingASCII);
  EXPECT_EQ(FormatHex8(255).View(), "000000FF");
  EXPECT_EQ(FormatHex8(0xDEADBEEF).View(), "DEADBEEF");

  struct Case {
    const char* text;
    int64_t value;
  };
  // Spaces are skipped but a tab is not, and digits must follow the sign directly. Reading stops
  // at the first other character. Large values wrap: 18446744073709551617 is 2^64 + 1 and gives 1.
  const Case cases[] = {
      {"  -42abc", -42},
      {"- 42", 0},
      {"+7", 7},
      {" x", 0},
      {"\t5", 0},
      {"", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"18446744073709551617", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt64(c.text), c.value) << c.text;
  EXPECT_EQ(ParseInt64(nullptr), 0);
  EXPECT_EQ(StringToInt64(KORVstring("12")), 12);
}

TEST(CharactersTest, FormatsFloatingPointNumbers) {
  struct Case {
    double value;
    int32_t style, digits;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With style -1, digits counts significant digits: 1e7 with 6 becomes 1.00000e+7, while 1e6 is
  // still written out. With style 1 it limits the decimals, so -1e-9 with 2 rounds to 0 and loses
  // its sign. Plain results drop trailing zeros.
  const Case cases[] = {
      {1.5, -1, 6, "1.5"},         {2.0, -1, 6, "2"},
      {-0.0, -1, 6, "0"},          {1e7, -1, 6, "1.00000e+7"},
      {123.456, -1, 6, "123.456"}, {-2.5e-7, -1, 3, "-2.50e-7"},
      {1e6, -1, 6, "1000000"},     {1234567.0, 1, 3, "1234567"},
      {nan, -1, 6, "NaN"},         {0.000123, 1, 6, "0.000123"},
      {-1e-9, 1, 2, "0"},          {0.25, 0, 2, "2.5e-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDouble(c.value, c.style, c.digits).View(), c.text) << c.value;
  }
  // Unlike FormatDouble, this keeps the decimals asked for, but a value that rounds to zero loses
  // its sign here too.
  EXPECT_EQ(FormatDecimal(1, 2, -0.001).View(), "0.00");
  EXPECT_EQ(FormatDecimal(1, 2, 2.5).View(), "2.50");
}

TEST(CharactersTest, CodesUTF8WithoutPassingTheEndOfTheText) {
  struct Case {
    uint32_t character;
    int32_t length;
  };
  // The rows sit on both sides of each change in length. Four bytes hold 21 bits, so values up to
  // 0x1FFFFF are written, even past the last Unicode character 0x10FFFF; larger ones give length
  // 0.
  const Case cases[] = {{0x41, 1},     {0x7F, 1},     {0x80, 2},      {0x7FF, 2},
                        {0x800, 3},    {0xFFFF, 3},   {0x10000, 4},   {0x10FFFF, 4},
                        {0x1FFFFF, 4}, {0x200000, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    // Four bytes and a terminator. The filling of x proves that the zero after the character was
    // written, also at index 0 when the length is 0.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(EncodeUTF8(c.character, buffer), c.length) << std::hex << c.character;
    EXPECT_EQ(buffer[c.length], 0);
    if (c.length) {
      const char* p = buffer;
      EXPECT_EQ(DecodeUTF8AndAdvance(p, buffer + c.length), c.character);
      EXPECT_EQ(p, buffer + c.length);
    }
  }
  // A last character cut short reads what there is and stops at the end.
  for (std::string_view cut : {"\xE6\x97", "\xF0\x9F\x98", "\xC3", "\xFF", "a\xF0"}) {
    const auto text = Exact(cut);
    const char* p = text.get();
    const char* end = text.get() + cut.size();
    while (p < end) DecodeUTF8AndAdvance(p, end);
    EXPECT_EQ(p, end);
    // At the end, decoding answers 0 and does not move.
    EXPECT_EQ(DecodeUTF8AndAdvance(p, end), 0U);
    p = text.get();
    // Ten is more than any of these texts holds, so both directions have to stop at the bounds
    // they are given.
    AdvanceUTF8(p, end, 10);
    EXPECT_EQ(p, end);
    RetreatUTF8(p, text.get(), 10);
    EXPECT_EQ(p, text.get());
  }
  // Seven-bit runs are stepped over eight bytes at a time.
  for (const auto& [bytes, prefix] : {std::pair<std::string_view, size_t>{"", 0},
                                      {"0123456789abcdef", 16},
                                      {"0123456\xC3\xA9", 7},
                                      {"01234567\xC3\xA9", 8},
                                      {"0123456789\xC3\xA9xyz", 10}}) {
    // The prefix of 7 is shorter than one eight-byte step, and that of 10 ends inside the second,
    // so the bytes after whole steps must be counted singly.
    EXPECT_EQ(SevenBitPrefix(bytes.data(), bytes.size()), prefix) << bytes;
  }
  const std::string_view longer = "0123456789\xC3\xA9xyz";
  const char* q = longer.data();
  AdvanceUTF8(q, longer.data() + longer.size(), 12);
  // Twelve characters are ten digits, é and x: 10 + 2 + 1 = 13 bytes.
  EXPECT_EQ(q - longer.data(), 13);
  const std::string_view mixed = "a\xC3\xA9\xE6\x97\xA5z";
  const char* p = mixed.data();
  AdvanceUTF8(p, mixed.data() + mixed.size(), 2);
  // The a takes one byte and é two, giving 3; one character back lands on 1, the start of é.
  EXPECT_EQ(p - mixed.data(), 3);
  RetreatUTF8(p, mixed.data(), 1);  // NOLINT(bugprone-suspicious-stringview-data-usage)
  EXPECT_EQ(p - mixed.data(), 1);
}

TEST(CharactersTest, MapsCaseByTheSimpleFoldings) {
  struct Case {
    uint32_t character, upper, lower;
  };
  // The two directions need not undo each other: 0x212A lowers to k, but k rises to 0x4B. Where
  // several characters fold to one letter, the upper case must be the ordinary capital.
  const Case cases[] = {
      {0x006B, 0x004B, 0x006B},  // k, not the Kelvin sign
      {0x212A, 0x212A, 0x006B},  // the Kelvin sign
      {0x03BC, 0x039C, 0x03BC},  // μ, not the micro sign
      {0x00B5, 0x00B5, 0x03BC},  // the micro sign
      {0x03B9, 0x0399, 0x03B9},  // ι, not the combining ypogegrammeni
      {0x00DF, 0x00DF, 0x00DF},  // ß has no capital of its own
      {0x1E9E, 0x1E9E, 0x00DF},    {0x00FF, 0x0178, 0x00FF},
      {0x0130, 0x0130, 0x0130},  // İ has only a special folding
      {0x1F80, 0x1F88, 0x1F80},    {0xFF41, 0xFF21, 0xFF41},
      {0x10428, 0x10428, 0x10428}, {0x13A0, 0x13A0, 0x13A0},  // Cherokee capitals stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UpperCaseCodePoint(c.character), c.upper) << std::hex << c.character;
    EXPECT_EQ(LowerCaseCodePoint(c.character), c.lower) << std::hex << c.character;
  }
}

TEST(CharactersTest, ChangesTheCaseOfUTF8AndUTF16TextWhole) {
  const auto utf8 = [](MappedText (*map)(const char*, size_t), std::string_view text) {
    const auto exact = Exact(text);
    // The result carries its own length, which may differ from the input's, so callers must not
    // reuse the old one.
    const MappedText mapped = map(exact.get(), text.size());
    return std::string(mapped.mBytes.get(), mapped.mLength);
  };
  // The first letter of each word is raised and the rest lowered. The wide space U+3000 also
  // starts a new word.
  EXPECT_EQ(utf8(TitleCaseUTF8, "hello wORLD\u3000ÿes"), "Hello World\u3000Ÿes");
  EXPECT_EQ(utf8(UpperCaseUTF8, "straße"), "STRAßE");
  // Each of these grows by a byte.
  EXPECT_EQ(utf8(UpperCaseUTF8, "ȿȿȿȿ"), "ⱾⱾⱾⱾ");
  EXPECT_EQ(utf8(LowerCaseUTF8, "ȺȺ"), "ⱥⱥ");
  EXPECT_EQ(utf8(UpperCaseUTF8, ""), "");
  // Bytes that form no character are kept, and take nothing after them along.
  EXPECT_EQ(utf8(UpperCaseUTF8, "a\xE6\x97"), "A\xE6\x97");
  // The literals are split because a hex escape takes every hex digit after it, and b is one.
  EXPECT_EQ(utf8(UpperCaseUTF8,
                 "a\xA9"
                 "b"),
            "A\xA9"
            "B");
  EXPECT_EQ(utf8(LowerCaseUTF8, "\xE2\x82X\xC3"), "\xE2\x82x\xC3");
  EXPECT_EQ(utf8(TitleCaseUTF8, "\xC1\x81x \xF8y"), "\xC1\x81x \xF8y");

  const std::u16string text = u"hello \u3000world";
  // Lengths are in bytes here: 12 units make 24.
  const MappedText title =
      TitleCaseUTF16(reinterpret_cast<const char*>(text.data()), 2 * text.size());
  EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(title.mBytes.get()), 12),
            u"Hello \u3000World");
  EXPECT_EQ(title.mLength, 24U);
  // A single byte is no whole unit, so it comes through unchanged.
  const MappedText odd = UpperCaseUTF16("a", 1);
  EXPECT_EQ(std::string_view(odd.mBytes.get(), odd.mLength), "a");
}

TEST(CharactersTest, ComparesTextsByCodePoint) {
  struct Case {
    std::string_view a, b;
    bool ignoreCase;
    int32_t order;
  };
  // Results are exactly -1, 0 or 1. A text that is the beginning of another comes first, and é
  // (0xE9) follows f (0x66) because code points decide, not alphabetical order.
  const Case cases[] = {
      {"abc", "ABC", true, 0},
      {"abc", "ABC", false, 1},
      {"ab", "abc", true, -1},
      {"é", "É", true, 0},
      {"é", "f", false, 1},
      {"", "", false, 0},
      {"\xC3", "\xC3\xA9", false, -1},
  };
  for (const Case& c : cases) {
    const auto a = Exact(c.a);
    const auto b = Exact(c.b);
    EXPECT_EQ(CompareUTF8(a.get(), c.a.size(), b.get(), c.b.size(), c.ignoreCase), c.order)
        << c.a << " " << c.b;
  }
  const std::u16string x = u"Ab";
  const std::u16string y = u"aC";
  const auto bytes = [](const std::u16string& s) {
    return reinterpret_cast<const char*>(s.data());
  };
  // Both answers are -1 for different reasons: ignoring case, b comes before C; otherwise A (0x41)
  // already comes before a (0x61).
  EXPECT_EQ(CompareUTF16(bytes(x), 4, bytes(y), 4, true), -1);
  EXPECT_EQ(CompareUTF16(bytes(x), 4, bytes(y), 4, false), -1);
  // The half unit at the end of the shorter text does not make it equal.
  EXPECT_EQ(CompareUTF16(bytes(x), 4, bytes(x), 3, false), 1);
  EXPECT_EQ(CompareCodePoints(0x3BC, 0x39C, true), 0);
  EXPECT_TRUE(IsCaselessUTF8("12 - 日本", 11));
  EXPECT_FALSE(IsCaselessUTF8("12 é", 5));
  EXPECT_EQ(StrCaseCompare(nullptr, nullptr), 0);
  // Null sorts before even the empty text.
  EXPECT_LT(StrCaseCompare(nullptr, ""), 0);
  EXPECT_GT(StrCaseCompare("a", nullptr), 0);
  EXPECT_EQ(StrCaseCompare("aBc", "AbC"), 0);
}

TEST(CharactersTest, KnowsUnicodeWhiteSpace) {
  for (uint32_t c : {0x09U, 0x0DU, 0x20U, 0x85U, 0xA0U, 0x1680U, 0x2000U, 0x200AU, 0x3000U}) {
    EXPECT_TRUE(IsUnicodeWhitespace(c)) << std::hex << c;
  }
  // 0x08, 0x0E and 0x200B lie just outside the ranges tested above.
  for (uint32_t c : {0x08U, 0x0EU, 0x41U, 0x200BU, 0xFEFFU}) {
    EXPECT_FALSE(IsUnicodeWhitespace(c)) << std::hex << c;
  }
}

TEST(CharactersTest, BoyerMooreFindsWhatAPlainSearchFinds) {
  EXPECT_EQ(BoyerMooreSearch("world", 5, "hello world", 11), 6U);
  // A needle that is not found gives the length of the text, here 11.
  EXPECT_EQ(BoyerMooreSearch("worle", 5, "hello world", 11), 11U);
  EXPECT_EQ(BoyerMooreSearch("hello world", 11, "hello world", 11), 0U);
  // A fixed seed makes a failing trial repeat on the next run.
  std::mt19937 random(7);
  for (int trial = 0; trial < 2000; ++trial) {
    std::string text(random() % 200 + 1, 'a');
    std::string needle(random() % 8 + 1, 'a');
    // Just three letters, so that partial matches and repeats are frequent and the search has to
    // shift correctly after them.
    for (char& c : text) c = static_cast<char>('a' + random() % 3);
    for (char& c : needle) c = static_cast<char>('a' + random() % 3);
    // A needle longer than the text is left out of the comparison.
    if (needle.size() > text.size()) continue;
    const auto exact = Exact(text);
    const size_t expected = text.find(needle);
    EXPECT_EQ(BoyerMooreSearch(needle.data(), needle.size(), exact.get(), text.size()),
              expected == std::string::npos ? text.size() : expected)
        << needle << " in " << text;
  }
}

TEST(CharactersTest, SortsAnIndexRangeThroughItsCallbacks) {
  std::mt19937 random(11);
  for (int size : {0, 1, 2, 3, 17, 256, 1000}) {
    // With 50 possible values, the larger sizes are bound to contain duplicates.
    std::vector<int> values(size);
    for (int& value : values) value = static_cast<int>(random() % 50);
    std::vector<int> sorted = values;
    std::ranges::sort(sorted);
    // The sort never sees the values: it works on positions through the compare and swap
    // callbacks, and the context pointer leads them to the vector.
    SortIndexRange(
        0, size,
        [](int32_t i, int32_t j, void* context) {
          auto& v = *static_cast<std::vector<int>*>(context);
          return v[i] < v[j] ? -1 : (v[i] > v[j] ? 1 : 0);
        },
        [](int32_t i, int32_t j, void* context) {
          auto& v = *static_cast<std::vector<int>*>(context);
          std::swap(v[i], v[j]);
        },
        &values);
    EXPECT_EQ(values, sorted) << size;
  }
}

}  // namespace
}  // namespace korvel
