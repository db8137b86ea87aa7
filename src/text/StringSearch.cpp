// Searching, fields, replacing, splitting and joining. Every search ignoring case goes through
// Finder, over byte offsets at character starts, so that no match begins or ends inside a
// character; a separator that has no case is found by exact byte comparison instead.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ASCIICase.h"
#include "platform/CharacterTables.h"
#include "support/Failure.h"
#include "text/CharacterModel.h"
#include "text/Characters.h"
#include "text/StringOps.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// The named strings made here keep the records in use for the length of a call; the caller's own
// reference is left alone.
KORVstring Held(StringRecord* s) { return KORVstring(s); }

// ASCII bytes mean the same in UTF-8, so text passes between these two without conversion, except
// for UTF-8 with bytes above 0x7F going to ASCII.
bool IsByteUnicode(TextEncoding e) { return e == kEncodingUTF8 || e == kEncodingASCII; }

// The needle as text of the target's encoding; false when it cannot be had there, which a
// caller takes as "not found" rather than as an empty needle.
bool InEncoding(TextEncoding to, const KORVstring& needle, KORVstring& out) {
  // The needle is taken as it is when it is empty, when either side has no encoding, or when its
  // bytes already read the same in the target. UTF-8 "abc" sought in ASCII text passes
  // unconverted; UTF-8 "é" sought there goes to the conversion below.
  const TextEncoding from = needle.Encoding();
  if (needle.IsEmpty() || from == to || from == kEncodingNone || to == kEncodingNone ||
      (IsByteUnicode(from) && IsByteUnicode(to) &&
       (to == kEncodingUTF8 || needle.IsSevenBitText()))) {
    out = needle;
    return true;
  }
  // The needle is known to be non-empty here, so an empty result can only mean that the conversion
  // failed.
  out = ConvertTextEncoding(needle, to);
  return !out.IsEmpty();
}

// Exact bytes: Boyer–Moore for long needles over long texts, else a plain scan.
int64_t FindBytes(const char* text, int64_t length, const char* needle, int64_t m, int64_t from) {
  // The number of offsets at which the needle could still begin: length 10, from 2 and a needle of
  // 3 give 6, the offsets 2 to 7. Zero or less means that the needle no longer fits.
  const int64_t positions = length - from - m + 1;
  if (m == 0) return from;
  if (positions <= 0) return -1;
  if (m >= 5 && positions >= 82) {
    const size_t limit = length - from;
    // The search runs over the text from the offset on, so its index is relative to that offset,
    // and an index equal to the limit stands for no match.
    const size_t index = BoyerMooreSearch(needle, m, text + from, limit);
    return index == limit ? -1 : from + static_cast<int64_t>(index);
  }
  for (const char* p = text + from; p + m <= text + length; ++p) {
    // memchr looks only at bytes where a whole needle still fits: with length 10, p at 4 and a
    // needle of 3 it sees 4 bytes, offsets 4 to 7. This keeps the memcmp below inside the text.
    // For a needle of one byte memcmp compares nothing, and the byte found is the match.
    p = static_cast<const char*>(std::memchr(p, needle[0], text + length - p - m + 1));
    if (!p) return -1;
    if (std::memcmp(p + 1, needle + 1, m - 1) == 0) return p - text;
  }
  return -1;
}

// The same ignoring the case of ASCII letters, which is all the case there is when both texts are
// seven-bit.
int64_t FindIgnoringASCIICase(std::string_view text, std::string_view needle, int64_t from) {
  // Reads the first byte unconditionally, so the needle must not be empty. Comparing that byte
  // first spares the longer comparison at most offsets of ordinary text.
  const uint8_t first = LowerASCII(needle[0]);
  for (size_t p = from; p + needle.size() <= text.size(); ++p) {
    if (LowerASCII(text[p]) == first && StartsWithIgnoringASCIICase(text.substr(p), needle)) {
      return static_cast<int64_t>(p);
    }
  }
  return -1;
}

// A half-open range of byte offsets in the searched text, whatever its encoding. The default value
// means no match.
struct Match {
  int64_t mBegin = -1;
  int64_t mEnd = -1;
  bool Found() const { return mBegin >= 0; }
};

// Ignoring case also keeps matches on character boundaries; kBytes compares raw bytes and may
// match across them.
enum class Matching { kIgnoringCase, kBytes };

