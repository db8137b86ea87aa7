// Conversions and character operations against texts encoded by an outside implementation
// (Python's codecs, in ReferenceTexts.inc).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/StringOps.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// One row of expected results. mBytes and mNeedle are read in mEncoding, mUpper and mLower are raw
// bytes in that same encoding, and mPosition counts characters from 1, as InStr does.
struct ReferenceText {
  TextEncoding mEncoding;
  const char* mCodec;
  std::string_view mBytes, mUTF8;
  int32_t mCharacters;
  std::string_view mUpper, mLower, mNeedle;
  int32_t mPosition;
};

// Each text comes with its length because a view built from a bare pointer would end at the first
// zero byte, and UTF-16 "A" already holds one. The comma after the closing brace lets the
// expansions follow one another as array elements.
#define REFERENCE_TEXT(encoding, codec, text, textLength, utf8, utf8Length, characters, upper, \
                       upperLength, lower, lowerLength, needle, needleLength, position)        \
  {encoding,                                                                                   \
   codec,                                                                                      \
   {text, textLength},                                                                         \
   {utf8, utf8Length},                                                                         \
   characters,                                                                                 \
   {upper, upperLength},                                                                       \
   {lower, lowerLength},                                                                       \
   {needle, needleLength},                                                                     \
   position},
const ReferenceText kReferenceTexts[] = {
#include "tests/text/ReferenceTexts.inc"
};
#undef REFERENCE_TEXT

KORVstring Adopted(StringRecord* record) {
  KORVstring text;
  text.Adopt(record);
  return text;
}

TEST(ReferenceTextTest, ConvertsToAndFromUTF8AsTheReferenceDoes) {
  for (const ReferenceText& r : kReferenceTexts) {
    const KORVstring text(r.mBytes, r.mEncoding);
    const KORVstring utf8 = ConvertToUTF8(text);
    EXPECT_EQ(utf8.View(), r.mUTF8) << r.mCodec;
    EXPECT_EQ(utf8.Encoding(), kEncodingUTF8);
    const KORVstring back = ConvertTextEncoding(KORVstring(r.mUTF8), r.mEncoding);
    EXPECT_EQ(back.View(), r.mBytes) << r.mCodec;
    EXPECT_EQ(back.Encoding(), r.mEncoding);
    // A detour through UTF-16 has to end at the same UTF-8, so a character lost in either step
    // shows up here.
    EXPECT_EQ(ConvertToUTF8(ConvertToUTF16(text)).View(), r.mUTF8) << r.mCodec;
  }
}

TEST(ReferenceTextTest, CountsCasesAndSearchesCharactersAsTheReferenceDoes) {
  StringOps& ops = GetStringOps();
  for (const ReferenceText& r : kReferenceTexts) {
    const KORVstring text(r.mBytes, r.mEncoding);
    EXPECT_EQ(ops.Len(text.Record()), r.mCharacters) << r.mCodec;
    EXPECT_EQ(Adopted(ops.Uppercase(text.Record())).View(), r.mUpper) << r.mCodec;
    EXPECT_EQ(Adopted(ops.Lowercase(text.Record())).View(), r.mLower) << r.mCodec;
    const KORVstring needle(r.mNeedle, r.mEncoding);
    EXPECT_EQ(ops.InStr(text.Record(), needle.Record(), 1), r.mPosition) << r.mCodec;
    // The same needle in UTF-8 is converted to the text's encoding first.
    const KORVstring utf8Needle = ConvertToUTF8(needle);
    EXPECT_EQ(ops.InStr(text.Record(), utf8Needle.Record(), 1), r.mPosition) << r.mCodec;
    // The characters before the needle and from it on make the whole text again.
    const KORVstring before = Adopted(ops.Left(text.Record(), r.mPosition - 1));
    // With 10 characters and the needle at 4, Left takes 3 and this takes 7, which is 10 - 4 + 1.
    // A row needs a needle that occurs: position 0 would ask for one character more than the text
    // has.
    const KORVstring rest = Adopted(ops.MidToEnd(text.Record(), r.mPosition));
    EXPECT_EQ(ops.Len(rest.Record()), r.mCharacters - r.mPosition + 1) << r.mCodec;
    EXPECT_EQ(std::string(before.View()) + std::string(rest.View()), r.mBytes) << r.mCodec;
    // A result of 0 needs more than equal letters. Between texts that differ by case alone, the
    // one of fewer bytes sorts first, so a row's text must keep its byte count when uppercased.
    // The temporary string lives until the whole expression ends, which keeps its record valid
    // during the call.
    EXPECT_EQ(
        ops.StrComp(text.Record(), Adopted(ops.Uppercase(text.Record())).Record(), true, false), 0)
        << r.mCodec;
  }
}

}  // namespace
}  // namespace korvel
