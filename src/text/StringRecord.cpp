#include "text/StringRecord.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/CFString.h"
#include "support/Failure.h"

namespace korvel {

StringRecord* CreateStringRecord(uint64_t length) {
  if (length == 0) return nullptr;
  if (length > kMaxStringLength) throw std::bad_alloc();
  // The header, an alignment byte, the length byte, the text and four zero bytes.
  void* block = std::malloc(sizeof(StringRecord) + 2 + length + 4);
  if (!block) throw std::bad_alloc();
  auto* record = static_cast<StringRecord*>(block);
  unsigned char* lengthByte = static_cast<unsigned char*>(block) + sizeof(StringRecord);
  if (reinterpret_cast<uintptr_t>(lengthByte + 1) & 1) ++lengthByte;
  record->mUsageCount = 1;
  record->mText = lengthByte;
  record->mReserved = 0;
  record->mLength = static_cast<uint32_t>(length);
  record->mEncoding = kEncodingNone;
  record->mCFString = nullptr;
  *lengthByte = static_cast<unsigned char>(length < 255 ? length : 255);
  std::memset(lengthByte + 1 + length, 0, 4);
  return record;
}

void RemoveLastReference(StringRecord* record) {
  if (!KV_CHECK(record->mUsageCount)) return;
  record->mUsageCount = 0;
  CFRelease(static_cast<CFStringRef>(record->mCFString));
  std::free(record);
}

}  // namespace korvel
