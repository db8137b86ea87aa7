// The memory of the small records that scripts make and drop by the million: objects and strings.
// Most of their time would go to the C library's allocator, so each thread keeps the blocks of the
// small records it frees and gives them to the next records of their size. The blocks kept are
// bounded; what is beyond the bound goes back to the C library, and a thread's blocks go back when
// the thread ends. Every block is the C library's memory, and may be freed on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

// The class of the blocks that serve a size, a number below 256. The one for sizes beyond the
// small ones, kLibraryBlockClass, stands for memory that is the C library's alone.
inline constexpr uint32_t kLibraryBlockClass = 16;
inline constexpr size_t kBlockGranule = 16;
// The bytes of a block of one of the small classes.
constexpr size_t BlockSize(size_t sizeClass) { return (sizeClass + 1) * kBlockGranule; }
// In line, as its callers ask it at every append to a text.
inline uint32_t BlockClassOf(size_t size) {
  const size_t granules = (size + kBlockGranule - 1) / kBlockGranule;
  return static_cast<uint32_t>(granules == 0 || granules > kLibraryBlockClass ? kLibraryBlockClass
                                                                              : granules - 1);
}

// Memory for the size, or null when there is none; its class goes with it to FreeSmallBlock. The
// zeroed form clears all of it, the other none of it.
void* AllocateSmallBlock(size_t size, uint32_t* blockClass);
void* AllocateZeroedSmallBlock(size_t size, uint32_t* blockClass);
// For records of one size, such as the objects of a class, whose block class is found once.
void* AllocateZeroedBlock(uint32_t blockClass, size_t size);
void FreeSmallBlock(void* memory, uint32_t blockClass);

// The bytes that a block of the C library's alone can hold.
size_t LibraryBlockRoom(void* memory);
// The bytes that a block of the class can hold: at least the size it was had for.
inline size_t SmallBlockRoom(void* memory, uint32_t blockClass) {
  return blockClass >= kLibraryBlockClass ? LibraryBlockRoom(memory) : BlockSize(blockClass);
}
// Memory for the size that holds the block's first kept bytes, in place of the block, which it
// frees; the block's class becomes the new memory's. Null, the block untouched, when there is none.
void* ResizeSmallBlock(void* memory, uint32_t* blockClass, size_t kept, size_t size);

}  // namespace korvel
