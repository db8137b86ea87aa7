// The library functions as scripts call them: through the entries that the script resolver finds
// by name, with good arguments and bad ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "host/ScriptHost.h"

namespace korvel {
namespace {

// The caller names the function type and the cast takes it on trust: nothing compares it with the
// entry's real parameters, so each use must spell out the exact signature. The type cannot be
// deduced, as it appears only in the result.
template <typename Function>
Function Entry(const char* name) {
  auto* entry = reinterpret_cast<Function>(ScriptResolve(name));
  // An ASSERT would need a function that returns void, so a name that does not resolve is recorded
  // here as a failure and the null pointer still goes back to the caller.
  EXPECT_NE(entry, nullptr) << name;
  return entry;
}

// A nil string stands for the empty text, as it does in scripts.
StringRef Text(const char* text) { return text ? StringRef(text) : StringRef(); }
// Adopts the reference that an entry returns, without adding one, and copies the bytes before the
// temporary StringRef releases it at the end of the statement. A nil result reads as "", so these
// tests do not tell nil from empty.
std::string Result(HostString text) { return std::string(StringRef::Adopt(text).View()); }

// NaN equals nothing, itself included, so an expected NaN has to be tested with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Case mapping reaches beyond ASCII (ï becomes Ï), and title case also lowers the rest of each
// word, so "wORLD" gives "World". Trimming removes tabs as well as spaces but leaves inner blanks
// alone, and text of nothing but blanks becomes empty.
TEST(LibraryEntriesTest, TextToText) {
  struct Case {
    const char* entry;
    const char* text;
    const char* expected;
  } cases[] = {
      {"StringUCase", "naïve", "NAÏVE"},
      {"StringUCase", nullptr, ""},
      {"StringLCase", "ÉCOLE Ab", "école ab"},
      {"StringTitleCase", "hello wORLD", "Hello World"},
      {"runTrim", "  a b \t", "a b"},
      {"runLTrim", "  a ", "a "},
      {"runRTrim", "  a ", "  a"},
      {"runTrim", "   ", ""},
      {"runTrim", nullptr, ""},
  };
  for (const Case& c : cases) {
    // The argument stays owned by this local for the whole call, while the result is a reference
    // of its own that Result gives back.
    const StringRef text = Text(c.text);
    EXPECT_EQ(Result(Entry<HostString (*)(HostString)>(c.entry)(text.get())), c.expected)
        << c.entry << "(" << (c.text ? c.text : "nil") << ")";
  }
}

// The DBCS entries work in characters and the plain ones in UTF-8 bytes. The é of "héllo" takes
// two bytes, hence lengths 5 and 6; € is the character 0x20AC but starts with the byte 0xE2. Empty
// and nil text give 0.
TEST(LibraryEntriesTest, TextToInteger) {
  struct Case {
    const char* entry;
    const char* text;
    int32_t expected;
  } cases[] = {
      {"StringDBCSLen", "héllo", 5},     {"StringLen", "héllo", 6},   {"StringDBCSLen", nullptr, 0},
      {"StringDBCSAsc", "€uro", 0x20AC}, {"StringAsc", "€uro", 0xE2}, {"StringDBCSAsc", "", 0},
      {"StringAsc", nullptr, 0},
  };
  for (const Case& c : cases) {
    const StringRef text = Text(c.text);
    EXPECT_EQ(Entry<int32_t (*)(HostString)>(c.entry)(text.get()), c.expected) << c.entry;
  }
}

// Left and Right read the number as a length, Mid2 as a start counted from 1. A negative length
// gives "", one past the end gives the whole text, and a start below 1 means 1. The byte forms may
// cut a character in two: é is C3 A9, so StringLeft("héllo", 2) ends in C3 and StringMid2 from 3
// starts with A9.
TEST(LibraryEntriesTest, PiecesOfText) {
  struct Case {
    const char* entry;
    const char* text;
    int32_t count;
    const char* expected;
  } cases[] = {
      {"StringDBCSLeft", "héllo", 2, "hé"},
      {"StringLeft", "héllo", 2, "h\xC3"},
      {"StringDBCSLeft", "abc", 99, "abc"},
      {"StringDBCSLeft", "abc", -1, ""},
      {"StringDBCSRight", "héllo", 4, "éllo"},
      {"StringRight", "abc", -5, ""},
      {"StringRight", "abc", 1000, "abc"},
      {"StringDBCSMid2", "héllo", 2, "éllo"},
      {"StringDBCSMid2", "abc", 0, "abc"},
      {"StringDBCSMid2", "abc", -7, "abc"},
      {"StringDBCSMid2", "abc", 4, ""},
      {"StringMid2", "héllo", 3, "\xA9llo"},
      {"StringDBCSLeft", nullptr, 3, ""},
      {"StringLeft", "abc", INT32_MAX, "abc"},
      {"StringDBCSRight", "abc", INT32_MIN, ""},
      {"StringMid2", "abc", INT32_MAX, ""},
      {"StringDBCSMid2", "héllo", INT32_MIN, "héllo"},
  };
  for (const Case& c : cases) {
    const StringRef text = Text(c.text);
    // The 32-bit extremes in the table pass through here unchanged, so an entry has to limit the
    // number before it does arithmetic with it.
    EXPECT_EQ(Result(Entry<HostString (*)(HostString, int32_t)>(c.entry)(text.get(), c.count)),
              c.expected)
        << c.entry << "(" << (c.text ? c.text : "nil") << ", " << c.count << ")";
  }
}

// A start below 1 is moved to 1 without shortening the count: start -100 with count 2 still gives
// "ab", not "". With start 2 and count INT32_MAX their sum does not fit 32 bits, yet the answer
// must be the rest of the text, "bc".
TEST(LibraryEntriesTest, Mid) {
  struct Case {
    const char* entry;
    const char* text;
    int32_t start, count;
    const char* expected;
  } cases[] = {
      {"StringDBCSMid3", "héllo", 2, 3, "éll"},
      {"StringMid3", "héllo", 2, 2, "é"},
      {"StringDBCSMid3", "abc", 0, 2, "ab"},
      {"StringDBCSMid3", "abc", 2, -1, ""},
      {"StringDBCSMid3", "abc", 3, 99, "c"},
      {"StringDBCSMid3", "abc", 9, 1, ""},
      {"StringMid3", "abc", -100, 2, "ab"},
      {"StringDBCSMid3", "abc", 2, INT32_MAX, "bc"},
      {"StringMid3", "abc", 2, INT32_MAX, "bc"},
      {"StringDBCSMid3", "abc", INT32_MAX, INT32_MAX, ""},
      {"StringMid3", "abc", INT32_MIN, INT32_MIN, ""},
  };
  for (const Case& c : cases) {
    const StringRef text = Text(c.text);
    EXPECT_EQ(Result(Entry<HostString (*)(HostString, int32_t, int32_t)>(c.entry)(
                  text.get(), c.start, c.count)),
              c.expected)
        << c.entry << "(" << c.text << ", " << c.start << ", " << c.count << ")";
  }
}

// StringInStr ignores case and counts characters; StringInStrB matches exactly and counts bytes.
// In "HELLO world" the first finds "o" at the capital O, 5, the second at 8. The start is itself
// searched, so "l" from 4 in "hello" is 4. Starts below 1 mean 1, and 0 means not found.
TEST(LibraryEntriesTest, InStr) {
  struct Case {
    const char* entry;
    int32_t start;
    const char* text;
    const char* needle;
    int32_t expected;
  } cases[] = {
      {"StringInStr", 1, "HELLO world", "o", 5},   {"StringInStrB", 1, "HELLO world", "o", 8},
      {"StringInStr", 0, "hello", "L", 3},         {"StringInStr", -4, "hello", "l", 3},
      {"StringInStr", 4, "hello", "l", 4},         {"StringInStr", 6, "hello", "l", 0},
      {"StringInStr", 1, "hello", "z", 0},         {"StringInStr", 1, "", "a", 0},
      {"StringInStr", 1, nullptr, nullptr, 0},     {"StringInStr", 1, "héllo wörld", "wö", 7},
      {"StringInStrB", 1, "héllo wörld", "wö", 8}, {"StringInStrB", 1, "ABC", "b", 0},
      {"StringInStr", 99999, "abc", "c", 0},       {"StringInStrB", INT32_MAX, "abc", "c", 0},
      {"StringInStr", INT32_MIN, "abc", "c", 3},
  };
  for (const Case& c : cases) {
    const StringRef text = Text(c.text);
    const StringRef needle = Text(c.needle);
    // Both InStr entries share this signature, with the start before the two texts, so one cast
    // serves the whole table.
    const auto plain = Entry<int32_t (*)(int32_t, HostString, HostString)>(c.entry);
    EXPECT_EQ(plain(c.start, text.get(), needle.get()), c.expected)
        << c.entry << "(" << c.start << ", " << (c.text ? c.text : "nil") << ")";
    // The method form takes the text first and the start second.
    const std::string extends = std::string("StringExtends") + (c.entry + 6);
    // The name is built by skipping the six letters of "String": StringInStrB becomes
    // StringExtendsInStrB. Every entry in this table must therefore begin with that word. Both
    // forms have to give the same position.
    const auto method = Entry<int32_t (*)(HostString, int32_t, HostString)>(extends.c_str());
    EXPECT_EQ(method(text.get(), c.start, needle.get()), c.expected) << extends;
  }
}

// The plain forms ignore case and the B forms do not: replacing "b" in "a-B-b" once gives "a-x-b"
// with StringReplace but "a-B-x" with StringReplaceB. An empty search text matches nowhere and
// leaves the text as it is, while an empty replacement deletes what was found.
TEST(LibraryEntriesTest, ReplaceAndFields) {
  struct Case {
    const char* entry;
    const char* text;
    const char* old;
    const char* replacement;
    const char* expected;
  } cases[] = {
      {"StringReplace", "a-B-b", "b", "x", "a-x-b"},
      {"StringReplaceAll", "a-B-b", "b", "x", "a-x-x"},
      {"StringReplaceB", "a-B-b", "b", "x", "a-B-x"},
      {"StringReplaceAllB", "a-B-b", "B", "", "a--b"},
      {"StringReplace", "abc", "", "x", "abc"},
      {"StringReplaceAll", "abc", "z", "x", "abc"},
      {"StringReplaceAll", nullptr, "a", "x", ""},
      {"StringReplaceAll", "ÄÖ ä", "ä", "ae", "aeÖ ae"},
  };
  for (const Case& c : cases) {
    const StringRef text = Text(c.text);
    const StringRef old = Text(c.old);
    const StringRef replacement = Text(c.replacement);
    EXPECT_EQ(Result(Entry<HostString (*)(HostString, HostString, HostString)>(c.entry)(
                  text.get(), old.get(), replacement.get())),
              c.expected)
        << c.entry << "(" << (c.text ? c.text : "nil") << ", " << c.old << ")";
  }

  // Fields count from 1, and two separators in a row enclose an empty one, so "a,b,,c" has four
  // and the fourth is "c". Empty text has no fields; an empty separator leaves the text as a
  // single field.
  const auto count = Entry<int32_t (*)(HostString, HostString)>("StringCountFields");
  const auto field = Entry<HostString (*)(HostString, HostString, int32_t)>("StringNthField");
  const StringRef fields("a,b,,c");
  const StringRef comma(",");
  const StringRef empty;
  EXPECT_EQ(count(fields.get(), comma.get()), 4);
  EXPECT_EQ(count(empty.get(), comma.get()), 0);
  EXPECT_EQ(count(fields.get(), empty.get()), 1);
  EXPECT_EQ(Result(field(fields.get(), comma.get(), 4)), "c");
  // An index outside 1 to 4 gives "", just as an empty field does, so only the count tells the two
  // apart.
  EXPECT_EQ(Result(field(fields.get(), comma.get(), 5)), "");
  EXPECT_EQ(Result(field(fields.get(), comma.get(), 0)), "");
  EXPECT_EQ(Result(field(fields.get(), comma.get(), -3)), "");
  EXPECT_EQ(Result(field(fields.get(), comma.get(), INT32_MAX)), "");
}

TEST(LibraryEntriesTest, CharactersAndComparisons) {
  const auto chr = Entry<HostString (*)(int32_t)>("StringDBCSChr");
  const auto chrB = Entry<HostString (*)(int32_t)>("StringChr");
  EXPECT_EQ(Result(chr(0x20AC)), "€");
  EXPECT_EQ(Result(chr(65)), "A");
  // Negative numbers, the surrogate 0xD800 and anything above 0x10FFFF are not characters that
  // UTF-8 can encode, and they give empty text.
  for (int32_t bad : {-1, 0xD800, 0x110000, INT32_MIN, INT32_MAX})
    EXPECT_EQ(Result(chr(bad)), "") << bad;
  EXPECT_EQ(Result(chrB(0x41)), "A");
  // The byte form takes 0 to 255, so 256 is the first number too large; it gives "" and does not
  // wrap round to byte 0.
  for (int32_t bad : {-1, 256}) EXPECT_EQ(Result(chrB(bad)), "") << bad;

  // The result is -1, 0 or 1. Mode 1 ignores case, so "abc" equals "ABC"; in mode 0 the first is
  // greater, since 'a' (0x61) comes after 'A' (0x41). Nil equals the empty text.
  const auto compare = Entry<int32_t (*)(HostString, HostString, int32_t)>("StringStrCompare");
  struct Case {
    const char *a, *b;
    int32_t mode, expected;
  } cases[] = {{"abc", "ABC", 1, 0}, {"abc", "ABC", 0, 1}, {"a", "b", 1, -1},
               {"b", "a", 5, 1},     {nullptr, "", 0, 0},  {"", "a", 1, -1}};
  for (const Case& c : cases) {
    const StringRef a = Text(c.a);
    const StringRef b = Text(c.b);
    EXPECT_EQ(compare(a.get(), b.get(), c.mode), c.expected)
        << (c.a ? c.a : "nil") << " " << c.b << " " << c.mode;
  }
}

// Whole numbers of 15 digits are written out, but 1e15, with 16, turns to an exponent of at least
// two digits. 0.1 stays "0.1" without the tail of its binary value, a third shows 16 digits, and
// negative zero loses its sign.
TEST(LibraryEntriesTest, NumbersToText) {
  const auto str = Entry<HostString (*)(double)>("StringStrDouble");
  struct Case {
    double value;
    const char* expected;
  } cases[] = {{0, "0"},
               {-0.0, "0"},
               {42, "42"},
               {-7, "-7"},
               {123456789012345, "123456789012345"},
               {1e15, "1e+15"},
               {0.1, "0.1"},
               {-2.5, "-2.5"},
               {1.0 / 3, "0.3333333333333333"},
               {1e-7, "1e-07"},
               {kNaN, "NaN"},
               {-kInfinity, "-INF"}};
  for (const Case& c : cases) EXPECT_EQ(Result(str(c.value)), c.expected) << c.value;

  // Negative values are written as their 32-bit pattern, without leading zeros. In octal, -1
  // splits into ten groups of three bits and two left over: a 3 followed by ten 7s.
  struct Digits {
    const char* entry;
    int32_t value;
    const char* expected;
  } digits[] = {{"RuntimeHex", 255, "FF"},
                {"RuntimeHex", -1, "FFFFFFFF"},
                {"RuntimeHex", 0, "0"},
                {"RuntimeBin", 5, "101"},
                {"RuntimeOct", 8, "10"},
                {"RuntimeOct", -1, "37777777777"},
                {"RuntimeBin", INT32_MIN, "10000000000000000000000000000000"}};
  for (const Digits& d : digits) {
    EXPECT_EQ(Result(Entry<HostString (*)(int32_t)>(d.entry)(d.value)), d.expected)
        << d.entry << "(" << d.value << ")";
  }
}

// Reading skips leading blanks and stops at the first character that cannot continue the number:
// "12,5" gives 12, and "2e" gives 2 because no digits follow the e. The prefixes &h, &o and &b
// choose the base, and text without a usable number gives 0 rather than an error.
TEST(LibraryEntriesTest, TextToNumbers) {
  const auto val = Entry<double (*)(HostString)>("StringVal");
  const auto cdbl = Entry<double (*)(HostString)>("runCDbl");
  struct Case {
    const char* text;
    double expected;
  } cases[] = {{"42", 42},        {"  -3.5abc", -3.5},  {"+.5", 0.5},  {"1e3x", 1000}, {"2e", 2},
               {"1.5E-2", 0.015}, {"&hFF", 255},        {"&Hff", 255}, {"&o17", 15},   {"&b101", 5},
               {"&hZZ", 0},       {"abc", 0},           {"", 0},       {nullptr, 0},   {"-", 0},
               {".", 0},          {"1e999", kInfinity}, {"1e-999", 0}, {"12,5", 12}};
  for (const Case& c : cases) {
    const StringRef text = Text(c.text);
    // The comparison is exact, so "1.5E-2" must give the very double that the literal 0.015 does.
    // Infinity equals itself, so "1e999" needs no case of its own.
    EXPECT_EQ(val(text.get()), c.expected) << (c.text ? c.text : "nil");
    EXPECT_EQ(cdbl(text.get()), c.expected) << (c.text ? c.text : "nil");
  }
}

// Halves round away from zero: 2.5 gives "3", -2.5 gives "-3", and 0.125, exact in binary, gives
// "0.13". A value that rounds to zero drops its minus, so -0.4 is "0". Where 0 forces a digit, #
// omits a needless one but the point stays: 0.5 is ".5" and 5 is "5." under "#.##".
TEST(LibraryEntriesTest, Format) {
  const auto format = Entry<HostString (*)(double, HostString)>("StringFormat");
  // Semicolons part the forms for positive, negative and zero. The negative form gets the value
  // without its sign, so -7 under "0;(0)" is "(7)". The zero form is chosen after rounding: -0.001
  // to two places is zero and gives "nil". Rounding can also carry into the exponent: 99999 under
  // "0.0E+0" becomes 10.0E+4 and then "1.0E+5".
  struct Case {
    double value;
    // This is a std::string and not a pointer because the last row builds its 400 placeholders at
    // run time and the case has to own them.
    std::string spec;
    std::string expected;
  } cases[] = {
      {std::numbers::pi, "#.##", "3.14"},
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {1234.5, "#,##0", "1,235"},
      {0.125, "0.00", "0.13"},
      {-0.4, "0", "0"},
      {std::numbers::pi, "0.000", "3.142"},
      {0.5, "#.##", ".5"},
      {0.5, "0.00", "0.50"},
      {5, "#.##", "5."},
      {1234567.891, "#,###.00", "1,234,567.89"},
      {-1234.5, "#,##0.0", "-1,234.5"},
      {0.256, "0%", "26%"},
      {0.256, "0.0%", "25.6%"},
      {12345.678, "0.00e+00", "1.23e+04"},
      {0.00012, "0.0e-00", "1.2e-04"},
      {99999, "0.0E+0", "1.0E+5"},
      {7, "+0", "+7"},
      {-7, "+0", "-7"},
      {7, "-0", "7"},
      {-7, "0;(0)", "(7)"},
      {0, "0;(0);zero", "zero"},
      {-0.001, "0.00;(0.00);nil", "nil"},
      {42, "000", "042"},
      {5551234567, "(###) ###-####", "(555) 123-4567"},
      {5, "\\#0", "#5"},
      {-5, "0;(0)\\", "(5)"},
      {-5, "0\\", "-5"},
      {2.5, "", "2.5"},
      {kNaN, "0.00", "NaN"},
      {3, "abc", "abc"},
      {0x1p100, "0", "1267650600228229401496703205376"},
      {-0x1p100, "0." + std::string(400, '#'), "-1267650600228229401496703205376."},
  };
  for (const Case& c : cases) {
    const StringRef spec(c.spec);
    // A backslash makes the next character literal and vanishes at the end of a form. Digits fill
    // the placeholders from the right, past literals between them, as in "(555) 123-4567".
    EXPECT_EQ(Result(format(c.value, spec.get())), c.expected)
        << "Format(" << c.value << ", \"" << c.spec << "\")";
  }
}

// Arguments outside a function's domain give NaN, and the logarithm of 0 gives minus infinity;
// neither is reported as an error. RuntimeRound takes halves away from zero, so -2.5 gives -3.
TEST(LibraryEntriesTest, Mathematics) {
  struct Case {
    const char* entry;
    double value, expected;
  } cases[] = {
      {"RuntimeAbs", -2.5, 2.5},     {"RuntimeCeil", 1.2, 2},    {"RuntimeFloor", -1.2, -2},
      {"RuntimeRound", 2.5, 3},      {"RuntimeRound", -2.5, -3}, {"RuntimeSqrt", 9, 3},
      {"RuntimeExp", 0, 1},          {"RuntimeLog", 1, 0},       {"RuntimeSin", 0, 0},
      {"RuntimeCos", 0, 1},          {"RuntimeTan", 0, 0},       {"RuntimeATan", 0, 0},
      {"RuntimeACos", 1, 0},         {"RuntimeASin", 0, 0},      {"RuntimeSqrt", -1, kNaN},
      {"RuntimeLog", 0, -kInfinity}, {"RuntimeACos", 2, kNaN},
  };
  for (const Case& c : cases) {
    const double result = Entry<double (*)(double)>(c.entry)(c.value);
    // EXPECT_DOUBLE_EQ fails on NaN even when both sides are NaN, so those rows go through
    // std::isnan. Infinities compare as equal and need no such branch.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(result)) << c.entry << "(" << c.value << ")";
    } else {
      EXPECT_DOUBLE_EQ(result, c.expected) << c.entry << "(" << c.value << ")";
    }
  }
  EXPECT_DOUBLE_EQ(Entry<double (*)(double, double)>("RuntimePow")(2, 10), 1024);
  EXPECT_DOUBLE_EQ(Entry<double (*)(double, double)>("RuntimeATan2")(1, 1), std::atan(1.0));
  const auto sign = Entry<int32_t (*)(double)>("RuntimeSign");
  EXPECT_EQ(sign(-3), -1);
  EXPECT_EQ(sign(0), 0);
  EXPECT_EQ(sign(8), 1);
  // NaN is neither below nor above zero, so it has the sign 0.
  EXPECT_EQ(sign(kNaN), 0);
  using Bitwise = uint64_t (*)(uint64_t, uint64_t);
  EXPECT_EQ(Entry<Bitwise>("BitwiseAnd")(0xF0F0, 0xFF00), 0xF000U);
  EXPECT_EQ(Entry<Bitwise>("BitwiseOr")(0xF0, 0x0F), 0xFFU);
  // Flipping the lowest of 64 set bits leaves the upper half set, which a 32-bit operation would
  // lose.
  EXPECT_EQ(Entry<Bitwise>("BitwiseXor")(~0ULL, 1), ~1ULL);
}

TEST(LibraryEntriesTest, ColoursAndClocks) {
  // The colour is packed as 0xAARRGGBB, with the fourth argument in the top byte: 255, 0, 128 and
  // 0 give 0x00FF0080.
  const auto rgb = Entry<uint32_t (*)(int32_t, int32_t, int32_t, int32_t)>("RuntimeRGBA");
  EXPECT_EQ(rgb(255, 0, 128, 0), 0x00FF0080U);
  // 300 is cut to 255 and -5 raised to 0, so neither spills into a neighbouring channel.
  EXPECT_EQ(rgb(300, -5, 1, 128), 0x80FF0001U) << "channels are kept in range";
  // Hue is a fraction of a full turn: 0 is red and a third is green. Without saturation the hue
  // does not matter and the value alone gives a grey, where 0.5 * 255 = 127.5 rounds up to 0x80.
  const auto hsv = Entry<uint32_t (*)(double, double, double, int32_t)>("RuntimeHSVA");
  EXPECT_EQ(hsv(0, 1, 1, 0), 0x00FF0000U);
  EXPECT_EQ(hsv(1.0 / 3, 1, 1, 0), 0x0000FF00U);
  EXPECT_EQ(hsv(0.5, 0, 0.5, 0), 0x00808080U);
  // A value of -1 is held at 0, which is black, and the NaN hue must not reach the channels.
  EXPECT_EQ(hsv(kNaN, 2, -1, 0), 0x00000000U);
  // Each ink takes away its opposite channel: full cyan leaves red at 0 and the others at 255, and
  // no ink at all is white.
  const auto cmy = Entry<uint32_t (*)(double, double, double, int32_t)>("RuntimeCMYA");
  EXPECT_EQ(cmy(1, 0, 0, 255), 0xFF00FFFFU);
  EXPECT_EQ(cmy(0, 0, 0, 0), 0x00FFFFFFU);

  const auto rnd = Entry<double (*)()>("rnd");
  for (int round = 0; round < 100; ++round) {
    const double value = rnd();
    // 1 itself is excluded, so a script that scales the number by n and cuts off the fraction
    // stays below n.
    EXPECT_TRUE(value >= 0 && value < 1) << value;
  }
  const auto microseconds = Entry<double (*)()>("RuntimeMicroseconds");
  const double first = microseconds();
  // Two calls may fall on the same reading, so the clock is only required not to run backwards.
  EXPECT_GE(microseconds(), first);
  EXPECT_GE(Entry<int32_t (*)()>("RuntimeTicks")(), 0);
}

TEST(LibraryEntriesTest, CStrGivesTheStringOfAVariant) {
  const auto cstr = Entry<HostString (*)(HostObject)>("runCStr");
  const StringRef text("déjà");
  // StringToVariant is looked up with HostResolve, not among the script entries, so Entry cannot
  // fetch it. The variant comes back as a new reference, which Adopt takes over.
  const ObjectRef variant = ObjectRef::Adopt(
      reinterpret_cast<HostObject (*)(HostString)>(HostResolve("StringToVariant"))(text.get()));
  EXPECT_EQ(Result(cstr(variant.get())), "déjà");
  EXPECT_EQ(Result(cstr(nullptr)), "");
  // An object that is no variant gives empty text, as nil does, and raises nothing.
  const ObjectRef notAVariant = NewInstance("Dictionary");
  EXPECT_EQ(Result(cstr(notAVariant.get())), "");
}

TEST(LibraryEntriesTest, EveryEntryExists) {
  int found = 0;
// For each line of the included list the name becomes a string to look up, and the comparison adds
// 1 when it resolves; the result and parameter types go unused here.
#define LIBRARY_ENTRY(name, result, parameters) found += ScriptResolve(#name) != nullptr;
#include "abi/LibraryEntries.def"
  // The number must change whenever an entry is added to the list or removed. A listed name that
  // does not resolve also makes the count fall short.
  EXPECT_EQ(found, 68);
  // Shows that the lookup can fail, without which the count above would prove nothing.
  EXPECT_EQ(ScriptResolve("NoSuchEntry"), nullptr);
}

}  // namespace
}  // namespace korvel
