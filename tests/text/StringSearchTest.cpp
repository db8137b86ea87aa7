/*
 * Checks searching, fields, splitting, joining, replacing, trimming, case and comparison. The
 * operations come in two families: the character forms ignore case when they search and bring the
 * second text into the encoding of the first, while the forms ending in B compare bytes exactly.
 * Tables run each rule through several encodings, and the fixture turns the callbacks of Split and
 * Join into plain vectors. Where an operation has nothing to change, several tests expect the
 * original record itself, not a copy.
 */
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "tests/support/RecordingHandler.h"
#include "tests/text/StringTestSupport.h"

namespace korvel {
namespace {

class StringSearchTest : public testing::Test {
 protected:
  // Collects the pieces in the order in which they are reported. The callback captures nothing and
  // reaches the vector through the context pointer, so one function serves both forms.
  std::vector<KORVstring> Split(const KORVstring& s, const KORVstring& delimiter, bool bytes) {
    std::vector<KORVstring> pieces;
    const auto keep = [](void* context, StringRecord* piece) {
      static_cast<std::vector<KORVstring>*>(context)->emplace_back(piece);
    };
    if (bytes) {
      ops.SplitB(s.Record(), delimiter.Record(), keep, &pieces);
    } else {
      ops.Split(s.Record(), delimiter.Record(), keep, &pieces);
    }
    return pieces;
  }
  std::vector<std::string> SplitUTF8(const KORVstring& s, const KORVstring& delimiter) {
    std::vector<std::string> texts;
    for (const KORVstring& piece : Split(s, delimiter, false)) texts.push_back(AsUTF8(piece));
    return texts;
  }
  KORVstring Join(const std::vector<KORVstring>& elements, const KORVstring& delimiter) {
    // The third argument is the index of the last element, not the count, so an empty vector
    // passes -1. The const_cast only fits the vector to the untyped context; the callback reads it
    // as const again.
    return Taken(ops.Join(
        [](void* context, int32_t index) {
          return (*static_cast<const std::vector<KORVstring>*>(context))[index].RetainedRecord();
        },
        const_cast<std::vector<KORVstring>*>(&elements), static_cast<int32_t>(elements.size()) - 1,
        delimiter.Record()));
  }