// Settles once, from the two texts, which of three searches is correct for them, and then answers
// From for any number of offsets. The quick byte searches serve where they find the same matches
// as the search character by character, which handles the rest.
class Finder {
 public:
  // The needle must be non-empty and, when ignoring case, in the text's encoding; a needle in no
  // encoding is read as text of the text's. Byte matching sees no characters at all.
  Finder(const KORVstring& text, const KORVstring& needle, Matching matching)
      : mText(text), mNeedle(needle, text.Encoding()) {
    // In UTF-8 the bytes of a whole character never occur inside another one, and in single-byte
    // text every offset is a character start. In 16-bit or double-byte text a byte match could
    // begin in the middle of a character, so there even an exact search goes by characters.
    const bool selfSynchronising =
        mText.Model() == CharModel::kUTF8 || mText.Model() == CharModel::kBytes;
    // A needle without case, such as a comma, matches the same whether case counts or not, so it
    // can be compared exactly.
    mExact = matching == Matching::kBytes || mNeedle.IsCaseless();
    mByBytes = matching == Matching::kBytes || (mExact && selfSynchronising);
    // Both texts must be seven-bit: some characters above 0x7F have an ASCII letter as their other
    // case, as the Kelvin sign has k, and a comparison of ASCII letters would miss them.
    mByASCII = !mByBytes && mText.Model() == CharModel::kUTF8 && mText.IsSevenBit() &&
               mNeedle.IsSevenBit();
  }

  // The first occurrence that begins at or after the offset, a character start.
  Match From(int64_t offset) const {
    if (mByBytes) {
      const int64_t at =
          FindBytes(mText.Bytes(), mText.Length(), mNeedle.Bytes(), mNeedle.Length(), offset);
      return at < 0 ? Match{} : Match{at, at + mNeedle.Length()};
    }
    if (mByASCII) {
      const int64_t at =
          FindIgnoringASCIICase({mText.Bytes(), static_cast<size_t>(mText.Length())},
                                {mNeedle.Bytes(), static_cast<size_t>(mNeedle.Length())}, offset);
      return at < 0 ? Match{} : Match{at, at + mNeedle.Length()};
    }
    // Steps by whole characters from a character start, so each candidate begins at one as well.
    for (int64_t p = offset; p + mNeedle.Length() <= mText.Length(); p = mText.Next(p)) {
      int64_t q = p;
      int64_t r = 0;
      while (r < mNeedle.Length() && q < mText.Length()) {
        int64_t qNext;
        int64_t rNext;
        const uint32_t a = mText.Decode(q, qNext);
        const uint32_t b = mNeedle.Decode(r, rNext);
        // The encodings agree, so the codes can be compared directly; folding is needed only when
        // case matters to the needle.
        if (mExact ? a != b : mText.Folded(a) != mNeedle.Folded(b)) break;
        q = qNext, r = rNext;
      }
      // The end is where reading the text stopped, not p plus the needle's length, since the two
      // cases of a letter can take different numbers of bytes in UTF-8. Callers must therefore go
      // on from mEnd.
      if (r >= mNeedle.Length()) return {p, q};
    }
    return {};
  }

  // Lets callers turn character positions into the byte offsets that From takes, and back.
  const TextView& Text() const { return mText; }

 private:
  TextView mText;
  TextView mNeedle;
  bool mExact;
  bool mByBytes;
  bool mByASCII;
};

// Every occurrence, without overlaps, from the start.
std::vector<Match> AllMatches(const Finder& finder) {
  std::vector<Match> matches;
  // Each search resumes at the end of the last match; as the needle is not empty, this moves
  // forward every time. "aa" in "aaaa" gives the ranges 0 to 2 and 2 to 4, not the overlapping one
  // at 1.
  for (Match m = finder.From(0); m.Found(); m = finder.From(m.mEnd)) matches.push_back(m);
  return matches;
}

// The text with each match replaced, built in one allocation.
KORVstring Rebuilt(const KORVstring& text, const std::vector<Match>& matches,
                   const KORVstring& with) {
  int64_t length = text.Length();
  // Each match changes the length by the difference between the replacement and what it covers: 10
  // bytes with two matches of 3 replaced by 5 bytes give 14. The matches must be in ascending
  // order and must not overlap, or the copying below would not fill exactly this length.
  for (const Match& m : matches) length += with.Length() - (m.mEnd - m.mBegin);
  KORVstring result;
  result.NewBuffer(length);
  // A length of 0, as when the whole text is replaced by nothing, has no record, and the result
  // stays the empty string.
  if (StringRecord* record = result.Record()) {
    char* out = record->Bytes();
    int64_t kept = 0;
    for (const Match& m : matches) {
      out = std::copy(text.CString() + kept, text.CString() + m.mBegin, out);
      out = std::copy(with.CString(), with.CString() + with.Length(), out);
      kept = m.mEnd;
    }
    std::copy(text.CString() + kept, text.CString() + text.Length(), out);
    // A new record has no encoding, so it gets the text's. The replacement's bytes were copied as
    // they are; a caller that wants them converted does so beforehand.
    record->mEncoding = text.Encoding();
  }
  return result;
}

