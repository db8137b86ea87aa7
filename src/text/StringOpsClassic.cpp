/*
 * Measures, cuts, reads and converts text held in borrowed records. A record is wrapped in a
 * KORVstring, positions are turned into 0-based byte offsets, KORVstring::Mid makes the cut, and
 * Detach passes the result's reference to the caller. Where characters are not bytes, TextView
 * finds the offsets, mostly by way of CharRange. The byte forms of the base class come down to
 * MidB with a computed start or count. The operations object has no fields; only the iterators
 * carry state between calls.
 */
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "text/CharacterModel.h"
#include "text/Characters.h"
#include "text/StringOps.h"
#include "text/TextEncoding.h"

namespace korvel {
namespace {

// Adds a reference for the handle's lifetime and gives it back after, so the caller's count is
// untouched. A null record becomes the nil string.
KORVstring Held(StringRecord* s) { return KORVstring(s); }

// Characters from the 0-based index on, count of them at most; the count is cut to the text
// before any byte arithmetic.
KORVstring CharRange(const KORVstring& s, int64_t first, int64_t count) {
  if (count <= 0) return {};
  const TextView view(s);
  if (view.Model() == CharModel::kUTF8) {
    // Where every byte up to the end of the range is seven-bit, characters are bytes.
    const int64_t last = std::min(first + std::min(count, view.Length()), view.Length());
    // Only the bytes up to the end of the range need to be seven-bit. For first 2 and count 3 in a
    // text of 10 bytes, last is 5 and the cut is Mid(2, 3). A first beyond last is pulled back to
    // it, which leaves a count of 0.
    if (view.IsSevenBit() || SevenBitPrefix(view.Bytes(), last) == static_cast<size_t>(last)) {
      return s.Mid(static_cast<int32_t>(std::min(first, last)),
                   static_cast<int32_t>(last - std::min(first, last)));
    }
  }
  const int64_t begin = view.OffsetOfChar(first);
  int64_t end;
  if (view.Model() == CharModel::kUTF8) {
    // Goes on from begin, so the characters before the range are not walked a second time.
    const char* p = view.Bytes() + begin;
    AdvanceUTF8(p, view.Bytes() + view.Length(), count);
    end = p - view.Bytes();
  } else {
    end = view.OffsetOfChar(first + std::min(count, view.Length()));
  }
  return s.Mid(static_cast<int32_t>(begin), static_cast<int32_t>(end - begin));
}

class ClassicCharIterator final : public CharIterator {
 public:
  void Init(StringRecord* text, int32_t first, int32_t count) override {
    // An empty text is treated like a null one: no view is made and the iterator is done at once,
    // whatever the count.
    mText = KORVstring(text).IsEmpty() ? nullptr : text;
    if (mText) mView.emplace(KORVstring(mText));
    mOffset = 0;
    mRemaining = mText ? count : 0;
    for (int32_t skip = 1; skip < first && !IsDone(); ++skip) {
      const int32_t remaining = mRemaining;
      Next();
      if (mRemaining != 0) mRemaining = remaining;
    }
  }
  bool IsDone() const override { return mRemaining == 0; }
  uint32_t Next() override {
    if (mRemaining == 0) return 0;
    if (mRemaining > 0) --mRemaining;
    int64_t next;
    // There is a view whenever characters remain.
    const uint32_t code =
        mView->Decode(mOffset, next);  // NOLINT(bugprone-unchecked-optional-access)
    mOffset = next;
    // The end of the text stops the walk even if the count is not used up; with a negative count,
    // which is not decremented, nothing else does.
    if (mOffset >= mText->mLength) mRemaining = 0;
    return code;
  }
  // Takes a real step and puts back the offset and the remaining count, the only fields that Next
  // changes.
  uint32_t Peek() override {
    const int64_t offset = mOffset;
    const int32_t remaining = mRemaining;
    const uint32_t code = Next();
    mOffset = offset;
    mRemaining = remaining;
    return code;
  }