  StringOps& ops = GetStringOps();
};

TEST_F(StringSearchTest, FindsCharacterPositionsIgnoringCaseAndBytePositionsExactly) {
  struct Case {
    KORVstring s, needle;
    // The start counts characters for InStr but bytes for InStrB, and so do the results.
    int32_t start, inStr, inStrB;
  };
  // In "aé日😀b" the emoji is character 4 but byte 7, after 1 + 2 + 3 bytes. An empty needle is
  // found at the start position itself, even at 0 or -3. ß does not match "ss", so "strasse" is
  // first found at 8, in the second word.
  const Case cases[] = {
      {"HELLO world", "o", 1, 5, 8},
      {"HELLO world", "O", 6, 8, 0},
      {"HELLO world", "", 0, 0, 0},
      {"HELLO world", "", -3, -3, -3},
      {"HELLO world", "x", 1, 0, 0},
      {"HELLO world", "o", 99, 0, 0},
      {"", "o", 1, 0, 0},
      {"the quick brown fox jumps over THE lazy dog", "the", 2, 32, 0},
      {"0123456789abcdefé the THE", "THE", 20, 23, 24},
      {"é world", "WORLD", 1, 3, 0},
      {"é world", "world", 1, 3, 4},
      {"aé日😀b", "😀B", 2, 4, 0},
      {"aé日😀b", "😀b", 2, 4, 7},
      {"ÉCOLE école", "éCOLE", 2, 7, 0},
      {"Straße STRASSE", "strasse", 1, 8, 0},
      {In(kEncodingUTF16, "xAbC"), In(kEncodingUTF16, "abc"), 1, 2, 0},
      {In(kEncodingUTF16BE, "xAbC"), KORVstring("abc"), 1, 2, 0},
      {In(kEncodingUTF32LE, "x😀AbC"), KORVstring("abc"), 1, 3, 0},
      {In(kShiftJIS, "アイA"), KORVstring("a"), 1, 3, 0},
      {In(kWindowsLatin1, "xÀb"), KORVstring("àB"), 1, 2, 0},
      {KORVstring("x\x8E"
                  "b",
                  kEncodingMacRoman),
       KORVstring("Éb"), 1, 2, 0},
      // A text or needle of no encoding is read as text of the other's, byte for byte.
      {KORVstring("caf\xC3\xA9!", kEncodingNone), "é", 1, 4, 4},
      {KORVstring("xAbC", kEncodingNone), "abc", 1, 2, 0},
      {"café!", KORVstring("\xC3\xA9", kEncodingNone), 1, 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops.InStr(c.s.Record(), c.needle.Record(), c.start), c.inStr)
        << AsUTF8(c.s) << " / " << AsUTF8(c.needle);
    // Bytes in different encodings are not comparable, so the byte search runs there only if the
    // row names a position. A 0 in the other mixed rows is not checked.
    if (c.s.Encoding() == c.needle.Encoding() || c.inStrB) {
      EXPECT_EQ(ops.InStrB(c.s.Record(), c.needle.Record(), c.start), c.inStrB) << c.s.View();
    }
  }
}

TEST_F(StringSearchTest, NeverMatchesInsideACharacter) {
  // The trail byte of ア in Shift-JIS is "A"; a UTF-16BE unit's bytes hold others.
  const KORVstring sjis = In(kShiftJIS, "アxア");
  const KORVstring a("a");
  const KORVstring sep = In(kShiftJIS, "xア");
  EXPECT_EQ(ops.InStr(sjis.Record(), a.Record(), 1), 0);
  EXPECT_EQ(ops.CountFields(sjis.Record(), a.Record()), 1);
  // Changing case byte by byte would turn the trail byte 0x41 into 0x61 and so make another
  // character.
  EXPECT_EQ(AsUTF8(Taken(ops.Lowercase(sjis.Record()))), "アxア");
  EXPECT_EQ(AsUTF8(Taken(ops.Uppercase(sjis.Record()))), "アXア");
  EXPECT_EQ(AsUTF8(Taken(ops.ReplaceAll(sjis.Record(), a.Record(), KORVstring("!").Record()))),
            "アxア");
  // The separator ends the text, so the second field exists but is empty.
  EXPECT_EQ(AsUTF8(Taken(ops.NthField(sjis.Record(), sep.Record(), 2))), "");
  EXPECT_EQ(ops.InStr(sjis.Record(), sep.Record(), 1), 2);

  const KORVstring be(std::string_view("\x41\x00\x42\x00", 4), kEncodingUTF16BE);  // 䄀䈀
  // The bytes 00 42 do occur in the text, at offset 1, but they straddle two units. A match counts
  // only where a unit begins.
  const KORVstring unitB(std::string_view("\x00\x42", 2), kEncodingUTF16BE);
  EXPECT_EQ(ops.InStr(be.Record(), unitB.Record(), 1), 0);
  EXPECT_EQ(ops.CountFields(be.Record(), unitB.Record()), 1);
  // The first unit is 0x4100: its high byte equals "A", yet the unit is no Latin letter and must
  // stay as it is.
  EXPECT_EQ(Taken(ops.Lowercase(be.Record())).View(), be.View());
  EXPECT_EQ(AsUTF8(Taken(ops.Uppercase(In(kEncodingUTF16BE, "ab").Record()))), "AB");
  EXPECT_EQ(AsUTF8(Taken(ops.Titlecase(In(kEncodingUTF32BE, "ab cd").Record()))), "Ab Cd");
}

TEST_F(StringSearchTest, CountsAndTakesFields) {
  struct Case {
    KORVstring s, separator;
    int32_t count;
    std::vector<const char*> fields;  // 1 to count; null for none
  };
  // An empty text has no fields. An empty separator counts one field, yet NthField gives null for
  // it. Separators at the edges or side by side leave empty fields: "ÉtéÉTÉ" has four of them and
  // so five fields, three of them empty.
  const Case cases[] = {
      {"a,b,,c", ",", 4, {"a", "b", "", "c"}},
      {"", ",", 0, {nullptr}},
      {"abc", "", 1, {nullptr}},
      {"aXbxc", "x", 3, {"a", "b", "c"}},
      {"a--b--", "--", 3, {"a", "b", ""}},
      {"ÉtéÉTÉ", "é", 5, {"", "t", "", "T", ""}},
      {In(kEncodingUTF16, "a;b;c"), KORVstring(";"), 3, {"a", "b", "c"}},
      {In(kEncodingUTF32BE, "a日b日c"), KORVstring("日"), 3, {"a", "b", "c"}},
      {In(kShiftJIS, "アイ;ウ;エオ"), KORVstring(";"), 3, {"アイ", "ウ", "エオ"}},
      {In(kShiftJIS, "アイxウXエオ"), KORVstring("X"), 3, {"アイ", "ウ", "エオ"}},
      {In(kWindowsLatin1, "aÉbéc"), KORVstring("é"), 3, {"a", "b", "c"}},
      {KORVstring("a\xC3\xA9"
                  "b\xC3\xA9"
                  "c",
                  kEncodingNone),
       "é",
       3,
       {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops.CountFields(c.s.Record(), c.separator.Record()), c.count) << AsUTF8(c.s);
    for (size_t n = 0; n < c.fields.size(); ++n) {
      const KORVstring field =
          Taken(ops.NthField(c.s.Record(), c.separator.Record(), static_cast<int32_t>(n + 1)));
      if (!c.fields[n]) {
        EXPECT_EQ(field.Record(), nullptr);
        continue;
      }
      EXPECT_EQ(AsUTF8(field), c.fields[n]) << AsUTF8(c.s) << " " << n + 1;
      // An empty field may come back without a record, and then there is no encoding to compare.
      if (field.Record()) {
        EXPECT_EQ(field.Encoding(), c.s.Encoding());
      }
    }
    // Fields number from 1 to the count; 0 and anything past the end give null. As an empty field
    // can also be null, the count is what tells the two apart.
    EXPECT_EQ(ops.NthField(c.s.Record(), c.separator.Record(), c.count + 1), nullptr);
    EXPECT_EQ(ops.NthField(c.s.Record(), c.separator.Record(), 0), nullptr);
  }
  const KORVstring bytes("aXbxc");
  // The byte form does not take "X" for "x", so the text falls into "aXb" and "c".
  EXPECT_EQ(ops.CountFieldsB(bytes.Record(), KORVstring("x").Record()), 2);
  EXPECT_EQ(Taken(ops.NthFieldB(bytes.Record(), KORVstring("x").Record(), 2)).View(), "c");
  EXPECT_EQ(ops.NthFieldB(bytes.Record(), KORVstring("x").Record(), 3), nullptr);
  EXPECT_EQ(ops.CountFieldsB(nullptr, KORVstring("x").Record()), 0);
  // The generic form counts characters through InStr and Mid.
  const KORVstring sjis = In(kShiftJIS, "アイ;ウ;エオ");
  // The qualified name calls the version of StringOps itself, even where the object's own class
  // overrides it.
  EXPECT_EQ(AsUTF8(Taken(ops.StringOps::NthField(sjis.Record(), KORVstring(";").Record(), 3))),
            "エオ");
}

TEST_F(StringSearchTest, ASeparatorThatTheTextCannotHoldIsNeverFound) {
  const KORVstring roman("a b", kEncodingMacRoman);
  const KORVstring never("日");
  const KORVstring with("-");
  EXPECT_EQ(ops.InStr(roman.Record(), never.Record(), 1), 0);
  EXPECT_EQ(ops.CountFields(roman.Record(), never.Record()), 1);
  // MacRoman cannot hold 日, so the text counts as one undivided field and comes back as the same
  // record, still in MacRoman. Replace and Split below follow the same rule.
  EXPECT_EQ(Taken(ops.NthField(roman.Record(), never.Record(), 1)).Record(), roman.Record());
  EXPECT_EQ(ops.NthField(roman.Record(), never.Record(), 2), nullptr);
  EXPECT_EQ(Taken(ops.Replace(roman.Record(), never.Record(), with.Record())).Record(),
            roman.Record());
  EXPECT_EQ(Taken(ops.ReplaceAll(roman.Record(), never.Record(), with.Record())).Record(),
            roman.Record());
  const std::vector<KORVstring> pieces = Split(roman, never, false);
  ASSERT_EQ(pieces.size(), 1U);
  EXPECT_EQ(pieces[0].Record(), roman.Record());
}

TEST_F(StringSearchTest, ReplacesTheFirstOrEveryOccurrence) {
  struct Case {
    KORVstring s, find, with;
    const char *first, *all;
  };
  // Matches do not overlap: in "aaa" the search for "aa" goes on after the second letter and finds
  // no more, so the result is "ba". An empty search text changes nothing, and an empty replacement
  // deletes, which turns "bbb" into an empty text.
  const Case cases[] = {
      {"aXbXc", "x", "Y", "aYbXc", "aYbYc"},
      {"aaa", "aa", "b", "ba", "ba"},
      {"abc", "", "x", "abc", "abc"},
      {"abc", "b", "", "ac", "ac"},
      {"bbb", "B", "", "bb", ""},
      {"ÉtÉ", "é", "e", "etÉ", "ete"},
      {In(kEncodingUTF16, "aXbXc"), KORVstring("x"), KORVstring("日"), "a日bXc", "a日b日c"},
      {In(kEncodingUTF16BE, "aXbXc"), KORVstring("x"), KORVstring("--"), "a--bXc", "a--b--c"},
      {In(kEncodingUTF32, "aXbXc"), KORVstring("x"), KORVstring("é"), "aébXc", "aébéc"},
      {In(kShiftJIS, "アxイX"), KORVstring("X"), KORVstring("ウ"), "アウイX", "アウイウ"},
      {In(kWindowsLatin1, "àÀ"), KORVstring("À"), KORVstring("ü"), "üÀ", "üü"},
      {KORVstring("\xC3\xA9t\xC3\xA9", kEncodingNone), "é", "e", "et\xC3\xA9", "ete"},
  };
  for (const Case& c : cases) {
    const KORVstring first = Taken(ops.Replace(c.s.Record(), c.find.Record(), c.with.Record()));
    const KORVstring all = Taken(ops.ReplaceAll(c.s.Record(), c.find.Record(), c.with.Record()));
    EXPECT_EQ(AsUTF8(first), c.first) << AsUTF8(c.s);
    EXPECT_EQ(AsUTF8(all), c.all) << AsUTF8(c.s);
    // An empty result need not have a record, so its encoding is left unchecked.
    if (*c.all) {
      EXPECT_EQ(all.Encoding(), c.s.Encoding());
    }
  }
  // With no text to search, the result is null, whatever the other arguments are.
  EXPECT_EQ(ops.Replace(nullptr, KORVstring("a").Record(), nullptr), nullptr);
  const KORVstring exact("aXbxc");
  EXPECT_EQ(Taken(ops.ReplaceB(exact.Record(), KORVstring("x").Record(), KORVstring("Y").Record()))
                .View(),
            "aXbYc");
  EXPECT_EQ(Taken(ops.ReplaceAllB(KORVstring("xaxbx").Record(), KORVstring("x").Record(),
                                  KORVstring("--").Record()))
                .View(),
            "--a--b--");
  const KORVstring same =
      Taken(ops.ReplaceB(exact.Record(), KORVstring("q").Record(), KORVstring("Y").Record()));
  // No match gives back the same record, which spares a copy and lets a caller detect that nothing
  // changed.
  EXPECT_EQ(same.Record(), exact.Record());
}

TEST_F(StringSearchTest, AReplacementOrDelimiterThatTheTextCannotHoldMakesItUTF8) {
  const KORVstring ascii("a-b-c", kEncodingASCII);
  const KORVstring accent("é");
  const KORVstring dash("-");
  // The search text may fail to fit the encoding and is then just not found, but a replacement
  // must appear in the result. As ASCII has no é, the whole text moves to UTF-8, including the
  // dash that is left.
  const KORVstring first = Taken(ops.Replace(ascii.Record(), dash.Record(), accent.Record()));
  EXPECT_EQ(first.View(), "aéb-c");
  EXPECT_EQ(first.Encoding(), kEncodingUTF8);
  const KORVstring all = Taken(ops.ReplaceAll(ascii.Record(), dash.Record(), accent.Record()));
  EXPECT_EQ(all.View(), "aébéc");
  EXPECT_EQ(all.Encoding(), kEncodingUTF8);
  const KORVstring roman = Taken(ops.ReplaceAll(KORVstring("a-b", kEncodingMacRoman).Record(),
                                                dash.Record(), KORVstring("日").Record()));
  EXPECT_EQ(roman.View(), "a日b");
  EXPECT_EQ(roman.Encoding(), kEncodingUTF8);

  // Both elements are ASCII, so it is the delimiter alone that forces UTF-8.
  const KORVstring joined =
      Join({KORVstring("a", kEncodingASCII), KORVstring("b", kEncodingASCII)}, accent);
  EXPECT_EQ(joined.View(), "aéb");
  EXPECT_EQ(joined.Encoding(), kEncodingUTF8);
}

TEST_F(StringSearchTest, SplitsIntoPiecesInOrder) {
  struct Case {
    KORVstring s, delimiter;
    std::vector<std::string> pieces;
  };
  // An empty delimiter splits after each character, not each byte, so "aé日" gives three pieces. An
  // empty text gives none, while a delimiter at the end leaves an empty last piece. In the
  // Shift-JIS row the "A" inside ア must not split, but the real "A" and "a" do.
  const Case cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b,", ",", {"a", "b", ""}},
      {"", ",", {}},
      {"aXbxc", "x", {"a", "b", "c"}},
      {"aé日", "", {"a", "é", "日"}},
      {In(kEncodingUTF16, "a日b"), KORVstring(""), {"a", "日", "b"}},
      {In(kEncodingUTF16, "a;b"), KORVstring(";"), {"a", "b"}},
      {In(kShiftJIS, "アaイ"), KORVstring(""), {"ア", "a", "イ"}},
      {In(kShiftJIS, "アAイaウ"), KORVstring("a"), {"ア", "イ", "ウ"}},
      {In(kWindowsLatin1, "éÉ"), KORVstring(""), {"é", "É"}},
      {KORVstring("a\xC3\xA9"
                  "b",
                  kEncodingNone),
       KORVstring("é"),
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitUTF8(c.s, c.delimiter), c.pieces) << AsUTF8(c.s);
    // Splits again because SplitUTF8 converts the pieces and so hides the encoding they came in.
    for (const KORVstring& piece : Split(c.s, c.delimiter, false)) {
      if (piece.Record()) {
        EXPECT_EQ(piece.Encoding(), c.s.Encoding());
      }
    }
  }
  const KORVstring bytes("aXbxc");
  const std::vector<KORVstring> exact = Split(bytes, KORVstring("x"), true);
  ASSERT_EQ(exact.size(), 2U);
  EXPECT_EQ(exact[0].View(), "aXb");
  // Byte pieces carry no encoding, since a cut between bytes may fall inside a character.
  EXPECT_EQ(exact[0].Encoding(), kEncodingNone);
  // The two bytes of é become two pieces when the delimiter is empty.
  EXPECT_EQ(Split(KORVstring("é"), KORVstring(), true).size(), 2U);
  // The whole text as one byte piece is a copy: the text keeps its encoding.
  EXPECT_EQ(Split(bytes, KORVstring(";"), true)[0].Encoding(), kEncodingNone);
  EXPECT_EQ(bytes.Encoding(), kEncodingUTF8);
}

TEST_F(StringSearchTest, JoinsInACommonEncoding) {
  struct Case {
    std::vector<KORVstring> elements;
    KORVstring delimiter;
    const char* text;
    TextEncoding encoding;
  };
  // Differing encodings meet in one that holds them all: ASCII fits into MacRoman, so that row
  // stays MacRoman, while é in UTF-8 beside MacRoman gives UTF-8. A null element counts as an
  // empty one and keeps its delimiters, hence "a++b".
  const Case cases[] = {
      {{KORVstring("é"), KORVstring("\x8E", kEncodingMacRoman)}, ", ", "é, é", kEncodingUTF8},
      {{KORVstring("a", kEncodingASCII), KORVstring("\x8E", kEncodingMacRoman)},
       KORVstring("-", kEncodingASCII),
       "a-é",
       kEncodingMacRoman},
      {{In(kEncodingUTF16, "a"), KORVstring(), In(kEncodingUTF16, "b")},
       "+",
       "a++b",
       kEncodingUTF16},
      {{KORVstring(), KORVstring()}, KORVstring(), "", kEncodingASCII},
  };
  for (const Case& c : cases) {
    const KORVstring joined = Join(c.elements, c.delimiter);
    EXPECT_EQ(AsUTF8(joined), c.text);
    // The encoding named in the last row is not checked, as its result is empty.
    if (*c.text) {
      EXPECT_EQ(joined.Encoding(), c.encoding) << c.text;
    }
  }
  const KORVstring one("x");
  // A single element comes back as its own record, and the delimiter plays no part.
  EXPECT_EQ(Join({one}, KORVstring(",")).Record(), one.Record());
  EXPECT_EQ(ops.Join(nullptr, nullptr, 3, nullptr), nullptr);
}

TEST_F(StringSearchTest, RefusesResultsLongerThanAnInt32) {
  KORVstring megabyte;
  megabyte.NewBuffer(1 << 20);
  megabyte.SetEncoding(kEncodingUTF8);
  std::fill_n(megabyte.MutableChar(0), 1 << 20, 'a');
  // 2100 elements of 1048576 bytes make 2202009600, above the int32 limit of 2147483647; 2048 of
  // them would already reach 2^31. The sum has to be checked before memory is asked for or bytes
  // are copied.
  const std::vector<KORVstring> many(2100, megabyte);
  EXPECT_THROW(Join(many, KORVstring()), std::bad_alloc);
  KORVstring wide;
  wide.NewBuffer(4096);
  wide.SetEncoding(kEncodingUTF8);
  std::fill_n(wide.MutableChar(0), 4096, 'b');
  // Each of the 2^20 letters grows to 2^12 bytes, 2^32 in all, which would wrap to 0 in 32 bits.
  // The size must be worked out in a wider type for the call to throw and not write past a tiny
  // buffer.
  EXPECT_THROW(ops.ReplaceAll(megabyte.Record(), KORVstring("a").Record(), wide.Record()),
               std::bad_alloc);
}

TEST_F(StringSearchTest, TrimsWhiteSpace) {
  struct Case {
    KORVstring s;
    bool leading, trailing;
    const char* text;
  };
  // Unicode spaces count too, such as the ideographic U+3000 and the no-break U+00A0, while spaces
  // inside the text stay. In UTF-8 a byte 0xF0 would announce three more bytes, so reading the
  // unlabelled rows that way could take their spaces for part of a character.
  const Case cases[] = {
      {" \t a b \n", true, true, "a b"},
      {" \t a b \n", true, false, "a b \n"},
      {" \t a b \n", false, true, " \t a b"},
      {"\u3000é\u00A0", true, true, "é"},
      {In(kEncodingUTF16, "\u2003 x\u3000"), true, true, "x"},
      {In(kEncodingUTF16BE, "  x "), true, true, "x"},
      {In(kWindowsLatin1, " é "), true, true, "é"},
      {"   ", true, true, ""},
      // Text of no encoding is trimmed as ASCII, byte by byte.
      {KORVstring("\xC8  ", kEncodingNone), false, true, "\xC8"},
      {KORVstring("\xF0   ", kEncodingNone), true, true, "\xF0"},
      {KORVstring(" \xF0 ", kEncodingASCII), true, true, "\xF0"},
  };
  for (const Case& c : cases) {
    const KORVstring trimmed = Taken(ops.Trim(c.s.Record(), c.leading, c.trailing));
    EXPECT_EQ(AsUTF8(trimmed), c.text) << AsUTF8(c.s);
    if (*c.text) {
      EXPECT_EQ(trimmed.Encoding(), c.s.Encoding());
    }
  }
  const KORVstring tidy("a b");
  // With nothing to trim, the same record is returned.
  EXPECT_EQ(Taken(ops.Trim(tidy.Record(), true, true)).Record(), tidy.Record());
  const KORVstring unlabelled(" x ", kEncodingNone);
  EXPECT_EQ(Taken(ops.Trim(unlabelled.Record(), true, true)).Encoding(), kEncodingNone);
  EXPECT_EQ(ops.Trim(nullptr, true, true), nullptr);
}

TEST_F(StringSearchTest, ChangesCaseInTheTextsOwnEncoding) {
  struct Case {
    KORVstring s;
    const char *lower, *upper, *title;
  };
  // Titlecase raises the first character after white space and lowers the rest. It uses the plain
  // uppercase letter, so ǆ becomes Ǆ. A byte that forms no character still takes the first place
  // of its word: after 0xC3 the "a" stays small, while the "b" of the next word is raised.
  const Case cases[] = {
      {"hello WORLD é", "hello world é", "HELLO WORLD É", "Hello World É"},
      {"ǆungla", "ǆungla", "ǄUNGLA", "Ǆungla"},
      {In(kEncodingUTF16, "aBc dÉ"), "abc dé", "ABC DÉ", "Abc Dé"},
      {In(kEncodingUTF32LE, "ab 😀"), "ab 😀", "AB 😀", "Ab 😀"},
      {In(kWindowsLatin1, "àÀ ÿ"), "àà ÿ", "ÀÀ Ÿ", "Àà Ÿ"},
      {KORVstring("a\x8E", kEncodingMacRoman), "aé", "AÉ", "Aé"},
      {In(kShiftJIS, "アab Cd"), "アab cd", "アAB CD", "アab Cd"},
      {KORVstring("abc", kEncodingASCII), "abc", "ABC", "Abc"},
      // Bytes that form no character are kept as they are.
      {"x\xE2\x82x \xC3", "x\xE2\x82x \xC3", "X\xE2\x82X \xC3", "X\xE2\x82x \xC3"},
      {KORVstring("\xC3"
                  "a b",
                  kEncodingASCII),
       "\xC3"
       "a b",
       "\xC3"
       "A B",
       "\xC3"
       "a B"},
  };
  for (const Case& c : cases) {
    const KORVstring lower = Taken(ops.Lowercase(c.s.Record()));
    // Rows with broken bytes rely on AsUTF8 passing such bytes through, since the expected texts
    // contain them.
    EXPECT_EQ(AsUTF8(lower), c.lower);
    EXPECT_EQ(lower.Encoding(), c.s.Encoding());
    EXPECT_EQ(AsUTF8(Taken(ops.Uppercase(c.s.Record()))), c.upper);
    EXPECT_EQ(AsUTF8(Taken(ops.Titlecase(c.s.Record()))), c.title);
  }
  EXPECT_EQ(ops.Lowercase(nullptr), nullptr);
}

TEST_F(StringSearchTest, ComparesByCharacterOrCollation) {
  struct Case {
    KORVstring a, b;
    bool ignoreCase, collate;
    // The sign of the order: -1 if a sorts first, 1 if b does, and 0 if they are equal.
    int32_t order;
  };
  // In Windows Latin 1 without ignoring case, "a" still sorts before "B" although 0x61 is above
  // 0x42, and "A" after "a"; the UTF-8 row puts "abc" after "ABC". A null text sorts before any
  // letter. U+023F takes two bytes in UTF-8 and U+2C7E three, which decides the last two rows.
  const Case cases[] = {
      {"abc", "ABC", true, false, 0},
      {"abc", "ABC", false, false, 1},
      {"abc", "abd", true, false, -1},
      {"ab", "abc", true, false, -1},
      {"é", In(kEncodingUTF16, "É"), true, false, 0},
      {In(kEncodingUTF16BE, "ab"), In(kEncodingUTF16BE, "AC"), true, false, -1},
      {In(kEncodingUTF32BE, "b"), In(kEncodingUTF32BE, "a"), false, false, 1},
      {In(kWindowsLatin1, "é"), In(kWindowsLatin1, "f"), false, false, 1},
      {In(kWindowsLatin1, "a"), In(kWindowsLatin1, "B"), false, false, -1},
      {In(kWindowsLatin1, "A"), In(kWindowsLatin1, "a"), false, false, 1},
      {In(kWindowsLatin1, "A"), In(kWindowsLatin1, "a"), true, false, 0},
      {In(kWindowsLatin1, "a"), In(kWindowsLatin1, "B"), false, true, -1},
      {In(kShiftJIS, "アb"), In(kShiftJIS, "アB"), true, false, 0},
      {In(kShiftJIS, "アa"), In(kShiftJIS, "アB"), false, false, -1},
      {KORVstring(), "a", false, false, -1},
      {"a", KORVstring(), false, false, 1},
      // Text of no encoding against other text goes through the tables of single bytes.
      {"b", KORVstring("B", kEncodingNone), true, false, 0},
      {"a", KORVstring("B", kEncodingNone), true, false, -1},
      {KORVstring("B", kEncodingNone), "a", false, false, 1},
      // Equal ignoring case, the text of fewer bytes sorts first.
      {"\u023F", "\u2C7E", true, false, -1},
      {"\u2C7E", "\u023F", true, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops.StrComp(c.a.Record(), c.b.Record(), c.ignoreCase, c.collate), c.order)
        << AsUTF8(c.a) << " / " << AsUTF8(c.b);
  }
  // Only the sign is checked for the byte form. 0x61 is above 0x41, a shorter text sorts before
  // one that it begins, and two null texts are equal.
  EXPECT_GT(ops.StrCompB(KORVstring("abc").Record(), KORVstring("ABC").Record()), 0);
  EXPECT_LT(ops.StrCompB(KORVstring("ab").Record(), KORVstring("abc").Record()), 0);
  EXPECT_EQ(ops.StrCompB(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace korvel
