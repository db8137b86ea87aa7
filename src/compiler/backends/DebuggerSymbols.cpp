/*
 * Implements the debugger records: the line index that maps code offsets to source lines, and the
 * symbol tables with their inheritance by copying.
 */
#include "compiler/backends/DebuggerSymbols.h"

#include <utility>

#include "support/Failure.h"

namespace korvel {

void LineIndex::AddEntry(uint32_t offset, int32_t line) {
  if (!mIndex.empty()) {
    if (mIndex.peek_back().line == line) return;
    KV_CHECK(mIndex.peek_back().offset <= offset);
  }
  mIndex.push_back({offset, line});
}

void LineIndex::RelocateLineIndex(int32_t displacement) {
  // A negative displacement works through unsigned wraparound: offset 16 moved by -4 becomes 12.
  for (Entry& entry : mIndex) entry.offset += static_cast<uint32_t>(displacement);
}

DebugSymbolEntry::DebugSymbolEntry(const DebugSymbolEntry& other)
    : mTypeName(other.mTypeName),
      mDisplayName(other.mDisplayName),
      mComputed(other.mComputed),
      mLinkName(other.mLinkName) {
  if (mComputed) {
    mAccessorLinkName = other.mAccessorLinkName;
    mAccessorValue = other.mAccessorValue;
  } else {
    mLocationKind = other.mLocationKind;
    mLocationOffset = other.mLocationOffset;
    mStorageSize = other.mStorageSize;
    mReference = other.mReference;
  }
}

void DebugSymbolTable::AddEntry(std::unique_ptr<DebugSymbolEntry> entry) {
  KV_CHECK(!mInternalMapPtr);
  mEntries.push_back(std::move(entry));
}

// A parent holding a, b and a child holding c give b, a, c. The entries are deep copies, so the
// parent must already be complete.
void DebugSymbolTable::Inherit(const DebugSymbolTable* parent) {
  if (!KV_CHECK(parent)) return;
  SimpleVector<std::unique_ptr<DebugSymbolEntry>> entries;
  for (uint32_t index = parent->Count(); index-- > 0;) {
    entries.push_back(std::make_unique<DebugSymbolEntry>(parent->Entry(index)));
  }
  for (std::unique_ptr<DebugSymbolEntry>& own : mEntries) entries.push_back(std::move(own));
  mEntries = std::move(entries);
}

}  // namespace korvel