// Brings the find and replacement texts to the text's encoding. When the replacement cannot be
// held there, all three are taken to UTF-8. False when the find text cannot occur.
bool PrepareReplacement(KORVstring& text, KORVstring& find, KORVstring& with) {
  // The conversions go to locals, so find and with are unchanged when this answers false. The text
  // may already have become UTF-8 by then, which is why callers fall back on the record they were
  // given and not on this text.
  KORVstring convertedFind;
  KORVstring convertedWith;
  if (InEncoding(text.Encoding(), with, convertedWith)) {
    if (!InEncoding(text.Encoding(), find, convertedFind)) return false;
  } else {
    // After this the text's encoding is UTF-8, and both other texts are converted to that.
    text = ConvertToUTF8(text);
    if (text.IsEmpty() || !InEncoding(text.Encoding(), find, convertedFind) ||
        !InEncoding(text.Encoding(), with, convertedWith)) {
      return false;
    }
  }
  find = convertedFind;
  with = convertedWith;
  return true;
}

// Pieces come in text order and include empty ones: "a,,b" split at "," gives "a", "" and "b". An
// empty text gives no pieces at all, and an empty delimiter gives one piece for each character, or
// for each byte in byte mode.
std::vector<KORVstring> SplitPieces(const KORVstring& text, const KORVstring& delimiter,
                                    bool byteMode) {
  std::vector<KORVstring> pieces;
  if (text.IsEmpty()) return pieces;
  const auto piece = [&](int64_t begin, int64_t end) {
    KORVstring part = text.Mid(static_cast<int32_t>(begin), static_cast<int32_t>(end - begin));
    if (byteMode) {
      // The whole text is copied, so that the shared record keeps its encoding.
      if (part.Record() == text.Record()) part.Assign(text.CString(), text.Length(), 0);
      // A cut by bytes can fall inside a character, so the piece no longer claims to be text of an
      // encoding.
      part.SetEncoding(kEncodingNone);
    }
    pieces.push_back(std::move(part));
  };
  if (delimiter.IsEmpty()) {
    const TextView view(text);
    for (int64_t at = 0; at < view.Length();) {
      const int64_t next = byteMode ? at + 1 : view.Next(at);
      piece(at, next);
      at = next;
    }
    return pieces;
  }
  KORVstring separator;
  if (byteMode) {
    separator = delimiter;
  } else if (!InEncoding(text.Encoding(), delimiter, separator)) {
    // A delimiter that the text's encoding cannot hold cannot occur in it, so the whole text is
    // the one piece.
    piece(0, text.Length());
    return pieces;
  }
  // In byte mode the delimiter was not converted, and its bytes are sought as they stand, with
  // case counting.
  const Finder finder(text, separator, byteMode ? Matching::kBytes : Matching::kIgnoringCase);
  int64_t from = 0;
  for (Match m = finder.From(0); m.Found(); m = finder.From(m.mEnd)) {
    piece(from, m.mBegin);
    from = m.mEnd;
  }
  // The rest after the last match is a piece even when empty, so n matches always give n + 1
  // pieces: "a," gives "a" and "".
  piece(from, text.Length());
  return pieces;
}

void CallBackWithPieces(const std::vector<KORVstring>& pieces, SplitPieceCallback callback,
                        void* context) {
  // The callback borrows each record, which lives until the vector goes after the last call; to
  // keep one it must add a reference. An empty piece arrives as null.
  for (const KORVstring& piece : pieces) callback(context, piece.Record());
}

bool IsWhitespace(const TextView& view, TextEncoding encoding, uint32_t code) {
  // Only UTF-8 and 16- or 32-bit units decode to Unicode code points. Elsewhere a code above 0x7F
  // belongs to the encoding, so only tab to carriage return (9 to 13) and the space count.
  return encoding == kEncodingUTF8 || view.Model() == CharModel::kUnits
             ? IsUnicodeWhitespace(code)
             : (code >= 9 && code <= 13) || code == 32;
}

