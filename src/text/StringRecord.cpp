#include "text/StringRecord.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/CFString.h"
#include "support/Failure.h"
#include "support/SmallBlocks.h"
#include "text/Characters.h"

namespace korvel {
namespace {

// The header, an alignment byte, the length byte, the text and four zero bytes.
size_t BlockSizeFor(uint64_t length) { return sizeof(StringRecord) + 2 + length + 4; }

// The length in the header and in the length byte, which stops at 255, and the zero bytes after.
void SetLength(StringRecord* record, uint64_t length) {
  record->mLength = static_cast<uint32_t>(length);
  *record->mText = static_cast<unsigned char>(length < 255 ? length : 255);
  std::memset(record->mText + 1 + length, 0, 4);
}

// A record's block is of the class of its length, by which it is freed: only a record that is
// the C library's memory already gets room beyond its length. A small block has the room of its
// size class, and room for a record of a few hundred bytes would take it out of the small blocks.
uint64_t LengthToGrowTo(uint64_t length) {
  const uint64_t room = BlockClassOf(BlockSizeFor(length)) == kLibraryBlockClass ? length / 2 : 0;
  return std::min(length + room, kMaxStringLength);
}

constexpr int kSharedCharacters = 128;
constexpr uint32_t kSharedUsageCount = uint32_t{1} << 30;

// The texts of the shared records, each laid out as in a block: the length byte at an odd address,
// the character at an even one, four zero bytes.
struct SharedTexts {
  alignas(8) unsigned char mBytes[2][kSharedCharacters][8];
};

constexpr SharedTexts MakeSharedTexts() {
  SharedTexts texts{};
  for (auto& kind : texts.mBytes) {
    for (int byte = 0; byte < kSharedCharacters; ++byte) {
      kind[byte][1] = 1;
      kind[byte][2] = static_cast<unsigned char>(byte);
    }
  }
  return texts;
}

constinit SharedTexts gSharedTexts = MakeSharedTexts();

// The records of ASCII, then those of UTF-8. They are made before any code runs and never
// destroyed, so that texts can be taken and released while the process starts and ends.
struct SharedRecords {
  StringRecord mRecords[2][kSharedCharacters];
};

constexpr SharedRecords MakeSharedRecords() {
  SharedRecords shared{};
  for (int kind = 0; kind < 2; ++kind) {
    for (int byte = 0; byte < kSharedCharacters; ++byte) {
      shared.mRecords[kind][byte] = {kSharedUsageCount,
                                     &gSharedTexts.mBytes[kind][byte][1],
                                     kSevenBitOnly,
                                     1,
                                     kind == 0 ? kEncodingASCII : kEncodingUTF8,
                                     nullptr};
    }
  }
  return shared;
}

constinit SharedRecords gShared = MakeSharedRecords();

}  // namespace

StringRecord* CreateStringRecord(uint64_t length, bool toGrow) {
  if (length == 0) return nullptr;
  if (length > kMaxStringLength) throw std::bad_alloc();
  uint32_t blockClass = 0;
  void* block =
      AllocateSmallBlock(BlockSizeFor(toGrow ? LengthToGrowTo(length) : length), &blockClass);
  if (!block) throw std::bad_alloc();
  auto* record = static_cast<StringRecord*>(block);
  unsigned char* lengthByte = static_cast<unsigned char*>(block) + sizeof(StringRecord);
  if (reinterpret_cast<uintptr_t>(lengthByte + 1) & 1) ++lengthByte;
  record->mUsageCount = 1;
  record->mText = lengthByte;
  record->mSevenBit = kSevenBitUnknown;
  record->mEncoding = kEncodingNone;
  record->mCFString = nullptr;
  SetLength(record, length);
  return record;
}

// The block's class is that of its length, which may be smaller than the block: a record can
// grow in place as far as that class's room.
StringRecord* AppendToStringRecord(StringRecord* record, std::string_view bytes) {
  const uint64_t old = record->mLength;
  const uint64_t length = old + bytes.size();
  if (length > kMaxStringLength) throw std::bad_alloc();
  const auto offset = static_cast<size_t>(record->mText - reinterpret_cast<unsigned char*>(record));
  uint32_t blockClass = BlockClassOf(BlockSizeFor(old));
  if (SmallBlockRoom(record, blockClass) < BlockSizeFor(length)) {
    void* block = ResizeSmallBlock(record, &blockClass, offset + 1 + old,
                                   BlockSizeFor(LengthToGrowTo(length)));
    if (!block) throw std::bad_alloc();
    record = static_cast<StringRecord*>(block);
    // Blocks are aligned alike, so the text stays at an even address.
    record->mText = static_cast<unsigned char*>(block) + offset;
  }
  // A text built a character at a time appends one byte at a time.
  if (bytes.size() == 1) {
    record->Bytes()[old] = bytes[0];
  } else {
    std::memcpy(record->Bytes() + old, bytes.data(), bytes.size());
  }
  SetLength(record, length);
  if (record->mCFString) {
    CFRelease(static_cast<CFStringRef>(std::exchange(record->mCFString, nullptr)));
  }
  return record;
}

namespace {

char* BytesAside(StringRecord* record) { return record->Bytes() + record->mLength + 4; }

// The state of a text followed by more bytes, from what is known of the text.
SevenBitState StateWithBytes(StringRecord* record, std::string_view more) {
  const SevenBitState known = SevenBitStateOf(record);
  if (known != kSevenBitOnly) return known;
  return SevenBitPrefix(more.data(), more.size()) == more.size() ? kSevenBitOnly : kSevenBitNot;
}

}  // namespace

bool SetBytesAside(StringRecord* record, uint32_t aside, std::string_view bytes) {
  const uint64_t length = uint64_t{record->mLength} + aside + bytes.size();
  if (length > kMaxStringLength or
      SmallBlockRoom(record, BlockClassOf(BlockSizeFor(record->mLength))) < BlockSizeFor(length)) {
    return false;
  }
  std::memcpy(BytesAside(record) + aside, bytes.data(), bytes.size());
  return true;
}

// The record's class stays that of its length: the longer text fits the block, and a class holds
// every size from the one below's room up.
void TakeInBytesAside(StringRecord* record, uint32_t aside) {
  if (aside == 0) return;
  const std::string_view more(BytesAside(record), aside);
  const SevenBitState state = StateWithBytes(record, more);
  std::memmove(record->Bytes() + record->mLength, more.data(), aside);
  SetLength(record, uint64_t{record->mLength} + aside);
  SetSevenBitState(record, state);
  CFRelease(static_cast<CFStringRef>(std::exchange(record->mCFString, nullptr)));
}

StringRecord* CopyWithBytesAside(StringRecord* record, uint32_t aside, std::string_view more) {
  const std::string_view set(BytesAside(record), aside);
  StringRecord* copy = CreateStringRecord(uint64_t{record->mLength} + aside + more.size(), true);
  char* to = copy->Bytes();
  for (const std::string_view part :
       {std::string_view(record->Bytes(), record->mLength), set, more}) {
    if (part.empty()) continue;  // An empty view may have no bytes at all.
    std::memcpy(to, part.data(), part.size());
    to += part.size();
  }
  copy->mEncoding = record->mEncoding;
  const SevenBitState state = StateWithBytes(record, set);
  SetSevenBitState(copy, state == kSevenBitOnly and !more.empty() and
                                 SevenBitPrefix(more.data(), more.size()) != more.size()
                             ? kSevenBitNot
                             : state);
  return copy;
}

StringRecord* SharedCharacterRecord(char byte, TextEncoding encoding) {
  const auto code = static_cast<unsigned char>(byte);
  if (code >= kSharedCharacters || (encoding != kEncodingASCII && encoding != kEncodingUTF8)) {
    return nullptr;
  }
  StringRecord* record = &gShared.mRecords[encoding == kEncodingASCII ? 0 : 1][code];
  ++record->mUsageCount;
  return record;
}

bool IsSharedRecord(const StringRecord* record) {
  const auto first = reinterpret_cast<uintptr_t>(&gShared.mRecords[0][0]);
  const auto address = reinterpret_cast<uintptr_t>(record);
  return address >= first && address < first + sizeof gShared.mRecords;
}

bool ExamineSevenBitBytes(StringRecord* record) {
  const bool sevenBit = SevenBitPrefix(record->Bytes(), record->mLength) == record->mLength;
  SetSevenBitState(record, sevenBit ? kSevenBitOnly : kSevenBitNot);
  return sevenBit;
}

void RemoveLastReference(StringRecord* record) {
  const uint32_t usageCount = record->mUsageCount;
  if (!KV_CHECK(usageCount)) return;
  if (!KV_CHECK(!IsSharedRecord(record), "A shared record is released more than it was taken")) {
    return;
  }
  record->mUsageCount = 0;
  CFRelease(static_cast<CFStringRef>(record->mCFString));
  FreeSmallBlock(record, BlockClassOf(BlockSizeFor(record->mLength)));
}

}  // namespace korvel
