/*
 * Holds a reference-counted text that is read into UTF-16 once, on creation, and written out in
 * whatever encoding a caller asks for. Creation hands out the object with a count of one, and the
 * release that brings the count to zero deletes it.
 */
#include "platform/CFString.h"

#include <algorithm>
#include <string>

#include "platform/TextConverter.h"

namespace korvel {

// The text is kept as UTF-16 in the machine's byte order.
struct CFStringObject {
  // Mutable because references are counted through the pointer to const that callers hold.
  mutable uint32_t mReferences = 1;
  std::string mUnits;
};

namespace {
constexpr uint32_t kUTF16 = 0x0100;
}

CFStringRef CFStringCreateWithBytes(const char* bytes, size_t length, uint32_t encoding) {
  std::unique_ptr<TextConverter> reader = TextConverter::Open(encoding, kUTF16);
  auto* text = new CFStringObject;
  if (!reader || !reader->Convert({bytes, length}, text->mUnits)) {
    delete text;
    return nullptr;
  }
  return text;
}

CFStringRef CFRetain(CFStringRef text) {
  if (text) ++text->mReferences;
  return text;
}

void CFRelease(CFStringRef text) {
  if (text && --text->mReferences == 0) delete text;
}

size_t CFStringGetBytes(CFStringRef text, uint32_t encoding, char lossByte, char* buffer,
                        size_t size) {
  if (!text) return 0;
  std::string bytes;
  if (std::unique_ptr<TextConverter> writer = TextConverter::Open(kUTF16, encoding)) {
    writer->ConvertLossy(text->mUnits, lossByte, 2, bytes);
  } else {
    // Two bytes make one UTF-16 unit, so without a converter 6 stored bytes become 3 loss bytes.
    bytes.assign(text->mUnits.size() / 2, lossByte);
  }
  if (!buffer) return bytes.size();
  const size_t written = std::min(size, bytes.size());
  std::copy_n(bytes.data(), written, buffer);
  return written;
}

}  // namespace korvel