// The code at the offset, for trimming and case changes: ASCII text, and text of no encoding
// taken as ASCII, goes byte by byte, so that a byte above 0x7F never takes the bytes after it
// along.
uint32_t CodeAt(const TextView& view, TextEncoding encoding, int64_t at, int64_t& next) {
  if (encoding != kEncodingASCII) return view.Decode(at, next);
  next = at + 1;
  return static_cast<uint8_t>(view.Bytes()[at]);
}

// The offset of the first character that is not white space (the length when none is), and
// the offset after the last one (0 when none is).
int64_t FindFirstNonWhitespaceBytePos(const TextView& view, TextEncoding encoding) {
  // For two spaces, "a" and a space this answers 2 and the next function 3, which leaves the "a"
  // between them.
  int64_t at = 0;
  for (int64_t next; at < view.Length(); at = next) {
    if (!IsWhitespace(view, encoding, CodeAt(view, encoding, at, next))) break;
  }
  return at;
}

// Reads forward over the whole text and remembers the end of the last character kept, because in
// double-byte text a step back from the end cannot tell a second byte from a character of its own.
int64_t FindLastNonWhitespaceBytePos(const TextView& view, TextEncoding encoding) {
  int64_t last = 0;
  for (int64_t at = 0, next; at < view.Length(); at = next) {
    if (!IsWhitespace(view, encoding, CodeAt(view, encoding, at, next))) last = next;
  }
  return last;
}

enum class CaseChange { kUpper, kLower, kTitle };

// Case change character by character in the text's own encoding: units by Unicode, two-byte
// characters untouched, single bytes through the encoding's tables. ASCII text changes byte by
// byte, as text of no encoding does.
KORVstring ChangedCase(const KORVstring& text, CaseChange change) {
  // UTF-8 has a path of its own because a change of case can change a character's length in bytes,
  // while the loop below writes each result over the place it came from.
  if (text.Encoding() == kEncodingUTF8) {
    const auto map = change == CaseChange::kUpper   ? UpperCaseUTF8
                     : change == CaseChange::kLower ? LowerCaseUTF8
                                                    : TitleCaseUTF8;
    MappedText mapped = map(text.CString(), text.Length());
    return KORVstring(std::string_view(mapped.mBytes.get(), mapped.mLength), kEncodingUTF8);
  }
  const TextView view(text);
  KORVstring result;
  // The result begins as a copy of the text, and only characters that are mapped are written over,
  // at the same offsets. What the loop passes over is thus already in place.
  result.Assign(text.CString(), text.Length(), text.Encoding());
  if (result.IsEmpty()) return result;
  char* out = result.Record()->Bytes();
  bool startOfWord = true;
  for (int64_t at = 0, next; at < view.Length(); at = next) {
    const uint32_t code = CodeAt(view, text.Encoding(), at, next);
    const bool upper =
        change == CaseChange::kUpper || (change == CaseChange::kTitle && startOfWord);
    // Set only after the choice above has used it, so it speaks of the next character. Only white
    // space starts a word: "o'neil-smith" becomes "O'neil-smith" in title case.
    startOfWord = IsWhitespace(view, text.Encoding(), code);
    if (view.Model() == CharModel::kUnits) {
      // A remainder shorter than a unit, such as the third byte of a 3-byte UTF-16 text, stays as
      // it was copied.
      if (next - at < view.UnitSize()) break;
      const uint32_t mapped = upper ? UpperCaseCodePoint(code) : LowerCaseCodePoint(code);
      StoreUnit(out + at, mapped, view.UnitSize(), IsBigEndianEncoding(text.Encoding()));
    } else if (next - at == 1) {
      // Here the code is a single byte and indexes the tables directly. A two-byte character meets
      // neither branch and stays unchanged.
      out[at] = static_cast<char>((upper ? view.Tables().mUpper : view.Tables().mLower)[code]);
    }
  }
  return result;
}

int32_t Sign(int64_t value) { return (value > 0) - (value < 0); }

int32_t CompareBytes(std::string_view a, std::string_view b) {
  // memcmp compares bytes as unsigned over the common length; when that is equal, the shorter text
  // sorts first, as "ab" before "abc".
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order ? Sign(order) : Sign(int64_t(a.size()) - int64_t(b.size()));
}

