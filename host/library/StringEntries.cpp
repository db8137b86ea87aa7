// The text library functions. The character forms count characters of the text's encoding, the B
// forms bytes; InStr, Replace and ReplaceAll ignore letter case and their B forms do not.
#include <algorithm>
#include <cstring>

#include "host/ScriptHost.h"
#include "host/library/LibraryEntries.h"
#include "host/runtime/HostArrays.h"
#include "platform/ASCIICase.h"
#include "support/Failure.h"
#include "text/StringOps.h"

namespace korvel::library {
namespace {

StringOps& Ops() { return GetStringOps(); }

// Positions count from 1; anything before the first character is the first.
int32_t Position(int32_t position) { return std::max(position, 1); }
int32_t Count(int32_t count) { return std::max(count, 0); }

constexpr int32_t kLastCodePoint = 0x10FFFF;
bool IsCodePoint(int32_t value) {
  return value >= 0 && value <= kLastCodePoint && (value < 0xD800 || value > 0xDFFF);
}

// The position of a seven-bit byte in a text whose characters are bytes, from the start on, with
// letter case ignored as the general search ignores it: in such a text a letter is one of the 26
// in either case, and no other byte differs from another in case alone.
int32_t FindByteIgnoringCase(HostString text, char byte, int32_t start) {
  const auto from = static_cast<size_t>(start - 1);
  if (from >= text->mLength) return 0;
  const char* bytes = text->Bytes();
  const uint8_t folded = LowerASCII(static_cast<uint8_t>(byte));
  if (folded < 'a' || folded > 'z') {
    const void* found = std::memchr(bytes + from, byte, text->mLength - from);
    return found ? static_cast<int32_t>(static_cast<const char*>(found) - bytes) + 1 : 0;
  }
  for (size_t at = from; at < text->mLength; ++at) {
    if (LowerASCII(static_cast<uint8_t>(bytes[at])) == folded) return static_cast<int32_t>(at) + 1;
  }
  return 0;
}

// Replacing nothing leaves the text as it is.
template <auto Operation>
HostString ReplaceIn(HostString text, HostString old, HostString replacement) {
  if (Ops().LenB(old) == 0) return Ops().AddRef(text);
  return (Ops().*Operation)(text, old, replacement);
}

}  // namespace

int32_t StringDBCSAsc(HostString text) { return static_cast<int32_t>(Ops().Asc(text)); }
int32_t StringAsc(HostString text) { return static_cast<int32_t>(Ops().AscB(text)); }

HostString StringDBCSChr(int32_t codePoint) {
  return IsCodePoint(codePoint) ? Ops().Chr(codePoint, kEncodingUTF8) : nullptr;
}

HostString StringChr(int32_t byte) {
  return byte >= 0 && byte <= 0xFF ? Ops().ChrB(static_cast<uint8_t>(byte)) : nullptr;
}

int32_t StringDBCSLen(HostString text) { return Ops().Len(text); }
int32_t StringLen(HostString text) { return Ops().LenB(text); }

HostString StringDBCSLeft(HostString text, int32_t count) { return Ops().Left(text, Count(count)); }
HostString StringLeft(HostString text, int32_t count) { return Ops().LeftB(text, Count(count)); }
HostString StringDBCSRight(HostString text, int32_t count) {
  return Ops().Right(text, Count(count));
}
HostString StringRight(HostString text, int32_t count) { return Ops().RightB(text, Count(count)); }

// One character of a text is the shared record of that character where there is one, taken
// without the general operation, as the commonest Mid of all: a text read character by character.
HostString StringDBCSMid3(HostString text, int32_t start, int32_t count) {
  if (count == 1 && text && CharactersAreBytes(text)) {
    if (HostString character = SharedCharacterAt(text, int64_t{start} - 1)) return character;
  }
  return Ops().Mid(text, Position(start), Count(count));
}
HostString StringDBCSMid2(HostString text, int32_t start) {
  return Ops().MidToEnd(text, Position(start));
}
HostString StringMid3(HostString text, int32_t start, int32_t count) {
  if (count == 1 && text) {
    if (HostString character = SharedCharacterAt(text, int64_t{start} - 1)) return character;
  }
  return Ops().MidB(text, Position(start), Count(count));
}
HostString StringMid2(HostString text, int32_t start) {
  return Ops().MidToEndB(text, Position(start));
}

// A one-character needle in a text whose characters are bytes, the commonest search of all, is
// found by a scan of bytes.
int32_t StringInStr(int32_t start, HostString text, HostString needle) {
  if (text && needle && needle->mLength == 1 && CharactersAreBytes(needle) &&
      CharactersAreBytes(text)) {
    return FindByteIgnoringCase(text, needle->Bytes()[0], Position(start));
  }
  return Ops().InStr(text, needle, Position(start));
}
int32_t StringInStrB(int32_t start, HostString text, HostString needle) {
  return Ops().InStrB(text, needle, Position(start));
}
int32_t StringExtendsInStr(HostString text, int32_t start, HostString needle) {
  return StringInStr(start, text, needle);
}
int32_t StringExtendsInStrB(HostString text, int32_t start, HostString needle) {
  return StringInStrB(start, text, needle);
}

int32_t StringCountFields(HostString text, HostString delimiter) {
  return Ops().CountFields(text, delimiter);
}

HostString StringNthField(HostString text, HostString delimiter, int32_t index) {
  return index >= 1 ? Ops().NthField(text, delimiter, index) : nullptr;
}

HostString StringReplace(HostString text, HostString old, HostString replacement) {
  return ReplaceIn<&StringOps::Replace>(text, old, replacement);
}
HostString StringReplaceAll(HostString text, HostString old, HostString replacement) {
  return ReplaceIn<&StringOps::ReplaceAll>(text, old, replacement);
}
HostString StringReplaceB(HostString text, HostString old, HostString replacement) {
  return ReplaceIn<&StringOps::ReplaceB>(text, old, replacement);
}
HostString StringReplaceAllB(HostString text, HostString old, HostString replacement) {
  return ReplaceIn<&StringOps::ReplaceAllB>(text, old, replacement);
}

HostString StringLCase(HostString text) { return Ops().Lowercase(text); }
HostString StringUCase(HostString text) { return Ops().Uppercase(text); }
HostString StringTitleCase(HostString text) { return Ops().Titlecase(text); }

HostString runLTrim(HostString text) { return Ops().Trim(text, true, false); }
HostString runRTrim(HostString text) { return Ops().Trim(text, false, true); }
HostString runTrim(HostString text) { return Ops().Trim(text, true, true); }

// Mode 0 compares the bytes; any other ignores letter case.
int32_t StringStrCompare(HostString a, HostString b, int32_t mode) {
  const int32_t order = mode == 0 ? Ops().StrCompB(a, b) : Ops().StrComp(a, b, true, false);
  return (order > 0) - (order < 0);
}

// A nil array joins to the empty string.
HostString StringJoin(ArrayObject* fields, HostString delimiter) {
  if (!fields) return nullptr;
  const JoinElementGetter element = [](void* array, int32_t index) {
    return ElementOf<HostString>(static_cast<ArrayObject*>(array), index);
  };
  return Ops().Join(element, fields, UpperBoundOf(fields), delimiter);
}

ArrayObject* StringSplit(HostString text, HostString delimiter) {
  ObjectRef pieces = ObjectRef::Adopt(NewHostArray(ArrayElementCode::kString, {-1}));
  auto* array = reinterpret_cast<ArrayObject*>(pieces.get());
  const SplitPieceCallback append = [](void* into, StringRecord* piece) {
    AppendElement(static_cast<ArrayObject*>(into), piece);
  };
  Ops().Split(text, delimiter, append, array);
  return reinterpret_cast<ArrayObject*>(pieces.Release());
}

}  // namespace korvel::library
