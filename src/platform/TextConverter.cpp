/*
 * Wraps iconv behind encoding numbers, which a table built from Encodings.def maps to converter
 * and charset names. Open looks up both names and gives the converter a handle that it owns until
 * destruction. Convert and ConvertLossy reset that handle, feed the input through Step, and call
 * Step again with nothing remaining to flush the output. The handle carries shift state between
 * calls, so a converter serves one conversion at a time.
 */
#include "platform/TextConverter.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/ASCIICase.h"

namespace korvel {
namespace {

struct KnownEncoding {
  uint32_t mEncoding;
  const char* mConverterName;
  const char* mCharsetName;
};

constexpr KnownEncoding kKnownEncodings[] = {
#define TEXT_ENCODING(number, converter, charset) {number, converter, charset},
#include "platform/Encodings.def"
#undef TEXT_ENCODING
};

iconv_t HandleOf(void* handle) { return static_cast<iconv_t>(handle); }

}  // namespace

const char* ConverterNameOf(uint32_t encoding) {
  for (const KnownEncoding& known : kKnownEncodings) {
    if (known.mEncoding == encoding) return known.mConverterName;
  }
  return nullptr;
}

bool EncodingOfCharsetName(std::string_view name, uint32_t& encoding) {
  const auto same = [name](const char* candidate) {
    return CompareIgnoringASCIICase(candidate, name) == 0;
  };
  // Charset names first: several encodings share a converter.
  for (auto name : {&KnownEncoding::mCharsetName, &KnownEncoding::mConverterName}) {
    for (const KnownEncoding& known : kKnownEncodings) {
      if (same(known.*name)) {
        encoding = known.mEncoding;
        return true;
      }
    }
  }
  return false;
}

std::unique_ptr<TextConverter> TextConverter::Open(uint32_t from, uint32_t to) {
  const char* fromName = ConverterNameOf(from);
  const char* toName = ConverterNameOf(to);
  if (!fromName || !toName) return nullptr;
  iconv_t handle = iconv_open(toName, fromName);
  // iconv_open reports failure as -1, not as null.
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::unique_ptr<TextConverter>(new TextConverter(handle, from, to));
}

TextConverter::~TextConverter() { iconv_close(HandleOf(mHandle)); }

void TextConverter::Reset() { iconv(HandleOf(mHandle), nullptr, nullptr, nullptr, nullptr); }

bool TextConverter::Step(const char*& input, size_t& remaining, std::string& out) {
  char block[1024];
  for (;;) {
    char* in = const_cast<char*>(input);
    char* next = block;
    size_t room = sizeof block;
    const size_t result = remaining ? iconv(HandleOf(mHandle), &in, &remaining, &next, &room)
                                    : iconv(HandleOf(mHandle), nullptr, nullptr, &next, &room);
    // Saved at once, because the append below may allocate and change errno.
    const int error = errno;
    input = in;
    out.append(block, next - block);
    if (result != static_cast<size_t>(-1)) {
      if (remaining == 0) return true;
      continue;
    }
    // E2BIG only means that the block is full, so the loop empties it and goes on. A malformed or
    // cut-off sequence returns here with the input left at the offending bytes.
    if (error != E2BIG) return false;
  }
}

bool TextConverter::Convert(std::string_view input, std::string& out) {
  Reset();
  const char* in = input.data();
  size_t remaining = input.size();
  if (!Step(in, remaining, out)) return Reset(), false;
  // Stateful encodings close their last shift sequence here.
  return Step(in, remaining, out);
}

void TextConverter::ConvertLossy(std::string_view input, char lossByte, size_t unitSize,
                                 std::string& out) {
  Reset();
  const char* in = input.data();
  size_t remaining = input.size();
  while (!Step(in, remaining, out) && remaining > 0) {
    Reset();
    // Skipping at least one byte per failure guarantees that the loop ends. The minimum covers a
    // short tail: with 1 byte left and a unit of 2, it skips 1.
    const size_t skip = std::min(remaining, unitSize);
    in += skip;
    remaining -= skip;
    out += lossByte;
  }
  Step(in, remaining, out);
}

}  // namespace korvel
