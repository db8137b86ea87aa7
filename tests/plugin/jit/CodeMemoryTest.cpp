// The memory of an object of translated code: its sections lie together in the block reserved for
// it, a section never leaves its part, and finalizing gives each part its protection.
#include "plugin/jit/CodeMemory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

constexpr uintptr_t kPage = 4096;

uintptr_t Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The permissions of the mapping that holds the address, such as "r-xp".
std::string Permissions(const void* address) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    uintptr_t start = 0;
    uintptr_t end = 0;
    char dash;
    std::string permissions;
    fields >> std::hex >> start >> dash >> end >> permissions;
    if (start <= Address(address) and Address(address) < end) return permissions;
  }
  return "";
}

void Reserve(CodeMemory& memory, uintptr_t code, uintptr_t readOnly, uintptr_t readWrite) {
  memory.reserveAllocationSpace(code, llvm::Align(16), readOnly, llvm::Align(16), readWrite,
                                llvm::Align(16));
}

TEST(CodeMemoryTest, PlacesTheSectionsOfEachObjectTogether) {
  CodeMemory memory(nullptr, nullptr);
  Reserve(memory, 3 * kPage, 100, 2 * kPage + 1);
  uint8_t* const code[] = {memory.allocateCodeSection(kPage, 16, 1, ".text"),
                           memory.allocateCodeSection(2 * kPage, 16, 2, ".text.cold")};
  uint8_t* readOnly = memory.allocateDataSection(100, 8, 3, ".rodata", true);
  uint8_t* const readWrite[] = {memory.allocateDataSection(1, 1, 4, ".data", false),
                                memory.allocateDataSection(2 * kPage, 16, 5, ".bss", false)};
  const uint8_t* sections[] = {code[0], code[1], readOnly, readWrite[0], readWrite[1]};
  for (const uint8_t* section : sections) ASSERT_NE(section, nullptr);
  EXPECT_EQ(Address(code[0]) % kPage, 0U);
  EXPECT_EQ(code[1], code[0] + kPage);
  EXPECT_EQ(readOnly, code[0] + 3 * kPage);
  EXPECT_EQ(readWrite[0], code[0] + 4 * kPage);
  EXPECT_EQ(readWrite[1], readWrite[0] + 16);

  // The next object has a block of its own; the sections of the first stay where they are.
  Reserve(memory, kPage, 0, kPage);
  uint8_t* next = memory.allocateDataSection(kPage, 16, 6, ".data", false);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next < code[0] or next >= code[0] + 7 * kPage);
}

TEST(CodeMemoryTest, HoldsTheOffsetTableOfCallsOutOfTheObject) {
  // The code's stubs for names outside the object reach them through an offset table that the
  // reserved sizes do not count.
  constexpr uintptr_t kStubs = 1000;
  CodeMemory memory(nullptr, nullptr);
  Reserve(memory, 6 * kStubs, 0, 0);
  EXPECT_NE(memory.allocateCodeSection(6 * kStubs, 16, 1, ".text"), nullptr);
  EXPECT_NE(memory.allocateDataSection(8 * kStubs, 8, 2, ".got", false), nullptr);
}

TEST(CodeMemoryTest, RefusesASectionBeyondItsPart) {
  RecordingHandler failures;
  CodeMemory memory(nullptr, nullptr);
  EXPECT_EQ(memory.allocateCodeSection(16, 16, 1, ".text"), nullptr);
  Reserve(memory, kPage, kPage, kPage);
  ASSERT_NE(memory.allocateCodeSection(kPage - 16, 16, 1, ".text"), nullptr);
  EXPECT_EQ(memory.allocateCodeSection(17, 16, 2, ".text.cold"), nullptr);
  EXPECT_EQ(memory.allocateDataSection(kPage + 1, 1, 3, ".rodata", true), nullptr);
  EXPECT_NE(memory.allocateDataSection(kPage, 1, 4, ".data", false), nullptr);
  EXPECT_EQ(failures.calls.size(), 3U);
}

TEST(CodeMemoryTest, FinalizingMakesCodeRunnableAndReadOnlyDataReadOnly) {
  CodeMemory memory(nullptr, nullptr);
  Reserve(memory, 16, 16, 16);
  uint8_t* code = memory.allocateCodeSection(16, 16, 1, ".text");
  uint8_t* readOnly = memory.allocateDataSection(16, 16, 2, ".rodata", true);
  uint8_t* readWrite = memory.allocateDataSection(16, 16, 3, ".data", false);
  ASSERT_TRUE(code and readOnly and readWrite);
  const uint8_t returns42[] = {0xB8, 42, 0, 0, 0, 0xC3};  // mov eax, 42; ret
  memcpy(code, returns42, sizeof returns42);

  std::string error;
  ASSERT_FALSE(memory.finalizeMemory(&error)) << error;
  EXPECT_EQ(Permissions(code), "r-xp");
  EXPECT_EQ(Permissions(readOnly), "r--p");
  EXPECT_EQ(Permissions(readWrite), "rw-p");
  EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 42);
}

}  // namespace
}  // namespace korvel
