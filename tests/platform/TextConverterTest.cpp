/*
 * Checks text conversion and what is built around it: byte tables for case and collation, Unicode
 * case mapping, number formatting and reference-counted strings. Conversions are compared in both
 * directions with the output of the system's iconv program, so the expected bytes come from an
 * independent source. The remaining tests use fixed values, chosen mostly at the edges: truncated
 * input, characters the target lacks, and buffers too small for the text.
 */
#include "platform/TextConverter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/CFString.h"
#include "platform/CharacterTables.h"
#include "platform/Decimal.h"
#include "platform/UnicodeCase.h"

namespace korvel {
namespace {

constexpr uint32_t kUTF8 = 0x08000100, kUTF16 = 0x0100, kMacRoman = 0, kShiftJIS = 0x0A01,
                   kLatin1 = 0x0201, kWindows = 0x0500, kKOI8R = 0x0A02;

// Reports false through ok both when no converter opens for the pair and when the conversion
// itself fails; the returned text alone does not tell these from success.
std::string Converted(uint32_t from, uint32_t to, std::string_view text, bool* ok = nullptr) {
  std::unique_ptr<TextConverter> converter = TextConverter::Open(from, to);
  std::string out;
  const bool converted = converter && converter->Convert(text, out);
  if (ok) *ok = converted;
  return out;
}

// What the system's own iconv program makes of the bytes.
std::string ByTheIconvProgram(const char* from, const char* to, std::string_view text) {
  const std::string input = testing::TempDir() + "iconv-input";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(input, std::ios::binary) << text;
  const std::string command = std::string("iconv -f ") + from + " -t " + to + " " + input;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    // Appending by count keeps zero bytes, which UTF-16BE and UTF-32BE output contains.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

TEST(TextConverterTest, AgreesWithTheIconvProgram) {
  // The program comes with the C library, so its absence is a broken machine, not a reason to pass.
  ASSERT_EQ(std::system("iconv --version > /dev/null 2>&1"), 0) << "no iconv program";
  struct Case {
    uint32_t encoding;
    const char* name;
    const char* utf8;
  };
  // The emoji lies beyond U+FFFF, so UTF-16BE needs a surrogate pair for it (8 bytes for the whole
  // text), while UTF-32BE uses one 4-byte unit per character (12 bytes).
  const Case cases[] = {
      {kMacRoman, "MACINTOSH", "Ça déjà vu — “quotes” ©"},
      {kShiftJIS, "SHIFT_JIS", "日本語のテキスト ｱｲｳ"},
      {0x0940, "EUC-KR", "한국어 텍스트"},
      {0x0A03, "BIG5", "繁體中文"},
      {kKOI8R, "KOI8-R", "Съешь же ещё"},
      {0x0207, "ISO-8859-7", "Ελληνικά"},
      {0x10000100, "UTF-16BE", "a😀é"},
      {0x18000100, "UTF-32BE", "a😀é"},
  };
  for (const Case& c : cases) {
    const std::string encoded = ByTheIconvProgram("UTF-8", c.name, c.utf8);
    // An empty result means the program failed, and a converter that also failed would match it in
    // the next check.
    ASSERT_FALSE(encoded.empty()) << c.name;
    EXPECT_EQ(Converted(kUTF8, c.encoding, c.utf8), encoded) << c.name;
    EXPECT_EQ(Converted(c.encoding, kUTF8, encoded), c.utf8) << c.name;
  }
}

TEST(TextConverterTest, RefusesWhatItCannotReadOrWrite) {
  struct Case {
    uint32_t from, to;
    std::string_view text;
  };
  // In order: a UTF-8 lead byte without its continuation, a byte UTF-8 never uses, a character Mac
  // Roman lacks, a Shift-JIS lead byte without its trail, an unpaired surrogate, and a byte
  // Windows-1252 leaves unassigned. The surrogate case gives its length because the text contains
  // zero bytes.
  const Case cases[] = {
      {kUTF8, kUTF16, "a\xC3"},   {kUTF8, kUTF16, "\xFF"},           {kUTF8, kMacRoman, "日"},
      {kShiftJIS, kUTF8, "\x82"}, {kUTF16, kUTF8, {"a\0\0\xD8", 4}}, {kWindows, kUTF8, "\x81"},
  };
  for (const Case& c : cases) {
    bool ok = true;
    Converted(c.from, c.to, c.text, &ok);
    EXPECT_FALSE(ok) << c.text;
  }
  EXPECT_EQ(TextConverter::Open(0x0006, kUTF8), nullptr);
  EXPECT_EQ(TextConverter::Open(kUTF8, 0xFFFF), nullptr);
  // A converter goes on working after a failure.
  std::unique_ptr<TextConverter> converter = TextConverter::Open(kUTF8, kLatin1);
  std::string out;
  EXPECT_FALSE(converter->Convert("a日", out));
  // Cleared so that the next check does not depend on what the refused call left behind.
  out.clear();
  EXPECT_TRUE(converter->Convert("é", out));
  EXPECT_EQ(out, "\xE9");
  out.clear();
  // The substitute is written once per unreadable byte, not per character: 日 is three bytes in
  // UTF-8, hence three question marks.
  converter->ConvertLossy("a日é", '?', 1, out);
  EXPECT_EQ(out, "a???\xE9");
}

TEST(TextConverterTest, KnowsEncodingsByName) {
  uint32_t encoding = 0;
  EXPECT_TRUE(EncodingOfCharsetName("windows-1252", encoding));
  EXPECT_EQ(encoding, kWindows);
  EXPECT_TRUE(EncodingOfCharsetName("koi8-r", encoding));
  EXPECT_EQ(encoding, kKOI8R);
  EXPECT_FALSE(EncodingOfCharsetName("klingon", encoding));
  EXPECT_STREQ(ConverterNameOf(kUTF16), "UTF-16LE");
  EXPECT_EQ(ConverterNameOf(0x0006), nullptr);
}

TEST(CharacterTablesTest, FindsLeadBytesCaseAndOrderThroughTheConverter) {
  uint8_t lead[256];
  FillLeadByteTable(kShiftJIS, lead);
  for (int byte : {0x81, 0x9F, 0xE0}) EXPECT_TRUE(lead[byte]) << byte;
  // 0xA1 to 0xDF are single-byte katakana in Shift-JIS, lying between the two lead byte ranges.
  for (int byte : {0x41, 0x80, 0xA1, 0xDF}) EXPECT_FALSE(lead[byte]) << byte;
  FillLeadByteTable(kMacRoman, lead);
  EXPECT_EQ(std::count(lead, lead + 256, 1), 0);
  FillLeadByteTable(kUTF16, lead);
  EXPECT_EQ(std::count(lead, lead + 256, 1), 0);

  uint8_t upper[256];
  uint8_t lower[256];
  FillByteCaseTables(kMacRoman, upper, lower);
  EXPECT_EQ(upper[0x8E], 0x83);  // é, É
  EXPECT_EQ(lower[0x83], 0x8E);
  EXPECT_EQ(upper['a'], 'A');
  EXPECT_EQ(upper[0xA7], 0xA7);  // ß has no capital
  FillByteCaseTables(kKOI8R, upper, lower);
  EXPECT_EQ(upper[0xC1], 0xE1);  // а, А
  FillByteCaseTables(kLatin1, upper, lower);
  EXPECT_EQ(upper[0xFF], 0xFF);  // ÿ's capital is not in Latin-1

  uint64_t keys[256];
  FillByteCollationKeys(kLatin1, keys);
  // Case only separates equal letters: a, A, b is the order, not all of one case before the other.
  EXPECT_LT(keys['a'], keys['A']);
  EXPECT_LT(keys['A'], keys['b']);
  EXPECT_LT(keys['1'], keys['a']);
  EXPECT_EQ(CollateText("abc", 3, "ABD", 3, kLatin1), -1);
  EXPECT_EQ(CollateText("abc", 3, "ABC", 3, kLatin1), -1);
  EXPECT_EQ(CollateText("ab", 2, "ab", 2, kLatin1), 0);
  // The first differing letter decides before length does, so the shorter text can sort last.
  EXPECT_EQ(CollateText("b", 1, "ab", 2, kLatin1), 1);
}

TEST(UnicodeCaseTest, MapsByTheSimpleFoldings) {
  EXPECT_EQ(UpperCaseOf('a'), uint32_t{'A'});
  // U+0130 has only a full and a Turkic folding, no simple one, so it maps to itself.
  EXPECT_EQ(LowerCaseOf(0x0130), 0x0130U);
  EXPECT_EQ(LowerCaseOf(0x03A3), 0x03C3U);
  // Final sigma U+03C2 also folds to U+03C3, yet the capital must come back as U+03A3.
  EXPECT_EQ(UpperCaseOf(0x03C3), 0x03A3U);
  EXPECT_TRUE(HasCase(0x212A));
  EXPECT_TRUE(HasCase('k'));
  EXPECT_FALSE(HasCase('1'));
  EXPECT_FALSE(HasCase(0x65E5));
  EXPECT_EQ(UpperCaseOf(0x1F600), 0x1F600U);
}

TEST(DecimalTest, WritesFixedAndFloatingStyles) {
  EXPECT_EQ(DecimalText(1.5, true, 3), "1.500");
  // In the floating style the count is of significant digits, so 6 gives one before the point and
  // five after; in the fixed style it is of decimals.
  EXPECT_EQ(DecimalText(1e7, false, 6), "1.00000e+7");
  EXPECT_EQ(DecimalText(1.25e-300, false, 3), "1.25e-300");
  EXPECT_EQ(DecimalText(-2.0, false, 1), "-2e+0");
  // 1e300 has 301 digits before the point; the other 81 characters are the point and 80 decimals,
  // although 200 were asked for.
  EXPECT_EQ(DecimalText(1e300, true, 200).size(), 301U + 81U);
  EXPECT_EQ(DecimalText(-1.0 / 0.0, true, 2), "-inf");
}

// unique_ptr skips its deleter for a null pointer, so a failed creation releases nothing.
struct ReleaseText {
  void operator()(CFStringRef text) const { CFRelease(text); }
};
// Holds the creator's reference to a text, which it releases.
using OwnedText = std::unique_ptr<const CFStringObject, ReleaseText>;

TEST(CFStringTest, HoldsTextAndGivesItBackInAnyEncoding) {
  // The length is in bytes: ü and ß take two each, making 7 for five characters.
  const OwnedText owned(CFStringCreateWithBytes("Grüße", 7, kUTF8));
  ASSERT_NE(owned, nullptr);
  CFStringRef text = owned.get();
  // With a null buffer the call only measures.
  EXPECT_EQ(CFStringGetBytes(text, kMacRoman, '?', nullptr, 0), 5U);
  char buffer[8] = {};
  EXPECT_EQ(CFStringGetBytes(text, 0x0600, '?', buffer, sizeof buffer), 5U);
  EXPECT_EQ(std::string_view(buffer, 5), "Gr??e");
  // The count stops at the buffer's capacity, even though byte 3 falls inside the two-byte ü.
  EXPECT_EQ(CFStringGetBytes(text, kUTF8, '?', buffer, 3), 3U);
  EXPECT_EQ(CFRetain(text), text);
  // Pairs with the CFRetain above, leaving the one reference that owned gives up.
  CFRelease(text);
  CFRelease(nullptr);
  EXPECT_EQ(CFStringCreateWithBytes("\xFF", 1, kUTF8), nullptr);
}

}  // namespace
}  // namespace korvel
