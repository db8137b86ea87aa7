/*
 * Checks the basic operations on string records: creating and releasing them, measuring and
 * cutting text, reading and making characters, copying bytes and exchanging text with the
 * platform. Most tests run a table of texts in several encodings through the same calls, so one
 * rule is seen to hold for one-byte, two-byte, four-byte and mixed-width characters. Character
 * positions count from 1 and byte offsets from 0. An empty result is a null record, and null is
 * accepted as an empty text.
 */
#include "text/StringOps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "tests/text/StringTestSupport.h"
#include "text/Characters.h"

namespace korvel {
namespace {

class StringOpsTest : public testing::Test {
 protected:
  // GetStringOps returns the same object on each call, as the first test checks, so the tests
  // share one instance.
  StringOps& ops = GetStringOps();
};

TEST_F(StringOpsTest, CreatesRetainsAndReleasesRecords) {
  // A length of -1 has the text measured up to its terminating zero, which gives 5 here. A length
  // of 0, further down, makes no record at all.
  StringRecord* record = ops.Create("hello", kEncodingUTF8, -1);
  EXPECT_EQ(record->mLength, 5U);
  EXPECT_EQ(record->mEncoding, kEncodingUTF8);
  EXPECT_EQ(ops.AddRef(record), record);
  EXPECT_EQ(record->mUsageCount, 2U);
  // AddRef raised the count to 2, so the text must still be readable after this first Release. The
  // second one gives up the last reference, and the record must not be used after it.
  ops.Release(record);
  EXPECT_STREQ(ops.CString(record), "hello");
  ops.Release(record);
  EXPECT_EQ(ops.Create("x", kEncodingUTF8, 0), nullptr);
  EXPECT_EQ(ops.CString(nullptr), nullptr);
  EXPECT_EQ(ops.AddRef(nullptr), nullptr);
  EXPECT_EQ(&GetStringOps(), &ops);
}

TEST_F(StringOpsTest, CountsAndCutsCharactersByTheEncodingsModel) {
  const KORVstring utf8("aé日😀b");
  const KORVstring utf16 = In(kEncodingUTF16, "aé日b");
  const KORVstring utf16be = In(kEncodingUTF16BE, "aé日b");
  const KORVstring utf32 = In(kEncodingUTF32, "aé日😀b");
  const KORVstring sjis = In(kShiftJIS, "aア日b");
  const KORVstring latin = In(kWindowsLatin1, "aéüb");
  // Nine ASCII bytes and then a three-byte character: 12 bytes but 10 characters. A count must not
  // take the whole text for single bytes because of how it starts.
  const KORVstring sevenBitFirst = KORVstring("abcdefghi日");
  const KORVstring sevenBitPair = KORVstring("ab日");
  struct Case {
    // A reference, so the strings declared above must outlive the table.
    const KORVstring& text;
    int32_t characters;
    const char* pieces[4];  // Mid(2, 3), Left(2), Right(2), MidToEnd(3)
  };
  const Case cases[] = {
      {utf8, 5, {"é日😀", "aé", "😀b", "日😀b"}},
      {utf16, 4, {"é日b", "aé", "日b", "日b"}},
      {utf16be, 4, {"é日b", "aé", "日b", "日b"}},
      {utf32, 5, {"é日😀", "aé", "😀b", "日😀b"}},
      {sjis, 4, {"ア日b", "aア", "日b", "日b"}},
      {latin, 4, {"éüb", "aé", "üb", "üb"}},
      {sevenBitFirst, 10, {"bcd", "ab", "i日", "cdefghi日"}},
      {sevenBitPair, 3, {"b日", "ab", "b日", "日"}},
  };
  for (const Case& c : cases) {
    StringRecord* s = c.text.Record();
    EXPECT_EQ(ops.Len(s), c.characters) << c.pieces[0];
    const KORVstring pieces[] = {Taken(ops.Mid(s, 2, 3)), Taken(ops.Left(s, 2)),
                                 Taken(ops.Right(s, 2)), Taken(ops.MidToEnd(s, 3))};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(AsUTF8(pieces[i]), c.pieces[i]) << c.pieces[0] << " " << i;
      EXPECT_EQ(pieces[i].Encoding(), c.text.Encoding());
    }
  }
  // One byte for a, two for é, three for 日, four for 😀 and one for b make 11.
  EXPECT_EQ(ops.LenB(utf8.Record()), 11);
  // A character beyond the plane is two UTF-16 units.
  const KORVstring pair = In(kEncodingUTF16, "a😀");
  EXPECT_EQ(ops.Len(pair.Record()), 3);
  // UTF-16 is counted in units, so one character from position 2 is just the first half of the
  // pair, bytes 2 and 3. Cutting by position can therefore split such a character.
  EXPECT_EQ(Taken(ops.Mid(pair.Record(), 2, 1)).View(), pair.View().substr(2, 2));
  EXPECT_EQ(ops.Len(KORVstring("日本").Record()), 2);
  EXPECT_EQ(ops.Len(nullptr), 0);
  // A unit cut short by the end of the text is no character.
  const KORVstring cutUTF16(std::string_view("a\0b", 3), kEncodingUTF16);
  const KORVstring cutUTF32(std::string_view("a\0\0\0b\0", 6), kEncodingUTF32);
  // Three bytes hold one whole two-byte unit, and six bytes hold one whole four-byte unit; the
  // remainder is not counted.
  EXPECT_EQ(ops.Len(cutUTF16.Record()), 1);
  EXPECT_EQ(ops.Len(cutUTF32.Record()), 1);
}

TEST_F(StringOpsTest, CutsPositionsAndCountsToTheTextBeforeUsingThem) {
  const KORVstring abc("abcdef");
  const KORVstring utf16 = In(kEncodingUTF16, "abcdef");
  const KORVstring utf32 = In(kEncodingUTF32BE, "abcdef");
  const KORVstring sjis = In(kShiftJIS, "abcdef");
  for (const KORVstring* text : {&abc, &utf16, &utf32, &sjis}) {
    StringRecord* s = text->Record();
    struct Case {
      StringRecord* result;
      const char* expected;
    };
    // Positions before 1 use up the count: Mid(0, 3) covers 0, 1 and 2 and yields "ab", while
    // Mid(-1, 3) yields "a". INT_MAX as both start and count would overflow if simply added.
    // INT_MAX / 2 + 1 is 2^30, which no longer fits an int32 once multiplied by a unit's two or
    // four bytes.
    const Case cases[] = {
        {ops.Mid(s, 0, 3), "ab"},
        {ops.Mid(s, -1, 3), "a"},
        {ops.Mid(s, 2, 0), ""},
        {ops.Mid(s, 5, INT_MAX), "ef"},
        {ops.Mid(s, INT_MAX, INT_MAX), ""},
        {ops.Mid(s, INT_MIN, INT_MAX), ""},
        {ops.Mid(s, INT_MAX / 2 + 1, 3), ""},
        {ops.Left(s, 0), ""},
        {ops.Left(s, INT_MAX), "abcdef"},
        {ops.Right(s, -1), ""},
        {ops.Right(s, INT_MAX), "abcdef"},
        {ops.MidToEnd(s, INT_MAX), ""},
        {ops.MidToEnd(s, INT_MIN), "abcdef"},
        {ops.MidB(s, INT_MIN, INT_MAX), ""},
        {ops.RightB(s, INT_MAX), nullptr},
    };
    for (const Case& c : cases) {
      const KORVstring result = Taken(c.result);
      // A null expectation means that the very record passed in comes back, not an equal copy.
      if (!c.expected) {
        EXPECT_EQ(result.Record(), s);
        continue;
      }
      EXPECT_EQ(AsUTF8(result), c.expected) << std::hex << text->Encoding();
      EXPECT_EQ(result.Record() == nullptr, !*c.expected);
    }
    EXPECT_EQ(Taken(ops.Left(s, 100)).Record(), s);
  }
}

TEST_F(StringOpsTest, MakesSingleCharacters) {
  struct Case {
    int32_t code;
    // What is asked for and what results differ when no encoding is asked: 65 then becomes ASCII,
    // and 0xE9, which ASCII lacks, becomes UTF-8.
    TextEncoding asked, made;
    std::string_view bytes;
  };
  const Case cases[] = {
      {65, kEncodingNone, kEncodingASCII, "A"},
      {0xE9, kEncodingNone, kEncodingUTF8, "é"},
      {0xE9, kEncodingMacRoman, kEncodingMacRoman, "\x8E"},
      {0x65E5, kShiftJIS, kShiftJIS, "\x93\xFA"},
      {65, kEncodingUTF16, kEncodingUTF16, std::string_view("A\0", 2)},
      {0x1F600, kEncodingUTF8, kEncodingUTF8, "😀"},
  };
  for (const Case& c : cases) {
    const KORVstring character = Taken(ops.Chr(c.code, c.asked));
    EXPECT_EQ(character.View(), c.bytes) << c.code;
    EXPECT_EQ(character.Encoding(), c.made);
  }
  // Null answers a negative code, one above the last Unicode code point 0x10FFFF, and a character
  // that the asked encoding lacks. No substitute character is made.
  EXPECT_EQ(ops.Chr(-1, kEncodingUTF8), nullptr);
  EXPECT_EQ(ops.Chr(0x200000, kEncodingUTF8), nullptr);
  EXPECT_EQ(ops.Chr(0x65E5, kEncodingMacRoman), nullptr);
  const KORVstring byte = Taken(ops.ChrB(0xFF));
  EXPECT_EQ(byte.View(), "\xFF");
  EXPECT_EQ(byte.Encoding(), kEncodingNone);
}

TEST_F(StringOpsTest, ReadsCharacterCodes) {
  struct Case {
    KORVstring text;
    uint32_t first, second;
  };
  // The Unicode forms give the code point, while Shift-JIS and MacRoman give the text's own code:
  // 日 is 0x93FA, its two bytes joined. Chr takes 0x65E5 for the same Shift-JIS character, so the
  // two are not inverses there. The MacRoman literal is split because "a" is a hex digit and would
  // otherwise belong to the escape.
  const Case cases[] = {
      {KORVstring("éa"), 0xE9, 'a'},
      {In(kEncodingUTF16, "日a"), 0x65E5, 'a'},
      {In(kEncodingUTF16BE, "日a"), 0x65E5, 'a'},
      {In(kEncodingUTF32BE, "😀a"), 0x1F600, 'a'},
      {In(kShiftJIS, "日a"), 0x93FA, 'a'},
      {In(kShiftJIS, "a日"), 'a', 0x93FA},
      {KORVstring("\x8E"
                  "a",
                  kEncodingMacRoman),
       0x8E, 'a'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops.Asc(c.text.Record()), c.first) << c.text.View();
    EXPECT_EQ(ops.AscAt(c.text.Record(), 2), c.second) << c.text.View();
  }
  EXPECT_EQ(ops.Asc(nullptr), 0U);
  EXPECT_EQ(ops.AscB(KORVstring("é").Record()), 0xC3U);
  // Past the end the answer is 0, the same as for a null text, so it cannot be told apart from a
  // zero character.
  EXPECT_EQ(ops.AscAt(KORVstring("a").Record(), 5), 0U);
}

TEST_F(StringOpsTest, FindsWhereACharacterStarts) {
  struct Case {
    KORVstring text;
    int32_t offset, start;
  };
  // In UTF-8 "a日b" the middle character takes bytes 1 to 3, so offset 2 goes back to 1 and offset
  // 4 is already a start. In UTF-32, offset 6 goes back to 4. For "abc", offsets outside the text,
  // -1 and 9, come back unchanged.
  const Case cases[] = {
      {KORVstring("a日b"), 2, 1},
      {KORVstring("a日b"), 4, 4},
      {In(kEncodingUTF32, "abc"), 6, 4},
      {In(kEncodingUTF16, "abc"), 5, 4},
      {In(kShiftJIS, "aア"), 2, 1},
      {In(kShiftJIS, "アア"), 3, 2},
      {KORVstring("abc"), -1, -1},
      {KORVstring("abc"), 9, 9},
      // At or past the end, the unit forms keep to whole units; a lead byte that lost its trail
      // byte is where the last character starts.
      {In(kEncodingUTF16, "ab"), 4, 4},
      {In(kEncodingUTF16, "ab"), 5, 4},
      {In(kEncodingUTF32, "a"), 7, 4},
      {KORVstring("a\x83", kShiftJIS), 2, 1},
      {In(kShiftJIS, "aア"), 3, 3},
      {KORVstring("\xC3\xA9", kEncodingASCII), 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops.CharStartOffset(c.text.Record(), c.offset), c.start) << c.text.View();
  }
  EXPECT_EQ(ops.CharStartOffset(nullptr, 3), 0);
}

TEST_F(StringOpsTest, CopiesBytesInTheAskedEncoding) {
  const KORVstring text("日本");
  // Without a buffer the call reports the size needed: two characters of two bytes in UTF-16.
  // Asking for no encoding measures the bytes as they stand, 6 in UTF-8.
  EXPECT_EQ(ops.CopyBytes(text.Record(), nullptr, 0, kEncodingUTF16), 4);
  EXPECT_EQ(ops.CopyBytes(text.Record(), nullptr, 0, kEncodingNone), 6);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ops.CopyBytes(text.Record(), buffer, 8, kShiftJIS), 4);
  // The buffer was filled with x, so the four zeros show that the call also clears what the text
  // leaves over.
  EXPECT_EQ(std::string_view(buffer, 8), std::string_view("\x93\xFA\x96{\0\0\0\0", 8));
  EXPECT_EQ(ops.CopyBytes(text.Record(), buffer, 2, kEncodingUTF8), 2);
  // A capacity of 2 cuts 日 after two of its three bytes. The third byte, 0x96, is left from the
  // call before and shows that nothing was written beyond the capacity.
  EXPECT_EQ(std::string_view(buffer, 3), "\xE6\x97\x96");
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ops.CopyBytes(text.Record(), buffer, 8, kEncodingMacRoman), 0);
  EXPECT_EQ(ops.CopyBytes(nullptr, buffer, 8, kEncodingUTF8), 0);
  EXPECT_EQ(std::string_view(buffer, 8), std::string_view("\0\0\0\0\0\0\0\0", 8));
}