// Unit by unit; when one text is used up, the one with fewer whole units sorts first.
int32_t CompareUnits(const TextView& a, const TextView& b, bool ignoreCase) {
  int64_t x = 0;
  int64_t y = 0;
  while (x < a.Length() && y < b.Length()) {
    int64_t xNext;
    int64_t yNext;
    const uint32_t p = a.Decode(x, xNext);
    const uint32_t q = b.Decode(y, yNext);
    // The first difference decides, so the lengths matter only when one text begins with the
    // other.
    if (int32_t order = CompareCodePoints(p, q, ignoreCase)) return order;
    x = xNext, y = yNext;
  }
  return Sign(a.CharCount() - b.CharCount());
}

// The generic field search of both forms, over positions that InStr gives.
template <typename InStrFunction, typename MidFunction>
StringRecord* GenericNthField(StringRecord* s, StringRecord* separator, int32_t n,
                              int32_t textLength, int32_t separatorLength, InStrFunction inStr,
                              MidFunction mid) {
  // Positions are 1-based, and inStr answers 0 for not found; the lengths, inStr and mid must all
  // count in the same unit, characters or bytes.
  if (!s || !separator || n < 1 || textLength == 0 || separatorLength == 0) return nullptr;
  int64_t start = 1;
  int32_t p = 0;
  for (int32_t k = 1;; ++k) {
    // For "a,b,c" and n = 3 the separators are found at 2 and 4, so start moves to 3 and then 5.
    // The third search finds none, and the field runs from 5 up to the end at 6, which is "c". For
    // n = 4 the loop meets the missing separator before the field is reached and answers null.
    p = inStr(static_cast<int32_t>(start));
    if (k >= n) break;
    if (p == 0) return nullptr;
    start = int64_t{p} + separatorLength;
  }
  const int64_t end = p > 0 ? p : int64_t{textLength} + 1;
  return mid(static_cast<int32_t>(start), static_cast<int32_t>(end - start));
}

}  // namespace

int32_t StringOpsClassic::InStrB(StringRecord* s, StringRecord* needle, int32_t start) {
  const KORVstring text = Held(s);
  const KORVstring find = Held(needle);
  if (text.IsEmpty()) return 0;
  // An empty needle answers the start just as it was passed, before it is raised to 1. The empty
  // text is tested first, so there the answer is 0.
  if (find.IsEmpty()) return start;
  start = std::max(start, 1);
  if (start > text.Length()) return 0;
  const int64_t at =
      FindBytes(text.CString(), text.Length(), find.CString(), find.Length(), start - 1);
  // FindBytes answers a 0-based offset or -1, so adding 1 gives both the 1-based position and the
  // 0 for not found.
  return static_cast<int32_t>(at + 1);
}

int32_t StringOpsClassic::InStr(StringRecord* s, StringRecord* needle, int32_t start) {
  const KORVstring text = Held(s);
  KORVstring find = Held(needle);
  if (text.IsEmpty()) return 0;
  if (find.IsEmpty()) return start;
  if (!InEncoding(text.Encoding(), Held(needle), find)) return 0;
  const Finder finder(text, find, Matching::kIgnoringCase);
  // The start counts characters and the finder works with byte offsets, so the position is
  // converted here and the match converted back at the end.
  const int64_t from = finder.Text().OffsetOfChar(std::max(start, 1) - int64_t{1});
  if (from >= text.Length()) return 0;
  const Match m = finder.From(from);
  // In UTF-8 "é,b" with a two-byte é, "b" is at byte offset 3 with 2 characters before it, so the
  // answer is 3.
  return m.Found() ? static_cast<int32_t>(finder.Text().CharsBefore(m.mBegin) + 1) : 0;
}

int32_t StringOpsClassic::CountFields(StringRecord* s, StringRecord* separator) {
  const KORVstring text = Held(s);
  KORVstring find;
  if (text.IsEmpty()) return 0;
  // Without a separator that can occur, the whole text is one field.
  if (Held(separator).IsEmpty() || !InEncoding(text.Encoding(), Held(separator), find)) return 1;
  const Finder finder(text, find, Matching::kIgnoringCase);
  int32_t count = 1;
  for (Match m = finder.From(0); m.Found(); m = finder.From(m.mEnd)) ++count;
  return count;
}

int32_t StringOps::CountFieldsB(StringRecord* s, StringRecord* separator) {
  if (LenB(s) == 0) return 0;
  const int32_t length = LenB(separator);
  if (length == 0) return 1;
  int32_t count = 1;
  // Goes on behind each occurrence, so occurrences do not overlap: "aaaa" by "aa" counts 3 fields.
  for (int32_t p = InStrB(s, separator, 1); p > 0; p = InStrB(s, separator, p + length)) ++count;
  return count;
}

