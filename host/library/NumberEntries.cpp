// The library functions that turn numbers into text and back.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/HostRuntime.h"
#include "host/library/LibraryEntries.h"
#include "host/library/NumberFormat.h"
#include "text/KORVstring.h"

namespace korvel::library {
namespace {

HostString NewString(std::string_view text) { return KORVstring(text, kEncodingUTF8).Detach(); }

// The text of a number, all of it seven-bit, as its record says from the start so that no join
// with it or search in it examines its bytes.
HostString NewNumberString(std::string_view text) {
  HostString number = NewString(text);
  SetSevenBitState(number, kSevenBitOnly);
  return number;
}

HostString Digits(uint32_t value, int bitsPerDigit) {
  char digits[32];
  char* end = digits + sizeof digits;
  char* position = end;
  const uint32_t mask = (1U << bitsPerDigit) - 1;
  do {
    *--position = "0123456789ABCDEF"[value & mask];
    value >>= bitsPerDigit;
  } while (value != 0);
  return NewNumberString(std::string_view(position, static_cast<size_t>(end - position)));
}

// The octal digits of 32 bits do not divide evenly, so they are taken from the top one.
HostString OctalDigits(uint32_t value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%o", value);
  return NewNumberString(std::string_view(digits, static_cast<size_t>(length)));
}

}  // namespace

// A negative value shows its 32 bits.
HostString RuntimeBin(int32_t value) { return Digits(static_cast<uint32_t>(value), 1); }
HostString RuntimeHex(int32_t value) { return Digits(static_cast<uint32_t>(value), 4); }
HostString RuntimeOct(int32_t value) { return OctalDigits(static_cast<uint32_t>(value)); }

HostString StringStrDouble(double value) { return NewNumberString(NumberText(value)); }

double StringVal(HostString text) { return ReadNumber(KORVstring(text).View()); }
double runCDbl(HostString text) { return ReadNumber(KORVstring(text).View()); }

HostString StringFormat(double value, HostString spec) {
  return NewString(FormatNumber(value, KORVstring(spec).View()));
}

// A Variant that holds no string gives the empty string.
HostString runCStr(HostObject variant) {
  HostString text = VariantString(variant);
  AddReference(text);
  return text;
}

}  // namespace korvel::library