 private:
  StringRecord* mText = nullptr;  // borrowed
  std::optional<TextView> mView;
  int64_t mOffset = 0;
  int32_t mRemaining = 0;  // negative: no limit
};

}  // namespace

StringRecord* StringOpsClassic::Create(const void* bytes, TextEncoding encoding, int64_t length) {
  if (length < 0) length = bytes ? std::strlen(static_cast<const char*>(bytes)) : 0;
  KORVstring text;
  text.Assign(bytes, length, encoding);
  return text.Detach();
}

StringRecord* StringOpsClassic::AddRef(StringRecord* s) {
  AddReference(s);
  return s;
}

void StringOpsClassic::Release(StringRecord* s) { RemoveReference(s); }

int32_t StringOpsClassic::Len(StringRecord* s) {
  if (!s) return 0;
  if (CharactersAreBytes(s)) return static_cast<int32_t>(s->mLength);
  return static_cast<int32_t>(TextView(Held(s)).CharCount());
}

int32_t StringOpsClassic::LenB(StringRecord* s) { return Held(s).Length(); }

const char* StringOpsClassic::CString(StringRecord* s) { return s ? s->Bytes() : nullptr; }

StringRecord* StringOpsClassic::Mid(StringRecord* s, int32_t start, int32_t count) {
  if (!s || count <= 0) return nullptr;
  int64_t first = start;
  int64_t length = count;
  // Places before the first character use up the count: start -2 with count 5 leaves 2 characters
  // from position 1. A length that falls to 0 or below gives an empty result in CharRange.
  if (first < 1) length += first - 1, first = 1;
  if (CharactersAreBytes(s)) {
    return Held(s).Mid(static_cast<int32_t>(first - 1), static_cast<int32_t>(length)).Detach();
  }
  return CharRange(Held(s), first - 1, length).Detach();
}

StringRecord* StringOpsClassic::MidB(StringRecord* s, int32_t start, int32_t count) {
  // Widened before subtracting, as the lowest start would overflow 32 bits. Start -1 with count 5
  // gives from -2 and length 3, so the first three bytes.
  const int64_t from = int64_t{start} - 1;
  const int64_t length = from < 0 ? count + from : count;
  if (length <= 0) return nullptr;
  return Held(s)
      .Mid(static_cast<int32_t>(std::max<int64_t>(from, 0)), static_cast<int32_t>(length))
      .Detach();
}

bool StringOpsClassic::IsEmpty(StringRecord* s) { return Held(s).IsEmpty(); }

StringRecord* StringOpsClassic::Left(StringRecord* s, int32_t n) {
  return s && n >= 1 ? CharRange(Held(s), 0, n).Detach() : nullptr;
}

StringRecord* StringOpsClassic::Right(StringRecord* s, int32_t n) {
  if (!s || n < 1) return nullptr;
  const KORVstring text = Held(s);
  const TextView view(text);
  if (view.Model() == CharModel::kUTF8) {
    const char* p = view.Bytes() + view.Length();
    // Steps back from the end, so the cost follows n and not the length of the text.
    RetreatUTF8(p, view.Bytes(), n);
    return text.Mid(static_cast<int32_t>(p - view.Bytes())).Detach();
  }
  if (view.Model() == CharModel::kUnits) {
    const int64_t bytes = int64_t{n} * view.UnitSize();
    return text.Mid(static_cast<int32_t>(std::max<int64_t>(view.Length() - bytes, 0))).Detach();
  }
  // Seen from the end, a byte may be a trail byte or a character of its own, so characters are
  // counted from the front here.
  const int64_t count = view.CharCount();
  return CharRange(text, std::max<int64_t>(count - n, 0), n).Detach();
}

StringRecord* StringOpsClassic::MidToEnd(StringRecord* s, int32_t start) {
  if (!s) return nullptr;
  const KORVstring text = Held(s);
  const int64_t first = std::max(start, 1) - int64_t{1};
  const int64_t offset = CharactersAreBytes(s) ? first : TextView(text).OffsetOfChar(first);
  return text.Mid(static_cast<int32_t>(offset)).Detach();
}

StringRecord* StringOpsClassic::Chr(int32_t codePoint, TextEncoding encoding) {
  if (codePoint < 0) return nullptr;
  KORVstring character;
  if (codePoint < 128) {
    character.Adopt(SharedCharacterRecord(static_cast<char>(codePoint), kEncodingASCII));
  } else {
    char bytes[5];
    character.Assign(bytes, EncodeUTF8(codePoint, bytes), kEncodingUTF8);
  }
  // With no encoding asked for, the character keeps the one it was made in: code 65 stays ASCII,
  // code 233 stays UTF-8.
  if (encoding == kEncodingNone) encoding = character.Encoding();
  if (character.IsEmpty() || character.Encoding() == encoding) return character.Detach();
  return ConvertTextEncoding(character, encoding).Detach();
}

// The explicit length makes a zero byte a text of one byte; a negative one would end the text
// there.
StringRecord* StringOpsClassic::ChrB(uint8_t byte) { return Create(&byte, kEncodingNone, 1); }

uint32_t StringOpsClassic::Asc(StringRecord* s) {
  if (!s) return 0;
  const auto first = static_cast<unsigned char>(s->Bytes()[0]);
  // In these two encodings a first byte below 0x80 is the whole character. In the UTF-16 forms it
  // may be just half of a unit, so they go through the view.
  if (first < 0x80 && (s->mEncoding == kEncodingUTF8 || s->mEncoding == kEncodingASCII)) {
    return first;
  }
  int64_t next;
  return TextView(Held(s)).Decode(0, next);
}

uint32_t StringOpsClassic::AscAt(StringRecord* s, int32_t position) {
  if (s && CharactersAreBytes(s)) {
    return position >= 1 && static_cast<uint32_t>(position) <= s->mLength
               ? static_cast<unsigned char>(s->Bytes()[position - 1])
               : 0;
  }
  KORVstring character;
  // Adopt takes over the reference that Mid returns, so the piece is released on leaving. Position
  // 0 makes Mid answer null, for which Asc gives 0.
  character.Adopt(Mid(s, position, 1));
  return Asc(character.Record());
}

uint32_t StringOpsClassic::AscB(StringRecord* s) {
  return s ? static_cast<uint8_t>(s->Bytes()[0]) : 0;
}

int32_t StringOpsClassic::CharStartOffset(StringRecord* s, int32_t offset) {
  // Offsets of 0 or below, and any offset in ASCII text, come back unchanged, without a check
  // against the length.
  if (!s || offset <= 0 || s->mEncoding == kEncodingASCII) return s ? offset : 0;
  return static_cast<int32_t>(TextView(Held(s)).CharStart(offset));
}

int32_t StringOpsClassic::CopyBytes(StringRecord* s, void* buffer, int32_t size,
                                    TextEncoding encoding) {
  KORVstring text = Held(s);
  if (!text.IsEmpty() && encoding != kEncodingNone && encoding != text.Encoding()) {
    text = ConvertTextEncoding(text, encoding);
  }
  const int32_t length = text.Length();
  if (!buffer) return length;
  // The cut is by bytes and may fall inside a character. A text of 6 bytes in a buffer of 4 fills
  // it with no zero after it, and the answer is 4, not the 6 needed.
  const int32_t copied = std::clamp(length, 0, std::max(size, 0));
  std::memcpy(buffer, text.CString(), copied);
  std::memset(static_cast<char*>(buffer) + copied, 0, std::max(size, 0) - copied);
  return copied;
}

std::unique_ptr<CharIterator> StringOpsClassic::NewCharIterator(StringRecord* s, int32_t first,
                                                                int32_t count) {
  auto iterator = std::make_unique<ClassicCharIterator>();
  iterator->Init(s, first, count);
  return iterator;
}

StringRecord* StringOpsClassic::FromCFString(CFStringRef text, TextEncoding encoding) {
  if (!text) return nullptr;
  if (encoding == static_cast<TextEncoding>(-1)) encoding = kEncodingUTF8;
  // The first call only measures; the second fills a record of exactly that length. The encoding
  // is set afterwards because NewBuffer leaves it at kEncodingNone.
  const size_t length = CFStringGetBytes(text, encoding, '?', nullptr, 0);
  KORVstring result;
  result.NewBuffer(length);
  if (StringRecord* record = result.Record()) {
    CFStringGetBytes(text, encoding, '?', record->Bytes(), length);
    record->mEncoding = encoding;
  }
  return result.Detach();
}

CFStringRef StringOpsClassic::ToCFString(StringRecord* s) {
  const KORVstring text = Held(s);
  const TextEncoding encoding =
      !s || text.Encoding() == kEncodingNone ? kEncodingUTF8 : text.Encoding();
  return CFStringCreateWithBytes(text.CString(), text.Length(), encoding);
}

const char* StringOpsClassic::TextIfEncoding(StringRecord* s, TextEncoding encoding,
                                             int32_t* length) {
  if (!s) return nullptr;
  // The encodings must be identical: an ASCII text asked for as UTF-8 gives null. The pointer is
  // into the record itself, so it is good only while the record lives.
  const bool same = s->mEncoding == encoding;
  if (length) *length = same ? static_cast<int32_t>(s->mLength) : 0;
  return same ? s->Bytes() : nullptr;
}

StringRecord* StringOps::LeftB(StringRecord* s, int32_t n) { return MidB(s, 1, n); }

StringRecord* StringOps::RightB(StringRecord* s, int32_t n) {
  // For 10 bytes and n 3 the start is 8. With n 12 it is -1, and MidB takes the 2 missing bytes
  // off the count, which leaves the whole text.
  return MidB(
      s, static_cast<int32_t>(std::clamp<int64_t>(int64_t{1} - n + LenB(s), INT32_MIN, INT32_MAX)),
      n);
}

StringRecord* StringOps::MidToEndB(StringRecord* s, int32_t start) {
  // The count runs through the last byte: start 4 of 10 bytes gives 7. Start 0 gives 11, of which
  // MidB drops one.
  return MidB(s, start,
              static_cast<int32_t>(
                  std::clamp<int64_t>(int64_t{LenB(s)} + 1 - start, INT32_MIN, INT32_MAX)));
}

StringOpsClassic& GetStringOps() {
  static auto* const ops = new StringOpsClassic;
  return *ops;
}

}  // namespace korvel
