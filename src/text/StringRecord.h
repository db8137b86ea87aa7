// The shared buffer behind every string. The host and generated code read it too, so its layout is
// a fixed format.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel {

using TextEncoding = uint32_t;

inline constexpr TextEncoding kEncodingASCII = 0x0600;
inline constexpr TextEncoding kEncodingUTF8 = 0x08000100;
inline constexpr TextEncoding kEncodingUTF16 = 0x0100;
inline constexpr TextEncoding kEncodingNone = 0xFFFF;

// The head of one block from malloc. After it come an alignment byte when needed, a length byte
// (capped at 255), the text at an even address, and four zero bytes, so that the text also reads
// as a NUL-terminated 8-bit or 16-bit text. No record is empty: the empty string is the null
// pointer. Usage counts are plain counters: a record is used by one thread at a time.
struct StringRecord {
  uint32_t mUsageCount;
  unsigned char* mText;  // The length byte; the text follows it.
  uint32_t mSevenBit;    // A SevenBitState, which only the text layer reads and writes.
  uint32_t mLength;      // In bytes.
  TextEncoding mEncoding;
  void* mCFString;  // Released with the record.

  char* Bytes() const { return reinterpret_cast<char*>(mText + 1); }
};

static_assert(sizeof(StringRecord) == (sizeof(void*) == 4 ? 24 : 40));

// The longest text a record holds: its length must fit an Int32.
inline constexpr uint64_t kMaxStringLength = 0x7FFFFFFF;

// A record with one usage count, no encoding and its text unset; null for length 0. Throws
// std::bad_alloc when the memory cannot be had or the length exceeds kMaxStringLength. A record
// that is to grow by AppendToStringRecord gets room beyond its length: half its length again, so
// that a text that grows by appending is copied a bounded number of times in all; none for a text
// of a few hundred bytes at most, which is cheaply copied.
StringRecord* CreateStringRecord(uint64_t length, bool toGrow = false);

// Appends the bytes to a record that nothing else holds, and answers it: it moves, with room to
// grow from its new length, when it has no room. Its CFString goes; its encoding is left, and
// its seven-bit state is the caller's to set. Throws std::bad_alloc as CreateStringRecord does,
// the record untouched.
StringRecord* AppendToStringRecord(StringRecord* record, std::string_view bytes);

// Bytes set aside behind a record's text, for the one who will make them part of it: until then
// the record is as it was for every holder, its text, its length and the four zero bytes after it
// unchanged, so that a text can be built onto while it is read. They lie after the zero bytes.
// Puts the bytes after the `aside` bytes set aside before; false, nothing written, when the block
// has no room for them or the text would grow too long.
bool SetBytesAside(StringRecord* record, uint32_t aside, std::string_view bytes);
// Makes the bytes set aside part of the text of a record that nothing else holds, and settles its
// seven-bit state. Its CFString goes.
void TakeInBytesAside(StringRecord* record, uint32_t aside);
// A new record, with room to grow, of the text followed by the bytes set aside and then by more,
// in the record's encoding. Throws std::bad_alloc as CreateStringRecord does.
StringRecord* CopyWithBytesAside(StringRecord* record, uint32_t aside, std::string_view more = {});

// What is known of whether every byte of a record is below 0x80. A record starts out unknown; the
// first question settles it, and the answer holds because a record's bytes never change once they
// are written, except through the one writer that first makes the record private and forgets it,
// and by appending to a record that nothing else holds, which sets it anew.
enum SevenBitState : uint32_t { kSevenBitUnknown = 0, kSevenBitOnly = 1, kSevenBitNot = 2 };

// Records that are constants of compiled code may be asked on several threads at once, so the
// state is read and written whole.
inline SevenBitState SevenBitStateOf(StringRecord* record) {
  return static_cast<SevenBitState>(
      std::atomic_ref<uint32_t>(record->mSevenBit).load(std::memory_order_relaxed));
}
// Records the state, for one who wrote the bytes and knows.
inline void SetSevenBitState(StringRecord* record, SevenBitState state) {
  if (record) std::atomic_ref<uint32_t>(record->mSevenBit).store(state, std::memory_order_relaxed);
}
// Examines the bytes and records the answer.
bool ExamineSevenBitBytes(StringRecord* record);
// Examines the bytes on the first call only; null, the empty string, has none to examine.
inline bool HasOnlySevenBitBytes(StringRecord* record) {
  if (!record) return true;
  const SevenBitState known = SevenBitStateOf(record);
  return known == kSevenBitUnknown ? ExamineSevenBitBytes(record) : known == kSevenBitOnly;
}
// Without examining: true only when the record is known to have nothing but seven-bit bytes.
inline bool IsKnownSevenBit(StringRecord* record) {
  return !record || SevenBitStateOf(record) == kSevenBitOnly;
}
// Whether each character of the text is one byte, as it is in ASCII and in seven-bit UTF-8.
inline bool CharactersAreBytes(StringRecord* record) {
  return (record->mEncoding == kEncodingUTF8 || record->mEncoding == kEncodingASCII) &&
         HasOnlySevenBitBytes(record);
}

// The record of a text of one seven-bit character in ASCII or UTF-8: one for each character and
// encoding, shared by every text of that character and never freed, so that taking one costs no
// allocation. It comes with one usage count for the caller, as a new record does, and its count
// starts so high that no balanced use brings it down to the last. Null for any other byte or
// encoding. A shared record is never changed: whoever would relabel or write it takes a copy.
StringRecord* SharedCharacterRecord(char byte, TextEncoding encoding);
bool IsSharedRecord(const StringRecord* record);
// The shared record of the character at the 0-based offset, with one usage count for the caller;
// null when the offset lies outside the text or the character has no shared record.
inline StringRecord* SharedCharacterAt(StringRecord* record, int64_t offset) {
  return offset >= 0 && offset < record->mLength
             ? SharedCharacterRecord(record->Bytes()[offset], record->mEncoding)
             : nullptr;
}

// Both accept null. Releasing a record whose count is already 0 is a failure, and leaves it.
inline void AddReference(StringRecord* record) {
  if (record) ++record->mUsageCount;
}
// Frees the record when its count is 1; the failure when it is 0.
void RemoveLastReference(StringRecord* record);
inline void RemoveReference(StringRecord* record) {
  if (record && record->mUsageCount > 1) {
    --record->mUsageCount;
  } else if (record) {
    RemoveLastReference(record);
  }
}

}  // namespace korvel