StringRecord* StringOpsClassic::NthField(StringRecord* s, StringRecord* separator, int32_t n) {
  const KORVstring text = Held(s);
  KORVstring find;
  if (text.IsEmpty() || Held(separator).IsEmpty() || n < 1) return nullptr;
  // With no separator to be found, field 1 is the whole text, returned with a reference for the
  // caller, and no other field exists.
  if (!InEncoding(text.Encoding(), Held(separator), find))
    return n == 1 ? text.RetainedRecord() : nullptr;
  const Finder finder(text, find, Matching::kIgnoringCase);
  int64_t field = 0;
  Match m = finder.From(0);
  // Field n begins after separator n - 1, so that many matches must exist. In "a,b" with n = 2 the
  // match from 1 to 2 puts the field at 2; no further match is found, and the field runs to the
  // end.
  for (int32_t k = n - 1; k > 0; --k) {
    if (!m.Found()) return nullptr;
    field = m.mEnd;
    m = finder.From(field);
  }
  const int64_t end = m.Found() ? m.mBegin : text.Length();
  return text.Mid(static_cast<int32_t>(field), static_cast<int32_t>(end - field)).Detach();
}

// Counts in characters throughout, where NthFieldB below counts in bytes.
StringRecord* StringOps::NthField(StringRecord* s, StringRecord* separator, int32_t n) {
  return GenericNthField(
      s, separator, n, Len(s), Len(separator),
      [&](int32_t start) { return InStr(s, separator, start); },
      [&](int32_t start, int32_t count) { return Mid(s, start, count); });
}

StringRecord* StringOps::NthFieldB(StringRecord* s, StringRecord* separator, int32_t n) {
  return GenericNthField(
      s, separator, n, LenB(s), LenB(separator),
      [&](int32_t start) { return InStrB(s, separator, start); },
      [&](int32_t start, int32_t count) { return MidB(s, start, count); });
}

StringRecord* StringOpsClassic::Replace(StringRecord* s, StringRecord* find, StringRecord* with) {
  KORVstring text = Held(s);
  KORVstring target = Held(find);
  KORVstring replacement = Held(with);
  if (text.IsEmpty()) return nullptr;
  // Answers the given record itself with a reference added, since the local text may have been
  // converted to UTF-8 along the way. The same holds when nothing is found.
  if (target.IsEmpty() || !PrepareReplacement(text, target, replacement)) return AddRef(s);
  const Match m = Finder(text, target, Matching::kIgnoringCase).From(0);
  if (!m.Found()) return AddRef(s);
  return Rebuilt(text, {m}, replacement).Detach();
}

StringRecord* StringOpsClassic::ReplaceAll(StringRecord* s, StringRecord* find,
                                           StringRecord* with) {
  KORVstring text = Held(s);
  KORVstring target = Held(find);
  KORVstring replacement = Held(with);
  if (text.IsEmpty()) return nullptr;
  if (target.IsEmpty() || !PrepareReplacement(text, target, replacement)) return AddRef(s);
  // All matches are found in the original text before anything is built, so replacements are not
  // searched again: replacing "a" by "aa" in "aba" gives "aabaa".
  const std::vector<Match> matches = AllMatches(Finder(text, target, Matching::kIgnoringCase));
  if (matches.empty()) return AddRef(s);
  return Rebuilt(text, matches, replacement).Detach();
}

StringRecord* StringOpsClassic::ReplaceB(StringRecord* s, StringRecord* find, StringRecord* with) {
  const KORVstring text = Held(s);
  const KORVstring target = Held(find);
  if (text.IsEmpty()) return nullptr;
  const int32_t p = InStrB(s, find, 1);
  // InStrB answers the start, here 1, for an empty needle, so the test of p alone would let one
  // through.
  if (target.IsEmpty() || p == 0) return AddRef(s);
  // The 1-based position becomes a 0-based range. The replacement's bytes go in without
  // conversion, and the result keeps the text's encoding.
  return Rebuilt(text, {{p - 1, p - 1 + int64_t{target.Length()}}}, Held(with)).Detach();
}