TEST_F(StringOpsTest, IteratesOverCharactersAndStopsAtTheEnd) {
  struct Case {
    KORVstring text;
    // A count of -1 runs to the end of the text.
    int32_t first, count;
    std::vector<uint32_t> codes;
  };
  // Cut characters still give a code, so a walk reaches each byte. E6 97 yields (6 << 6) | 0x17 =
  // 0x197, and the lone last byte of the UTF-16 text yields 'b', although Len does not count it.
  const Case cases[] = {
      {KORVstring("abc"), 2, -1, {'b', 'c'}},
      {KORVstring("abc"), 1, 2, {'a', 'b'}},
      {KORVstring("abc"), 5, -1, {}},
      {KORVstring("a\xE6\x97"), 1, -1, {'a', 0x197}},
      {KORVstring(std::string_view("a\0b", 3), kEncodingUTF16), 1, -1, {'a', 'b'}},
      {In(kEncodingUTF32BE, "😀x"), 1, -1, {0x1F600, 'x'}},
      {KORVstring("a\x93", kShiftJIS), 1, -1, {'a', 0x93}},
      {KORVstring(), 1, -1, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CharIterator> iterator = ops.NewCharIterator(c.text.Record(), c.first, c.count);
    std::vector<uint32_t> codes;
    while (!iterator->IsDone()) {
      const uint32_t peeked = iterator->Peek();
      codes.push_back(iterator->Next());
      EXPECT_EQ(peeked, codes.back());
      // Stops the test if an iterator never reports its end.
      ASSERT_LE(codes.size(), 10U);
    }
    EXPECT_EQ(codes, c.codes) << c.text.View();
    EXPECT_EQ(iterator->Next(), 0U);
  }
}

TEST_F(StringOpsTest, ExchangesTextWithThePlatformsStrings) {
  const KORVstring text("Grüße 日本");
  CFStringRef shared = ops.ToCFString(text.Record());
  ASSERT_NE(shared, nullptr);
  // With -1 as the encoding no particular one is asked for, and the text comes back as UTF-8.
  const KORVstring back = Taken(ops.FromCFString(shared, static_cast<TextEncoding>(-1)));
  EXPECT_EQ(back.View(), "Grüße 日本");
  EXPECT_EQ(back.Encoding(), kEncodingUTF8);
  const KORVstring roman = Taken(ops.FromCFString(shared, kEncodingMacRoman));
  // MacRoman has no 日 or 本, so each turns into a question mark, whereas Chr gives null for such a
  // character.
  EXPECT_EQ(AsUTF8(roman), "Grüße ??");
  CFRelease(shared);
  EXPECT_EQ(ops.FromCFString(nullptr, kEncodingUTF8), nullptr);

  // A string that caches a platform string releases it with its record.
  StringRecord* record = ops.Create("x", kEncodingUTF8, 1);
  // The record now owns this reference, so the test must not call CFRelease for it as it does for
  // the others.
  record->mCFString = const_cast<CFStringObject*>(ops.ToCFString(record));
  ops.Release(record);

  // A null text still gives a real platform string, which has to be released; converting it back
  // gives null again.
  CFStringRef empty = ops.ToCFString(nullptr);
  EXPECT_EQ(ops.FromCFString(empty, kEncodingUTF8), nullptr);
  CFRelease(empty);
}

TEST_F(StringOpsTest, GivesTheTextOnlyInItsOwnEncoding) {
  const KORVstring text("abc");
  int32_t length = -1;
  // The pointer is the text's own buffer, not a copy. Asked for ASCII, the same text is refused
  // although its bytes are all ASCII, because the label has to match.
  EXPECT_EQ(ops.TextIfEncoding(text.Record(), kEncodingUTF8, &length), text.CString());
  EXPECT_EQ(length, 3);
  EXPECT_EQ(ops.TextIfEncoding(text.Record(), kEncodingASCII, &length), nullptr);
  EXPECT_EQ(length, 0);
  length = -1;
  EXPECT_EQ(ops.TextIfEncoding(nullptr, kEncodingASCII, &length), nullptr);
  // For a null text the length is left untouched, unlike a mismatch, which sets it to 0.
  EXPECT_EQ(length, -1);
  EXPECT_TRUE(ops.IsEmpty(nullptr));
  EXPECT_FALSE(ops.IsEmpty(text.Record()));
}

TEST_F(StringOpsTest, SplitsByACharacterIntoUTF8Pieces) {
  KORVstring list = In(kEncodingUTF16, "a, b,,日");
  SimpleVector<KORVstring> pieces;
  pieces.push_back(KORVstring("stale"));
  // Clears what the vector held and converts the list itself to UTF-8, which is why list is not
  // const. Spaces and empty pieces are kept.
  SplitByCharacter(list, ',', pieces);
  ASSERT_EQ(pieces.size(), 4U);
  const char* expected[] = {"a", " b", "", "日"};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(pieces[i].View(), expected[i]);
  EXPECT_EQ(list.Encoding(), kEncodingUTF8);
}

}  // namespace
}  // namespace korvel
