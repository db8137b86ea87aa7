/*
 * Checks a reference-counted string handle and the record behind it: first the record's memory
 * layout and release, then what handles do with it. Handles share one record until a write or an
 * append, which must leave the text of other holders alone, so many tests compare record pointers
 * and usage counts as well as bytes. Where a test expects a failed condition, a RecordingHandler
 * is in place before the call and its recorded conditions are compared afterwards. Encoding
 * decides how texts join, compare and convert, and empty text has no record at all.
 */
#include "text/KORVstring.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/support/RecordingHandler.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// The size counts 16-bit units, not bytes. The joining cases below expect u"ü" to be stored as the
// bytes FC 00, low byte first.
KORVstring UTF16(std::u16string_view units) { return KORVstring(units.data(), units.size()); }

// The lengths lie on both sides of 255, the largest value the length byte can hold. The text must
// start at an even address so that it can be read as 16-bit units, which is why up to one byte of
// padding may lie between the header and mText.
TEST(StringRecordTest, HoldsItsTextAtAnEvenAddressBetweenALengthByteAndFourZeros) {
  for (uint64_t length : {1U, 2U, 254U, 255U, 256U, 300U}) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      StringRecord* record = CreateStringRecord(length);
      EXPECT_EQ(record->mUsageCount, 1U);
      EXPECT_EQ(record->mSevenBit, 0U);
      EXPECT_EQ(record->mLength, length);
      EXPECT_EQ(record->mEncoding, kEncodingNone);
      EXPECT_EQ(record->mCFString, nullptr);
      // The length byte stops at 255: 254 is stored as it is, while 255, 256 and 300 all read 255.
      // From there on only mLength tells the length.
      EXPECT_EQ(*record->mText, length < 255 ? length : 255);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(record->Bytes()) % 2, 0U);
      const unsigned char* head = reinterpret_cast<unsigned char*>(record);
      EXPECT_GE(record->mText, head + sizeof(StringRecord));
      EXPECT_LE(record->mText, head + sizeof(StringRecord) + 1);
      // Filling the whole text with nonzero bytes before looking at the end shows that the last
      // text byte does not overlap the zeros, and lets strlen stop only at the terminator.
      std::memset(record->Bytes(), 'x', length);
      EXPECT_EQ(std::strlen(record->Bytes()), length);
      EXPECT_EQ(std::memcmp(record->Bytes() + length, "\0\0\0\0", 4), 0);
      RemoveReference(record);
    }
  }
}

// With eight-byte pointers the offsets are 0, 8, 16, 20 and 24. Readers use these fixed places, so
// reordering or widening a field breaks them even though the C++ code still compiles.
TEST(StringRecordTest, FieldsLieWhereGeneratedCodeReadsThem) {
  EXPECT_EQ(offsetof(StringRecord, mUsageCount), 0U);
  EXPECT_EQ(offsetof(StringRecord, mText), sizeof(void*));
  EXPECT_EQ(offsetof(StringRecord, mSevenBit), 2 * sizeof(void*));
  EXPECT_EQ(offsetof(StringRecord, mLength), 2 * sizeof(void*) + 4);
  EXPECT_EQ(offsetof(StringRecord, mEncoding), 2 * sizeof(void*) + 8);
}

// A null record stands for length zero, so users of records must accept null. The low 32 bits of 1
// << 32 are zero, so narrowing the length before checking it would return null here instead of
// throwing.
TEST(StringRecordTest, RefusesLengthsBeyondAnInt32AndNeedsNoRecordForNothing) {
  EXPECT_EQ(CreateStringRecord(0), nullptr);
  EXPECT_THROW(CreateStringRecord(kMaxStringLength + 1), std::bad_alloc);
  EXPECT_THROW(CreateStringRecord(uint64_t{1} << 32), std::bad_alloc);
}