StringRecord* StringOps::ReplaceAllB(StringRecord* s, StringRecord* find, StringRecord* with) {
  const int32_t length = LenB(find);
  if (length == 0) return AddRef(s);
  int32_t p = InStrB(s, find, 1);
  if (p == 0) return AddRef(s);
  struct Pieces {
    std::vector<StringRecord*> mRecords;  // every other one is the borrowed replacement
    ~Pieces() {
      // The pieces at even indexes came with a reference of their own; those at odd indexes are
      // the caller's replacement and must not be released here. An empty piece is null, which
      // RemoveReference accepts.
      for (size_t i = 0; i < mRecords.size(); i += 2) RemoveReference(mRecords[i]);
    }
  } pieces;
  // For "a-b-c" and "-" the positions 2 and 4 give "a", the replacement, "b", the replacement, and
  // the rest from 5, "c". That makes 5 records, joined with no delimiter up to index 4.
  int32_t kept = 1;
  for (; p > 0; p = InStrB(s, find, p + length)) {
    pieces.mRecords.push_back(MidB(s, kept, p - kept));
    pieces.mRecords.push_back(with);
    kept = p + length;
  }
  pieces.mRecords.push_back(MidToEndB(s, kept));
  return Join(
      [](void* context, int32_t index) {
        // Join takes over the reference that a getter answers, so each record is handed out with a
        // new one and the list keeps its own.
        return KORVstring(static_cast<Pieces*>(context)->mRecords[index]).Detach();
      },
      &pieces, static_cast<int32_t>(pieces.mRecords.size()) - 1, nullptr);
}

void StringOpsClassic::Split(StringRecord* s, StringRecord* delimiter, SplitPieceCallback callback,
                             void* context) {
  CallBackWithPieces(SplitPieces(Held(s), Held(delimiter), false), callback, context);
}

void StringOpsClassic::SplitB(StringRecord* s, StringRecord* delimiter, SplitPieceCallback callback,
                              void* context) {
  CallBackWithPieces(SplitPieces(Held(s), Held(delimiter), true), callback, context);
}

StringRecord* StringOpsClassic::Join(JoinElementGetter getter, void* context, int32_t lastIndex,
                                     StringRecord* delimiter) {
  if (!context || lastIndex < 0) return nullptr;
  // A single element is passed on as it came, with its reference and in its own encoding.
  if (lastIndex == 0) return getter(context, 0);
  std::vector<KORVstring> elements(lastIndex + int64_t{1});
  // The getter is asked just once for each index, in order, and its references belong to the
  // vector from then on, which releases them however this function ends.
  for (int32_t i = 0; i <= lastIndex; ++i) elements[i].Adopt(getter(context, i));

  KORVstring between = Held(delimiter);
  TextEncoding encoding = between.Encoding();
  for (int32_t i = 0; i <= lastIndex; ++i) {
    // Empty elements are null and have no say in the encoding. When the first one is empty, the
    // delimiter's encoding is where the choice starts.
    if (!elements[i].Record()) continue;
    encoding =
        i == 0 ? elements[i].Encoding() : CommonEncoding(encoding, elements[i].Encoding(), true);
  }
  if (!InEncoding(encoding, Held(delimiter), between)) {
    // A delimiter that the elements' encoding cannot hold takes the result to UTF-8.
    encoding = kEncodingUTF8;
    between = ConvertToUTF8(Held(delimiter));
  }
  // Computed in 64 bits, as the product can exceed 32. One delimiter stands between two
  // neighbours, hence lastIndex of them.
  uint64_t total = static_cast<uint64_t>(between.Length()) * lastIndex;
  for (KORVstring& element : elements) {
    if (element.Record() && element.Encoding() != encoding) {
      // Conversion can change the length, so an element is added to the total only afterwards.
      element = ConvertTextEncoding(element, encoding);
    }
    total += element.Length();
  }
  KORVstring result;
  result.NewBuffer(total);
  if (StringRecord* record = result.Record()) {
    char* out = record->Bytes();
    for (int32_t i = 0; i <= lastIndex; ++i) {
      if (i > 0) out = std::copy(between.CString(), between.CString() + between.Length(), out);
      out = std::copy(elements[i].CString(), elements[i].CString() + elements[i].Length(), out);
    }
    // The buffer was sized from the same strings that were copied, so both counts must agree.
    KV_CHECK(static_cast<uint64_t>(out - record->Bytes()) == total);
    record->mEncoding = encoding;
  }
  return result.Detach();
}

