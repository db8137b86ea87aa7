// Every operation over empty, truncated and malformed text of each encoding family. Run under the
// sanitizers, these show that nothing reads outside a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "tests/text/StringTestSupport.h"
#include "text/Characters.h"

namespace korvel {
namespace {

// The texts are views with their own length because many contain zero bytes, which would end a C
// string early.
struct Family {
  TextEncoding encoding;
  std::vector<std::string_view> texts;
};

// The UTF-8 family must stay first, since the last test takes its texts from index 0. Many entries
// stop inside a unit, such as three bytes of UTF-16, which is one unit and a half. One literal is
// written in two parts because an "a" directly after \xDC would be read as another hex digit.
const Family kFamilies[] = {
    {kEncodingUTF8,
     {"", "\xE6\x97", "a\xF0", "\xF0\x9F\x98", "\x97\x97", "\xFF\xFE", "\xC3", "ab\xE6"}},
    {kEncodingASCII, {"", "\xFF", "a\x80"}},
    {kEncodingUTF16,
     {"",
      "a",
      {"a\0b", 3},
      {"\0\xD8", 2},
      {"\0\xDC"
       "a",
       3}}},
    {kEncodingUTF16BE, {"", "a", {"\0a\0", 3}, {"\xD8\0", 2}}},
    {kEncodingUTF16LE, {"", {"a\0b", 3}}},
    {kEncodingUTF32, {"", "a", {"a\0\0", 3}, {"a\0\0\0b\0", 6}, "\xFF\xFF\xFF\xFF"}},
    {kEncodingUTF32BE, {"", {"\0\0\0a\0", 5}, "\xFF\xFF\xFF\xFF"}},
    {kShiftJIS, {"", "\x83", "a\x83", "\x83\x41\x83", "\xFF\xFD"}},
    {0x0631, {"", "\x81", "a\x81\x30"}},  // GBK
    {kEncodingMacRoman, {"", "\xFF", "a\x8E"}},
    {kWindowsLatin1, {"", "\x81", "\x8D\x8F"}},
    {kEncodingNone, {"", "\xFF\xC3"}},
    {0x0006, {"", "\xFF"}},  // an encoding without a converter
};

TEST(MalformedInputTest, EveryOperationStaysWithinTheText) {
  StringOps& ops = GetStringOps();
  for (const Family& family : kFamilies) {
    std::vector<KORVstring> texts;
    texts.reserve(family.texts.size() + 1);
    for (std::string_view bytes : family.texts) texts.emplace_back(bytes, family.encoding);
    // One well-formed UTF-8 text joins each family, so that the needle loop also pairs texts of
    // different encodings.
    texts.emplace_back("a");
    for (const KORVstring& text : texts) {
      StringRecord* s = text.Record();
      const std::string where = std::to_string(family.encoding) + ": " + std::string(text.View());
      const int32_t length = ops.Len(s);
      // A character takes at least one byte, so the length in characters cannot pass the length in
      // bytes. The bound is never below 1, even for empty text.
      EXPECT_LE(length, std::max(text.Length(), 1)) << where;
      const KORVstring whole = Taken(ops.Mid(s, 1, INT_MAX));
      EXPECT_EQ(whole.Record(), s) << where;
      // The positions lie before, at and after both ends of the text. With INT_MAX as both
      // position and count, adding the two in 32 bits would overflow.
      for (int32_t at : {-1, 0, 1, 2, length, length + 1, INT_MAX}) {
        Taken(ops.Mid(s, at, 2));
        Taken(ops.Mid(s, at, INT_MAX));
        Taken(ops.Left(s, at));
        Taken(ops.Right(s, at));
        Taken(ops.MidToEnd(s, at));
        Taken(ops.LeftB(s, at));
        Taken(ops.RightB(s, at));
        Taken(ops.MidToEndB(s, at));
        ops.AscAt(s, at);
        ops.CharStartOffset(s, at);
        std::unique_ptr<CharIterator> iterator = ops.NewCharIterator(s, at, -1);
        for (int steps = 0; !iterator->IsDone(); ++steps) {
          iterator->Peek();
          iterator->Next();
          // Each step must use up at least one byte. An iterator that stands still on a broken
          // sequence fails here instead of looping forever.
          ASSERT_LE(steps, text.Length()) << where;
        }
      }
      ops.Asc(s);
      ops.AscB(s);
      Taken(ops.Lowercase(s));
      Taken(ops.Uppercase(s));
      Taken(ops.Titlecase(s));
      Taken(ops.Trim(s, true, true));
      ConvertToUTF8(text);
      ConvertToUTF16(text);
      char buffer[16];
      ops.CopyBytes(s, buffer, sizeof buffer, kEncodingUTF8);
      // A buffer of one byte is shorter than many of the texts, so the copy has to stop at the
      // buffer's size and not at the end of the text.
      ops.CopyBytes(s, buffer, 1, kEncodingNone);
      for (const KORVstring& needle : texts) {
        StringRecord* n = needle.Record();
        for (int32_t at : {-1, 1, 2, length, INT_MAX}) {
          ops.InStr(s, n, at);
          ops.InStrB(s, n, at);
        }
        // With n separators there are n + 1 fields, and each separator takes at least one byte,
        // which gives the bound of Length() + 1.
        EXPECT_LE(ops.CountFields(s, n), text.Length() + 1) << where;
        ops.CountFieldsB(s, n);
        for (int32_t field : {1, 2, 3}) {
          Taken(ops.NthField(s, n, field));
          Taken(ops.NthFieldB(s, n, field));
          // The qualified name calls the version in StringOps itself, even if the object's own
          // class overrides it.
          Taken(ops.StringOps::NthField(s, n, field));
        }
        // The text serves as its own replacement here, so its record is read in both roles during
        // one call.
        Taken(ops.Replace(s, n, s));
        Taken(ops.ReplaceAll(s, n, n));
        Taken(ops.ReplaceB(s, n, s));
        Taken(ops.ReplaceAllB(s, n, s));
        int pieces = 0;
        const auto count = [](void* context, StringRecord*) { ++*static_cast<int*>(context); };
        ops.Split(s, n, count, &pieces);
        ops.SplitB(s, n, count, &pieces);
        // Both splits add to the same counter, and each may give at most Length() + 1 pieces,
        // hence twice that.
        EXPECT_LE(pieces, 2 * text.Length() + 2) << where;
        ops.StrComp(s, n, true, false);
        ops.StrComp(s, n, false, true);
        ops.StrCompB(s, n);
        Compare(text, needle);
        text + needle;
      }
    }
  }
}

TEST(MalformedInputTest, CharacterUtilitiesStayWithinTheirBytes) {
  for (std::string_view bytes : kFamilies[0].texts) {
    // The copy has exactly as many bytes as the text. A string literal has a zero after its last
    // byte, which would hide a read one past the end; here the address sanitizer can report it.
    auto exact = std::make_unique<char[]>(bytes.size());
    std::ranges::copy(bytes, exact.get());
    const char* text = exact.get();
    UpperCaseUTF8(text, bytes.size());
    TitleCaseUTF8(text, bytes.size());
    UpperCaseUTF16(text, bytes.size());
    IsCaselessUTF8(text, bytes.size());
    CompareUTF8(text, bytes.size(), text, bytes.size(), true);
    CompareUTF16(text, bytes.size(), text, bytes.size(), true);
    // The search is run only with a needle of at least one byte, so the empty text is left out.
    if (!bytes.empty()) BoyerMooreSearch(text, bytes.size(), text, bytes.size());
  }
}

}  // namespace
}  // namespace korvel