TEST(StringRecordTest, ReleasingARecordTwiceIsAFailureThatLeavesItAlone) {
  RecordingHandler handler;
  StringRecord* record = CreateStringRecord(4);
  ++record->mUsageCount;
  RemoveReference(record);
  EXPECT_EQ(record->mUsageCount, 1U);
  EXPECT_TRUE(handler.TakeConditions().empty());
  // The count is set to zero by hand because a real last release would end the record's life, and
  // the test still has to read it. Setting it back to 1 afterwards lets the final call release it
  // properly.
  record->mUsageCount = 0;
  RemoveReference(record);
  EXPECT_EQ(handler.TakeConditions(), std::vector<std::string>{"usageCount"});
  record->mUsageCount = 1;
  RemoveReference(record);
}

TEST(KORVstringTest, TheEmptyTextIsTheNilString) {
  for (const KORVstring& nil :
       {KORVstring(), KORVstring(""), KORVstring(static_cast<const char*>(nullptr))}) {
    // The accessors must work without a record: the three text forms give a readable zero instead
    // of a null pointer, and the encoding reads as ASCII.
    EXPECT_EQ(nil.Record(), nullptr);
    EXPECT_EQ(nil.Length(), 0);
    EXPECT_EQ(nil.Encoding(), kEncodingASCII);
    EXPECT_STREQ(nil.CString(), "");
    EXPECT_EQ(nil.PString()[0], 0);
    EXPECT_EQ(nil.WString()[0], 0);
    EXPECT_TRUE(nil.IsSevenBitText());
  }
}

TEST(KORVstringTest, CopiesShareOneRecordAndCountIt) {
  KORVstring a("text");
  StringRecord* record = a.Record();
  {
    KORVstring b = a;  // NOLINT(performance-unnecessary-copy-initialization): the copy is the test.
    KORVstring c;
    c = b;
    // Assigning a handle to itself must leave the count alone. It stays at 3, one each for a, b
    // and c.
    c = c;  // NOLINT(clang-diagnostic-self-assign-overloaded): so is assigning to itself.
    EXPECT_EQ(c.Record(), record);
    EXPECT_EQ(record->mUsageCount, 3U);
  }
  EXPECT_EQ(record->mUsageCount, 1U);
  // RetainedRecord adds a reference that belongs to the caller, and Adopt takes that reference
  // over without adding another. The count therefore goes from 1 to 2 and stays there until Assign
  // makes the adopter let go of the record.
  StringRecord* retained = a.RetainedRecord();
  EXPECT_EQ(record->mUsageCount, 2U);
  KORVstring adopter;
  adopter.Adopt(retained);
  EXPECT_EQ(record->mUsageCount, 2U);
  adopter.Assign("xy", 2, kEncodingASCII);
  EXPECT_EQ(record->mUsageCount, 1U);
  EXPECT_EQ(adopter.View(), "xy");
}

TEST(KORVstringTest, WritingASharedTextCopiesItFirst) {
  RecordingHandler handler;
  KORVstring a("abc", kEncodingMacRoman);
  KORVstring b = a;
  *b.MutableChar(1) = 'X';
  EXPECT_EQ(a.View(), "abc");
  EXPECT_EQ(b.View(), "aXc");
  EXPECT_EQ(b.Encoding(), kEncodingMacRoman);
  // The first write gave b a record of its own, so the second has nobody to protect and must write
  // in place. Copying again would change the pointer.
  const StringRecord* own = b.Record();
  *b.MutableChar(0) = 'Y';
  EXPECT_EQ(b.Record(), own);
  EXPECT_TRUE(handler.TakeConditions().empty());

  // Valid positions run from 0 to Length() - 1, so 3 is already outside "abc". The nil string
  // accepts position 0 without complaint and reports any other under its own condition, which is
  // why four calls leave three conditions.
  b.MutableChar(3);
  b.MutableChar(-1);
  KORVstring().MutableChar(0);
  KORVstring().MutableChar(1);
  const std::string outside = "not (pos < 0 || pos >= Length())";
  EXPECT_EQ(handler.TakeConditions(), (std::vector<std::string>{outside, outside, "not pos"}));
  EXPECT_EQ(b.View(), "YXc");
}