StringRecord* StringOpsClassic::Trim(StringRecord* s, bool leading, bool trailing) {
  if (!s) return nullptr;
  const KORVstring text = Held(s);
  const TextEncoding encoding = text.Encoding();
  const bool asIs = encoding == kEncodingUTF8 || encoding == kEncodingUTF16 ||
                    encoding == kEncodingASCII || encoding == kEncodingNone;
  // Text in other encodings is trimmed as UTF-16, so that Unicode white space is recognised, and
  // what is left is converted back.
  const KORVstring working = asIs ? text : ConvertToUTF16(text);
  KORVstring labelled = working;
  // Text of no encoding is viewed through a copy labelled ASCII, which has the same bytes and
  // offsets. The cut is made from working, so the result still has no encoding.
  if (encoding == kEncodingNone) labelled.Assign(text.CString(), text.Length(), kEncodingASCII);
  const TextView view(labelled);
  const int64_t first = leading ? FindFirstNonWhitespaceBytePos(view, labelled.Encoding()) : 0;
  const int64_t last =
      trailing ? FindLastNonWhitespaceBytePos(view, labelled.Encoding()) : view.Length();
  // With nothing to cut, the given record is answered, without a conversion there and back. For
  // text that is all white space, trimmed on both sides, first is the length and last is 0.
  if (first == 0 && last == view.Length()) return AddRef(s);
  KORVstring trimmed = working.Mid(static_cast<int32_t>(first), static_cast<int32_t>(last - first));
  if (!asIs) trimmed = ConvertTextEncoding(trimmed, encoding);
  return trimmed.Detach();
}

StringRecord* StringOpsClassic::Lowercase(StringRecord* s) {
  return s ? ChangedCase(Held(s), CaseChange::kLower).Detach() : nullptr;
}

StringRecord* StringOpsClassic::Uppercase(StringRecord* s) {
  return s ? ChangedCase(Held(s), CaseChange::kUpper).Detach() : nullptr;
}

StringRecord* StringOpsClassic::Titlecase(StringRecord* s) {
  return s ? ChangedCase(Held(s), CaseChange::kTitle).Detach() : nullptr;
}

int32_t StringOpsClassic::StrComp(StringRecord* s1, StringRecord* s2, bool ignoreCase,
                                  bool platformCollation) {
  // Null is the empty string: it equals itself and sorts before every other text.
  if (s1 == s2) return 0;
  if (!s1) return -1;
  if (!s2) return 1;
  KORVstring a = Held(s1);
  KORVstring b = Held(s2);
  // Texts that share no encoding, one of them in none, are compared as texts of no encoding.
  const TextEncoding encoding = ConvertToSameEncoding(&a, &b);
  const TextView x(a, encoding);
  const TextView y(b, encoding);
  if (x.Model() == CharModel::kUTF8) {
    return CompareUTF8(a.CString(), a.Length(), b.CString(), b.Length(), ignoreCase);
  }
  if (x.Model() == CharModel::kUnits) return CompareUnits(x, y, ignoreCase);
  if (platformCollation || x.Model() == CharModel::kDoubleByte) {
    // Case is ignored here by comparing both texts in upper case. With platform collation the
    // texts are collated as they are, and ignoreCase has no effect on this path.
    if (ignoreCase && !platformCollation) {
      a = ChangedCase(a, CaseChange::kUpper);
      b = ChangedCase(b, CaseChange::kUpper);
    }
    return Sign(CollateText(a.CString(), a.Length(), b.CString(), b.Length(), encoding));
  }
  const ScriptCharTables& tables = x.Tables();
  const size_t common = std::min(a.Length(), b.Length());
  for (size_t i = 0; i < common; ++i) {
    uint8_t p = a.CString()[i];
    uint8_t q = b.CString()[i];
    if (ignoreCase) p = tables.mUpper[p], q = tables.mUpper[q];
    // The order comes from the ranks in the encoding's table, not from byte values. Different
    // bytes of equal rank count as equal, so an answer of 0 does not prove that the bytes are the
    // same.
    if (tables.mRank[p] != tables.mRank[q]) return tables.mRank[p] < tables.mRank[q] ? -1 : 1;
  }
  return Sign(int64_t{a.Length()} - b.Length());
}

int32_t StringOpsClassic::StrCompB(StringRecord* s1, StringRecord* s2) {
  if (s1 == s2) return 0;
  if (!s1) return -1;
  if (!s2) return 1;
  // Compares the stored bytes without conversion, so the same characters in two encodings can
  // differ here though StrComp finds them equal.
  return CompareBytes(Held(s1).View(), Held(s2).View());
}

}  // namespace korvel
