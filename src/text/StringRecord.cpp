#include "text/StringRecord.h"

#include <cstring>
#include <new>

#include "platform/CFString.h"
#include "support/Failure.h"
#include "support/SmallBlocks.h"
#include "text/Characters.h"

namespace korvel {
namespace {

// The header, an alignment byte, the length byte, the text and four zero bytes.
size_t BlockSizeFor(uint64_t length) { return sizeof(StringRecord) + 2 + length + 4; }

}  // namespace

StringRecord* CreateStringRecord(uint64_t length) {
  if (length == 0) return nullptr;
  if (length > kMaxStringLength) throw std::bad_alloc();
  uint32_t blockClass = 0;
  void* block = AllocateSmallBlock(BlockSizeFor(length), &blockClass);
  if (!block) throw std::bad_alloc();
  auto* record = static_cast<StringRecord*>(block);
  unsigned char* lengthByte = static_cast<unsigned char*>(block) + sizeof(StringRecord);
  if (reinterpret_cast<uintptr_t>(lengthByte + 1) & 1) ++lengthByte;
  record->mUsageCount = 1;
  record->mText = lengthByte;
  record->mSevenBit = kSevenBitUnknown;
  record->mLength = static_cast<uint32_t>(length);
  record->mEncoding = kEncodingNone;
  record->mCFString = nullptr;
  *lengthByte = static_cast<unsigned char>(length < 255 ? length : 255);
  std::memset(lengthByte + 1 + length, 0, 4);
  return record;
}

bool ExamineSevenBitBytes(StringRecord* record) {
  const bool sevenBit = SevenBitPrefix(record->Bytes(), record->mLength) == record->mLength;
  SetSevenBitState(record, sevenBit ? kSevenBitOnly : kSevenBitNot);
  return sevenBit;
}

void RemoveLastReference(StringRecord* record) {
  const uint32_t usageCount = record->mUsageCount;
  if (!KV_CHECK(usageCount)) return;
  record->mUsageCount = 0;
  CFRelease(static_cast<CFStringRef>(record->mCFString));
  FreeSmallBlock(record, BlockClassOf(BlockSizeFor(record->mLength)));
}

}  // namespace korvel
