// Comparing and joining strings, and strings to and from the external kinds that declared
// functions and structures use.
#include <cstring>
#include <utility>

#include "abi/Intrinsics.h"
#include "host/runtime/RuntimeRoutines.h"
#include "text/KORVstring.h"
#include "text/StringOps.h"

namespace korvel::runtime {
namespace {

constexpr unsigned char kEmptyPString[] = {0};

std::string_view BytesOf(HostString text) { return {text->Bytes(), text->mLength}; }

HostString NewString(std::string_view bytes, TextEncoding encoding) {
  return KORVstring(bytes, encoding).Detach();
}

}  // namespace

// Settles whether each text is seven-bit, for compiled code that decides = and <> of seven-bit
// texts in place.
int32_t RuntimeStringCompare(HostString a, HostString b) {
  if (a == b) return 0;
  for (HostString text : {a, b}) {
    if (text && (text->mEncoding == kEncodingUTF8 || text->mEncoding == kEncodingASCII)) {
      HasOnlySevenBitBytes(text);
    }
  }
  return Compare(KORVstring(a), KORVstring(b));
}

// A nil operand gives the other operand's own record, with a reference more.
HostString RuntimeAddString(HostString a, HostString b) {
  if (!a || !b) {
    HostString only = a ? a : b;
    AddReference(only);
    return only;
  }
  return (KORVstring(a) + KORVstring(b)).Detach();
}

HostString RuntimeAppendString(HostString a, HostString b) {
  KORVstring text;
  text.Adopt(a);
  return text.Append(KORVstring(b)).Detach();
}

HostString RuntimeAppendToVariable(HostString text, HostString part) {
  if (!part) return text;
  // A text appended to itself would be read from where it moves away.
  if (text and text != part and text->mUsageCount == 1 and !IsSharedRecord(text) and
      text->mEncoding == part->mEncoding) {
    const bool sevenBit = HasOnlySevenBitBytes(text) and HasOnlySevenBitBytes(part);
    text = AppendToStringRecord(text, BytesOf(part));
    SetSevenBitState(text, sevenBit ? kSevenBitOnly : kSevenBitNot);
    return text;
  }
  HostString sum = RuntimeAddString(text, part);
  RemoveReference(text);
  return sum;
}

namespace {

// The state of a chain is kAsideChain and the bytes set aside while its text is held by the
// variable and the chain alone, and kOwnChain once the chain holds a text of its own, or the
// variable's text along with others.
constexpr uint32_t kOwnChain = 0;
constexpr uint32_t kAsideChain = 1;

}  // namespace

ChainStep RuntimeAppendToChain(HostString text, uint32_t state, HostString part) {
  KORVstring own;
  own.Adopt(text);
  if (state == kChainStart) {
    state = text and text->mUsageCount == 2 and !IsSharedRecord(text) ? kAsideChain : kOwnChain;
  }
  if (!part) return {own.Detach(), state};
  if (state != kOwnChain) {
    const uint32_t aside = state - kAsideChain;
    if (text->mUsageCount != 1) {
      if (text->mEncoding == part->mEncoding) {
        if (SetBytesAside(text, aside, BytesOf(part))) return {own.Detach(), state + part->mLength};
        // The copy takes the part along, with room for the rest.
        own.Adopt(CopyWithBytesAside(text, aside, BytesOf(part)));
        return {own.Detach(), kOwnChain};
      }
      own.Adopt(CopyWithBytesAside(text, aside));
    } else {
      TakeInBytesAside(text, aside);
    }
  }
  own.Append(KORVstring(part));
  return {own.Detach(), kOwnChain};
}

HostString RuntimeEndChain(HostString chain, uint32_t state, HostString text) {
  KORVstring own;
  own.Adopt(chain);
  const uint32_t aside = state == kOwnChain or state == kChainStart ? 0 : state - kAsideChain;
  if (aside != 0) {
    if (chain->mUsageCount == 1 or (chain == text and chain->mUsageCount == 2)) {
      TakeInBytesAside(chain, aside);
    } else {
      own.Adopt(CopyWithBytesAside(chain, aside));
    }
  }
  RemoveReference(text);
  return own.Detach();
}

const unsigned char* StringToPString(HostString text) { return text ? text->mText : kEmptyPString; }

const char* StringToCString(HostString text) { return text ? text->Bytes() : ""; }

HostString StringToWString(HostString text) { return ConvertToUTF16(KORVstring(text)).Detach(); }

CFStringRef StringToCFString(HostString text) { return GetStringOps().ToCFString(text); }

uint32_t StringToOSType(HostString text) {
  const KORVstring string(text);
  uint32_t code = 0;
  for (int32_t index = 0; index < 4; ++index) {
    const char byte = index < string.Length() ? string[index] : ' ';
    code = (code << 8) | static_cast<unsigned char>(byte);
  }
  return code;
}

HostString StringFromPString(const unsigned char* text) {
  if (!text) return nullptr;
  return NewString({reinterpret_cast<const char*>(text + 1), text[0]}, kEncodingUTF8);
}

HostString StringFromCString(const char* text) {
  if (!text) return nullptr;
  return NewString(text, kEncodingUTF8);
}

// Whatever the record says of its encoding, its bytes are UTF-16 units, up to the first zero one.
HostString StringFromWString(HostString text) {
  const std::string_view bytes = KORVstring(text).View();
  size_t length = 0;
  while (length + 1 < bytes.size() && (bytes[length] || bytes[length + 1])) length += 2;
  return ConvertToUTF8(KORVstring(bytes.substr(0, length), kEncodingUTF16)).Detach();
}

HostString StringFromCFString(CFStringRef text) {
  if (!text) return nullptr;
  return GetStringOps().FromCFString(text, kEncodingUTF8);
}

HostString StringFromOSType(uint32_t code) {
  const char bytes[] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                        static_cast<char>(code >> 8), static_cast<char>(code)};
  return NewString({bytes, sizeof bytes}, kEncodingUTF8);
}

void RuntimeLockString(HostString text) { AddReference(text); }
void RuntimeUnlockString(HostString text) { RemoveReference(text); }

void RuntimeLockUnlockStrings(HostString value, HostString old) {
  AddReference(value);
  RemoveReference(old);
}

void LockWString(HostString text) { AddReference(text); }
void UnlockWString(HostString text) { RemoveReference(text); }

void SwapWStringLocks(HostString value, HostString old) {
  AddReference(value);
  RemoveReference(old);
}

void LockCFString(CFStringRef text) { CFRetain(text); }

void UnlockCFString(CFStringRef text) { CFRelease(text); }

void SwapCFStringLocks(CFStringRef value, CFStringRef old) {
  LockCFString(value);
  CFRelease(old);
}

}  // namespace korvel::runtime