TEST(KORVstringTest, SubstringsCountBytesAndShareTheWholeText) {
  const KORVstring abc("abc");
  const KORVstring abcdef("abcdef");
  struct Case {
    KORVstring result;
    const char* expected;
  };
  // Positions count from zero, and a range is cut to the part inside the text. Mid(-2, 4) covers
  // positions -2 to 1, of which 0 and 1 exist, giving "ab"; Mid(-6, 4) ends at -3 and gives
  // nothing.
  const Case cases[] = {
      {abc.Left(5), "abc"},
      {abc.Left(0), ""},
      {abc.Left(-1), ""},
      {abc.Left(2), "ab"},
      {abcdef.Mid(-2, 4), "ab"},
      {abcdef.Mid(-6, 4), ""},
      {abc.Mid(3), ""},
      {abc.Mid(-5), "abc"},
      {abc.Mid(1), "bc"},
      {abc.Mid(1, 1000), "bc"},
      {abc.Mid(0, 3), "abc"},
      {abc.Mid(2, 0), ""},
      {abc.Right(2), "bc"},
      {abc.Right(0), ""},
      {abc.Right(9), "abc"},
      {KORVstring(" \t a b").TrimLeadingBlanks(), "a b"},
      {KORVstring(" \t").TrimLeadingBlanks(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.View(), c.expected);
    // An empty result must be the nil string, not a record of length zero.
    EXPECT_EQ(c.result.Record() == nullptr, !*c.expected) << c.expected;
  }
  // A cut that covers the whole text returns the same record instead of a copy.
  EXPECT_EQ(abc.Left(5).Record(), abc.Record());
  EXPECT_EQ(abc.Right(3).Record(), abc.Record());
  EXPECT_EQ(abc.Mid(0).Record(), abc.Record());
  // The letter takes two bytes in UTF-8, so this cut keeps half a character, and the piece still
  // carries the encoding of its source.
  EXPECT_EQ(KORVstring("é", kEncodingUTF8).Left(1).Encoding(), kEncodingUTF8);
}

TEST(KORVstringTest, ComparesWithoutRegardToCaseOverTheWholeText) {
  struct Case {
    KORVstring a, b;
    int sign;
  };
  // The texts with an inner zero are built from a view with an explicit length, since they differ
  // only after the zero; a comparison that stopped there would call them equal. The two MacRoman
  // bytes 0x8A and 0x80 are not folded together, so they give 1, not 0.
  const Case cases[] = {
      {"abc", "ABC", 0},
      {"ab", "ABC", -1},
      {"abd", "ABC", 1},
      {{}, {}, 0},
      {{}, "a", -1},
      {KORVstring(std::string_view("a\0b", 3)), KORVstring(std::string_view("a\0c", 3)), -1},
      {UTF16(u"ab"), UTF16(u"ac"), -1},
      {UTF16(u"AB"), UTF16(u"ab"), 0},
      // Folded bytes above 0x7F sort before the others when the lengths differ.
      {KORVstring("\x8A", kEncodingMacRoman), KORVstring("ab", kEncodingMacRoman), -1},
      {KORVstring("\x8A", kEncodingMacRoman), KORVstring("\x80", kEncodingMacRoman), 1},
      {KORVstring("\x8Az", kEncodingMacRoman), KORVstring("\x80", kEncodingMacRoman), 1},
      // Different encodings compare in a common one.
      {KORVstring("héllo", kEncodingUTF8), UTF16(u"HéLLO"), 0},
      {KORVstring("h\x8Ello", kEncodingMacRoman), KORVstring("héllo"), 0},
  };
  for (const Case& c : cases) {
    const int32_t order = Compare(c.a, c.b);
    // Only the sign of Compare is fixed, not its size, so the result is reduced to -1, 0 or 1.
    // Equality must agree with it: == holds exactly when the sign is 0.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a.View() << " / " << c.b.View();
    EXPECT_EQ(c.a == c.b, c.sign == 0);
  }
  EXPECT_TRUE(KORVstring("Hello") == "hELLO");
  EXPECT_TRUE(KORVstring() == "");
  EXPECT_FALSE(KORVstring("Hello") == "Help");
}

TEST(KORVstringTest, JoinsTextsInACommonEncoding) {
  const KORVstring utf8("é");
  const KORVstring ascii("a", kEncodingASCII);
  const KORVstring roman("\x8E", kEncodingMacRoman);
  struct Case {
    KORVstring a, b;
    std::string_view bytes;
    TextEncoding encoding;
  };
  // ASCII text takes on the encoding of a MacRoman, UTF-8 or native UTF-16 partner, in either
  // order. Otherwise the result is UTF-8, as for MacRoman with UTF-8, where the single byte 0x8E
  // becomes the two bytes of "é".
  const Case cases[] = {
      {utf8, UTF16(u"ü"), "éü", kEncodingUTF8},
      {UTF16(u"ü"), ascii, std::string_view("\xFC\0a\0", 4), kEncodingUTF16},
      {ascii, roman, "a\x8E", kEncodingMacRoman},
      {ascii, utf8, "aé", kEncodingUTF8},
      {roman, utf8, "éé", kEncodingUTF8},
      // ASCII is no UTF-16 or UTF-32 text, whatever the byte order.
      {ascii, KORVstring(std::string_view("\0b", 2), kEncodingUTF16BE), "ab", kEncodingUTF8},
      {KORVstring(std::string_view("b\0\0\0", 4), kEncodingUTF32), ascii, "ba", kEncodingUTF8},
  };
  for (const Case& c : cases) {
    const KORVstring joined = c.a + c.b;
    EXPECT_EQ(joined.View(), c.bytes);
    EXPECT_EQ(joined.Encoding(), c.encoding) << c.bytes;
  }
  // Joining with the nil string copies nothing: the result shares the other operand's record.
  EXPECT_EQ((utf8 + KORVstring()).Record(), utf8.Record());
  EXPECT_EQ((KORVstring() + utf8).Record(), utf8.Record());
}

TEST(KORVstringTest, AppendsInPlaceOfItsOwnHandle) {
  KORVstring text;
  text += "x";
  EXPECT_EQ(text.View(), "x");
  // A plain literal brings no encoding of its own, so the nil string ends up with none here,
  // although KORVstring("é") elsewhere is UTF-8.
  EXPECT_EQ(text.Encoding(), kEncodingNone);
  text += "";
  text += KORVstring();
  EXPECT_EQ(text.View(), "x");

  KORVstring roman("a", kEncodingMacRoman);
  // The literal's byte is taken as being in the handle's encoding and appended unchanged. The
  // KORVstring appended next is UTF-8, so the text already there is converted too: two MacRoman
  // bytes become three, and the new letter adds two more.
  roman += "\x8E";
  EXPECT_EQ(roman.View(), "a\x8E");
  EXPECT_EQ(roman.Encoding(), kEncodingMacRoman);
  roman += KORVstring("é");
  EXPECT_EQ(roman.View(), "aéé");
  EXPECT_EQ(roman.Encoding(), kEncodingUTF8);

  KORVstring nil;
  nil += KORVstring("b", kEncodingASCII);
  EXPECT_EQ(nil.Encoding(), kEncodingASCII);
}

// Whatever else holds the record keeps its text.
TEST(KORVstringTest, AppendingCopiesARecordThatAnythingElseHolds) {
  KORVstring one;
  one.Adopt(SharedCharacterRecord('A', kEncodingUTF8));
  const KORVstring held("ab");
  for (const KORVstring& other : {one, held}) {
    KORVstring text = other;
    const std::string before(other.View());
    text.Append(KORVstring("xyz"));
    EXPECT_EQ(text.View(), before + "xyz");
    EXPECT_EQ(other.View(), before);
    // The length byte is checked as well as the text, because an append made in the shared record
    // would have changed it from 1 to 4 or from 2 to 5.
    EXPECT_EQ(other.Record()->mText[0], before.size());
  }
  // When either side is nil, Append shares the other side's record instead of building a new one.
  KORVstring nil;
  EXPECT_EQ(nil.Append(held).Record(), held.Record());
  EXPECT_EQ(KORVstring(held).Append(KORVstring()).Record(), held.Record());
}

// Appending to a record of its own gives what + gives, in bytes, encoding and seven-bit state.
TEST(KORVstringTest, AppendsInPlaceAsAdditionJoins) {
  const KORVstring plain("ab");
  const KORVstring ascii("a", kEncodingASCII);
  const KORVstring roman("\x8E", kEncodingMacRoman);
  const KORVstring bytes("\xC8", kEncodingNone);
  const struct {
    KORVstring a, b;
  } kCases[] = {
      {plain, KORVstring("é")}, {plain, bytes},       {ascii, KORVstring("é")}, {ascii, roman},
      {roman, KORVstring("é")}, {UTF16(u"ü"), ascii}, {plain, plain},
  };
  for (const auto& c : kCases) {
    // Building from the bytes gives own a record that nothing else holds. A plain copy of c.a
    // would share its record and take the copying path instead.
    KORVstring own(c.a.View(), c.a.Encoding());
    // Asking first makes both records remember their seven-bit state, so the append has to correct
    // a remembered answer, as when "ab" gains an accented letter.
    ASSERT_EQ(own.IsSevenBitText(), c.a.IsSevenBitText());
    own.Append(c.b);
    const KORVstring joined = c.a + c.b;
    EXPECT_EQ(own.View(), joined.View()) << joined.View();
    EXPECT_EQ(own.Encoding(), joined.Encoding()) << joined.View();
    EXPECT_EQ(own.IsSevenBitText(), joined.IsSevenBitText()) << joined.View();
  }
}

// The record grows by half again when it has no room, so that a text made by appending a byte at
// a time moves a few dozen times, even where other texts are made behind it all the while, and
// stays well formed for every reader of records.
TEST(KORVstringTest, AppendingGrowsTheRecordGeometrically) {
  KORVstring text("a");
  const KORVstring more("b");
  std::string expected = "a";
  const std::string filler(300, 'c');
  std::vector<KORVstring> others;
  int moves = 0;
  for (int count = 0; count < 20000; ++count) {
    const StringRecord* before = text.Record();
    text.Append(more);
    others.emplace_back(std::string_view(filler));
    expected += 'b';
    // Growing by half each time takes about 25 moves from 1 byte to 20001, well under the bound of
    // 50, whereas steps of a fixed 16 bytes would take over a thousand.
    moves += text.Record() != before;
  }
  EXPECT_LT(moves, 50);
  EXPECT_EQ(text.View(), expected);
  EXPECT_EQ(text.Record()->mUsageCount, 1U);
  EXPECT_EQ(text.Record()->mText[0], 255);
  EXPECT_EQ(std::memcmp(text.CString() + text.Length(), "\0\0\0\0", 4), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(text.CString()) % 2, 0U);
}

// A text that would pass the longest length is refused whole, and stays as it was.
TEST(KORVstringTest, AppendingBeyondTheLongestTextThrowsAndLeavesTheText) {
  KORVstring text("a");
  ASSERT_TRUE(text.IsSevenBitText());
  // Only the length field is changed, so the limit is reached without allocating that much memory.
  // The record still holds a single byte, so Append must refuse before it copies anything, and the
  // true length must be back before the text is read again. The seven-bit question above was asked
  // while the length was still true.
  text.Record()->mLength = kMaxStringLength;
  EXPECT_THROW(text.Append(KORVstring("b")), std::bad_alloc);
  text.Record()->mLength = 1;
  EXPECT_EQ(text.View(), "a");
}

TEST(KORVstringTest, ConvertsToUTF8AndUTF16) {
  const KORVstring utf8("日本");
  // Text that is already UTF-8 comes back as the same record.
  EXPECT_EQ(ConvertToUTF8(utf8).Record(), utf8.Record());
  const KORVstring utf16 = ConvertToUTF16(utf8);
  EXPECT_EQ(utf16.Encoding(), kEncodingUTF16);
  EXPECT_EQ(std::u16string_view(utf16.WString(), 2), u"日本");
  EXPECT_EQ(ConvertToUTF8(utf16).View(), "日本");
  // A text without an encoding reads as the system's.
  KORVstring unlabelled("日本", kEncodingNone);
  // Converting works on a result of its own and leaves the source without an encoding.
  EXPECT_EQ(std::u16string_view(ConvertToUTF16(unlabelled).WString(), 2), u"日本");
  EXPECT_EQ(unlabelled.Encoding(), kEncodingNone);
}

TEST(KORVstringTest, ReportsSixteenBitTextOnlyForUTF16) {
  RecordingHandler handler;
  // The count is in units of the encoding: four bytes of UTF-16 and eight bytes of UTF-32 both
  // make 2.
  EXPECT_EQ(UTF16(u"ab").CodeUnitCount(), 2);
  EXPECT_EQ(KORVstring("abcdefgh", kEncodingUTF32).CodeUnitCount(), 2);
  EXPECT_EQ(KORVstring("ab", kEncodingUTF16LE).WString()[0], u'b' * 256 + u'a');
  // Asking for 16-bit text of a UTF-8 string gives an empty one and reports the condition "0". It
  // is the only call here that reports anything.
  EXPECT_EQ(KORVstring("ab").WString()[0], 0);
  EXPECT_EQ(handler.TakeConditions(), std::vector<std::string>{"0"});
  // UTF-16 text is never seven-bit text, even when its characters are all ASCII.
  EXPECT_FALSE(UTF16(u"ab").IsSevenBitText());
  EXPECT_TRUE(KORVstring("ab").IsSevenBitText());
  EXPECT_FALSE(KORVstring("é").IsSevenBitText());
}

// The answer is remembered in the record, so it must follow every way a text is made or changed.
TEST(KORVstringTest, KnowsSevenBitTextThroughJoiningCuttingAndWriting) {
  const KORVstring plain("plain");
  const KORVstring accented("caf\xC3\xA9");
  // The state follows the bytes of the result, not of its source: "caf" cut from the accented text
  // is seven-bit, while the piece from position 2 on is not.
  const struct {
    const char* what;
    KORVstring text;
    bool sevenBit;
  } kCases[] = {
      {"joined seven-bit texts", plain + KORVstring(" text"), true},
      {"joined with an accent", plain + accented, false},
      {"appended accent", KORVstring(plain) += accented, false},
      {"cut from seven-bit text", (plain + plain).Mid(2, 5), true},
      {"seven-bit part of accented text", accented.Mid(0, 3), true},
      {"accented part", accented.Mid(2), false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.text.IsSevenBitText(), c.sevenBit) << c.what;
    // Asked again, from what the record now remembers.
    EXPECT_EQ(c.text.IsSevenBitText(), c.sevenBit) << c.what;
  }

  KORVstring written = plain + plain;
  ASSERT_TRUE(written.IsSevenBitText());
  // This second holder makes the next write copy the record, so the remembered answer of the
  // original must survive for shared while written gets a new one.
  const KORVstring shared = written;
  *written.MutableChar(3) = static_cast<char>(0xE9);
  EXPECT_FALSE(written.IsSevenBitText());
  EXPECT_TRUE(shared.IsSevenBitText());
  *written.MutableChar(3) = 'x';
  // By now written holds its record alone and the record remembers false. MutableChar returns
  // before the caller stores the byte, so it has to drop the remembered answer; it cannot work out
  // the new one yet.
  EXPECT_TRUE(written.IsSevenBitText());
}

}  // namespace
}  // namespace korvel
