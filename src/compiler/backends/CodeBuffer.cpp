#include "compiler/backends/CodeBuffer.h"

#include <algorithm>
#include <cstring>

namespace korvel {

void CodeBuffer::resize(uint32_t capacity) {
  if (capacity == mCapacity) return;
  mCapacity = capacity;
  if (mLength > capacity) {
    mLength = capacity;
    mGrowthStep = 16;
  }
  // realloc takes the old bytes over, except when it fails and leaves them where they were.
  uint8_t* old = mBuffer.release();
  auto* bytes = static_cast<uint8_t*>(std::realloc(old, capacity));
  KV_ASSERT(bytes or capacity == 0);
  mBuffer.reset(bytes or capacity == 0 ? bytes : old);
}

void CodeBuffer::Reserve(uint32_t count) {
  if (uint64_t{mLength} + count <= mCapacity) return;
  resize(mCapacity + std::max(mGrowthStep, count));
  mGrowthStep = std::clamp<uint32_t>(mGrowthStep * 2, 16, 4096);
}

void CodeBuffer::Set8(uint32_t offset, uint8_t value) {
  KV_ASSERT(mBuffer);
  if (offset < mCapacity) mBuffer.get()[offset] = value;
}

void CodeBuffer::Set16(uint32_t offset, uint16_t value) {
  KV_ASSERT(mBuffer);
  if (uint64_t{offset} + 2 > mCapacity) return;
  uint8_t* at = mBuffer.get() + offset;
  at[mBigEndian ? 0 : 1] = static_cast<uint8_t>(value >> 8);
  at[mBigEndian ? 1 : 0] = static_cast<uint8_t>(value);
}

void CodeBuffer::Set32(uint32_t offset, uint32_t value) {
  KV_ASSERT(mBuffer);
  if (uint64_t{offset} + 4 > mCapacity) return;
  uint8_t* at = mBuffer.get() + offset;
  for (int byte = 0; byte < 4; ++byte) {
    at[mBigEndian ? 3 - byte : byte] = static_cast<uint8_t>(value >> (8 * byte));
  }
}

void CodeBuffer::Append(const void* buffer, uint32_t count) {
  if (count == 0) return;
  KV_ASSERT(buffer);
  // The source may lie in this buffer, which Reserve can move.
  const bool inside = mBuffer and buffer >= mBuffer.get() and buffer < mBuffer.get() + mLength;
  const uint32_t insideOffset =
      inside ? static_cast<uint32_t>(static_cast<const uint8_t*>(buffer) - mBuffer.get()) : 0;
  Reserve(count);
  if (inside) buffer = mBuffer.get() + insideOffset;
  std::memmove(mBuffer.get() + mLength, buffer, count);
  mLength += count;
}

void RelocatableCodeBuffer::Append(const RelocatableCodeBuffer& other) {
  // Copied first: other may be this buffer.
  SimpleVector<ImportEntry> moved = other.mImports;
  for (ImportEntry& entry : moved) {
    entry.mOffset += Length();
    mImports.push_back(entry);
  }
  SimpleVector<uint32_t> markers = other.mMarkerOffsets;
  for (uint32_t offset : markers) mMarkerOffsets.push_back(offset + Length());
  SimpleVector<LineIndex::Entry> lines = other.mLineIndex.mIndex;
  for (const LineIndex::Entry& entry : lines)
    mLineIndex.AddEntry(entry.offset + Length(), entry.line);
  NamedCodeBuffer::Append(other.Data(), other.Length());
}

}  // namespace korvel
