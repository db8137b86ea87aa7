/*
 * Checks how a code buffer grows, stores numbers in its byte order, truncates and joins, by
 * comparing its capacity and bytes with worked-out values. The last test takes two relocatable
 * buffers from a storage, because joining those must also shift the offsets of their imports.
 */
#include "compiler/backends/CodeBuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "compiler/backends/CodeStorage.h"

namespace korvel {
namespace {

std::vector<uint8_t> Bytes(const CodeBuffer& buffer) {
  return {buffer.Data(), buffer.Data() + buffer.Length()};
}

TEST(CodeBufferTest, GrowsByWhatIsAskedFirstThenByADoublingStep) {
  CodeBuffer buffer(false);
  // The first append gets just its 4 bytes. The second needs 8 and adds a step of 16, giving 20,
  // which lasts through the fifth. The sixth needs 24 and adds the doubled step: 20 + 32 = 52.
  const uint32_t capacities[] = {4, 20, 20, 20, 20, 52};
  for (uint32_t capacity : capacities) {
    buffer.Append32(0x01020304);
    EXPECT_EQ(buffer.Capacity(), capacity);
  }
  EXPECT_EQ(buffer.Length(), 24U);
}

TEST(CodeBufferTest, StoresInItsByteOrderAndOnlyWithinTheCapacity) {
  for (bool bigEndian : {false, true}) {
    CodeBuffer buffer(bigEndian);
    buffer.Reserve(8);
    buffer.Append(std::vector<uint8_t>(8, 0).data(), 8);
    buffer.Set32(0, 0x11223344);
    buffer.Set16(4, 0x5566);
    buffer.Set16(7, 0x7788);  // One byte short of room: dropped.
    // Would fill bytes 5 to 8, one past the room, so none of it is stored and byte 5 keeps its
    // value.
    buffer.Set32(5, 0x99AABBCC);
    buffer.Set8(8, 0xFF);
    const std::vector<uint8_t> expected =
        bigEndian ? std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0}
                  : std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0, 0};
    EXPECT_EQ(Bytes(buffer), expected) << "big-endian " << bigEndian;
  }
}

TEST(CodeBufferTest, ResizingBelowTheLengthTruncates) {
  CodeBuffer buffer(false);
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  buffer.Append(bytes, 6);
  buffer.resize(3);
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{1, 2, 3}));
  // The step restarts at 16.
  buffer.Append8(9);
  // 19 is the 3 bytes kept plus 16, so resize cut the capacity as well; with room for 6 left, this
  // append would not have grown the buffer.
  EXPECT_EQ(buffer.Capacity(), 19U);
}

TEST(CodeBufferTest, AppendsItsOwnBytesAndNothingForAnEmptyBuffer) {
  CodeBuffer buffer(false);
  const uint8_t bytes[] = {7, 8, 9};
  buffer.Append(bytes, 3);
  // The source lies in the buffer's own storage, which has to grow from 3 bytes here, so the old
  // bytes must stay readable until they are copied.
  buffer.Append(buffer.Data(), buffer.Length());
  buffer.Append(CodeBuffer(true));
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{7, 8, 9, 7, 8, 9}));
}

TEST(CodeBufferTest, JoiningFunctionsMovesTheImportsOfTheSecond) {
  MachineCodeStorage storage(BuildTarget(kI386, 0));
  SmartRef<RelocatableCodeBuffer> first = storage.AddCodeBuffer();
  SmartRef<RelocatableCodeBuffer> second = storage.AddCodeBuffer();
  first->Append(std::vector<uint8_t>(100, 0x90).data(), 100);
  second->Append(std::vector<uint8_t>(12, 0xCC).data(), 12);
  second->mImports.push_back({1, KORVstring("RuntimeInit"), {}, 2});
  second->mImports.push_back({1, KORVstring("RuntimeExit"), {}, 9});

  first->Append(*second);

  EXPECT_EQ(first->Length(), 112U);
  ASSERT_EQ(first->mImports.size(), 2U);
  // The second buffer's code now starts at 100, so its import at 2 moves to 102 and the one at 9
  // to 109. The second buffer's own entries stay unchanged.
  EXPECT_EQ(first->mImports[0].mOffset, 102U);
  EXPECT_EQ(first->mImports[1].mOffset, 109U);
  EXPECT_EQ(second->mImports[0].mOffset, 2U);
}

}  // namespace
}  // namespace korvel
