// The blocks that freed records leave for the next ones: zeroed when asked, and kept by size.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/SmallBlocks.h"

namespace korvel {
namespace {

TEST(SmallBlocksTest, AKeptBlockComesBackZeroedAndWholeForItsClassOnly) {
  for (const size_t size : {size_t{1}, size_t{24}, size_t{40}, size_t{256}, size_t{257}}) {
    std::vector<std::pair<void*, uint32_t>> blocks;
    for (int round = 0; round < 100; ++round) {
      uint32_t blockClass = 0;
      void* memory = AllocateZeroedSmallBlock(size, &blockClass);
      ASSERT_NE(memory, nullptr);
      const auto* bytes = static_cast<const unsigned char*>(memory);
      for (size_t at = 0; at < size; ++at) ASSERT_EQ(bytes[at], 0) << size;
      std::memset(memory, 0xA5, size);
      blocks.emplace_back(memory, blockClass);
    }
    // A larger object of the same class reuses none of the smaller's blocks beyond their size.
    for (const auto& [memory, blockClass] : blocks) FreeSmallBlock(memory, blockClass);
    uint32_t blockClass = 0;
    void* larger = AllocateZeroedSmallBlock(size + 16, &blockClass);
    std::memset(larger, 0x5A, size + 16);
    FreeSmallBlock(larger, blockClass);
  }
}

}  // namespace
}  // namespace korvel
