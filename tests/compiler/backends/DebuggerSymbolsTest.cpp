/*
 * Checks the tables that tie generated code to source lines and variables. Line entries are
 * collected with rising offsets and move together with the markers when code is relocated or
 * joined to other code. Symbol tables own their entries, and inheriting copies the parent's
 * entries in front of the child's own. Misuse is reported to the installed handler, and the tests
 * then look at what the table holds afterwards.
 */
#include "compiler/backends/DebuggerSymbols.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/backends/CodeBuffer.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using Lines = std::vector<std::pair<uint32_t, int32_t>>;

Lines Read(const LineIndex& index) {
  Lines lines;
  for (const LineIndex::Entry& entry : index.mIndex) lines.emplace_back(entry.offset, entry.line);
  return lines;
}

TEST(LineIndexTest, KeepsTheFirstOffsetOfEachRunOfALine) {
  LineIndex index;
  index.AddEntry(0, 5);
  index.AddEntry(7, 5);
  index.AddEntry(9, 6);
  index.AddEntry(12, 5);  // a line met again after another is a new entry
  EXPECT_EQ(Read(index), (Lines{{0, 5}, {9, 6}, {12, 5}}));
  index.RelocateLineIndex(100);
  EXPECT_EQ(Read(index), (Lines{{100, 5}, {109, 6}, {112, 5}}));
}

// An entry out of order is reported but still appended, so the index is neither sorted nor
// shortened.
TEST(LineIndexTest, AnOffsetThatGoesBackIsReportedAndKept) {
  RecordingHandler failures;
  LineIndex index;
  index.AddEntry(12, 6);
  index.AddEntry(10, 7);
  EXPECT_EQ(failures.TakeConditions(),
            std::vector<std::string>{"mIndex.peek_back().offset <= offset"});
  EXPECT_EQ(Read(index), (Lines{{12, 6}, {10, 7}}));
}

TEST(LineIndexTest, JoinedFunctionsKeepTheirLinesAtTheirCode) {
  RelocatableCodeBuffer first(false);
  RelocatableCodeBuffer second(false);
  // These four bytes are the distance by which everything from second moves: its line offsets 0
  // and 1 become 4 and 5, and its marker 1 becomes 5.
  first.Append32(0);
  first.mLineIndex.AddEntry(0, 1);
  second.Append8(0x90);
  second.Append8(0x90);
  second.mLineIndex.AddEntry(0, 2);
  second.mLineIndex.AddEntry(1, 3);
  second.mMarkerOffsets.push_back(1);
  first.Append(second);
  EXPECT_EQ(Read(first.mLineIndex), (Lines{{0, 1}, {4, 2}, {5, 3}}));
  ASSERT_EQ(first.mMarkerOffsets.size(), 1U);
  EXPECT_EQ(first.mMarkerOffsets[0], 5U) << "markers move with their code too";
}

std::unique_ptr<DebugSymbolEntry> Stored(const char* name, int32_t offset) {
  auto entry = std::make_unique<DebugSymbolEntry>();
  entry->mDisplayName = name;
  entry->mTypeName = "Int32";
  entry->mLinkName = name;
  entry->mLocationKind = kDebugObjectMember;
  entry->mLocationOffset = offset;
  entry->mStorageSize = 4;
  // mComputed is not set here, so this name has no meaning for the entry, and a copy leaves it
  // out.
  entry->mAccessorLinkName = "stray";
  return entry;
}

std::vector<std::string> Names(const DebugSymbolTable& table) {
  std::vector<std::string> names;
  names.reserve(table.Count());
  for (uint32_t index = 0; index < table.Count(); ++index) {
    names.emplace_back(table.Entry(index).mDisplayName.View());
  }
  return names;
}

TEST(DebugSymbolTableTest, InheritedEntriesComeFirstInReverse) {
  DebugSymbolTable parent("A");
  DebugSymbolTable child("B");
  for (const char* name : {"a", "b", "c"}) parent.AddEntry(Stored(name, 8));
  for (const char* name : {"x", "y"}) child.AddEntry(Stored(name, 20));
  // Entry 0 is now a copy of the parent's c, recognisable by offset 8 where the child's own
  // entries have 20.
  child.Inherit(&parent);
  EXPECT_EQ(Names(child), (std::vector<std::string>{"c", "b", "a", "x", "y"}));
  const DebugSymbolEntry& copy = child.Entry(0);
  EXPECT_EQ(copy.mLocationKind, kDebugObjectMember);
  EXPECT_EQ(copy.mLocationOffset, 8);
  EXPECT_EQ(copy.mStorageSize, 4);
  EXPECT_EQ(copy.mTypeName, KORVstring("Int32"));
  EXPECT_TRUE(copy.mAccessorLinkName.View().empty()) << "a stored entry has no accessor";
}

TEST(DebugSymbolTableTest, ACopiedComputedEntryKeepsItsAccessorAndNoLocation) {
  DebugSymbolEntry computed;
  computed.mComputed = true;
  computed.mAccessorLinkName = "C.P.Get";
  computed.mAccessorValue = 12;
  computed.mReference = true;
  computed.mLocationKind = kDebugObjectMember;
  // Copying a computed entry takes over the accessor and its value, but the reference flag and the
  // location fall back to their defaults.
  const DebugSymbolEntry copy(computed);
  EXPECT_TRUE(copy.mComputed);
  EXPECT_EQ(copy.mAccessorLinkName, KORVstring("C.P.Get"));
  EXPECT_EQ(copy.mAccessorValue, 12);
  EXPECT_FALSE(copy.mReference);
  EXPECT_EQ(copy.mLocationKind, kDebugGlobal);
}

TEST(DebugSymbolTableTest, RefusalsAreReported) {
  RecordingHandler failures;
  DebugSymbolTable table("T");
  table.Inherit(nullptr);
  // Once the internal map exists, adding an entry is reported, yet the entry is still stored.
  table.mInternalMapPtr = std::make_unique<DebugSymbolTable::InternalMap>();
  table.AddEntry(Stored("late", 0));
  EXPECT_EQ(failures.TakeConditions(), (std::vector<std::string>{"parent", "!mInternalMapPtr"}));
  EXPECT_EQ(Names(table), std::vector<std::string>{"late"});
}

}  // namespace
}  // namespace korvel
