#include "support/SmallBlocks.h"

#include <malloc.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace korvel {
namespace {

constexpr size_t kSizeClasses = kLibraryBlockClass;  // blocks of up to 256 bytes
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every block is the C library's, so that a use after free is caught.
constexpr size_t kKeptBytes = 0;
#else
constexpr size_t kKeptBytes = size_t{8} << 20;  // for each thread
#endif

struct FreeBlock {
  FreeBlock* mNext;
};

enum class CacheState : uint8_t { kUnused, kDrainedAtExit, kClosed };

// A thread's kept blocks. It has no destructor, so that it still answers while the thread's other
// thread-local and static objects are destroyed, some of which free records: the drain, which
// runs before them, gives its blocks back and closes it.
struct BlockCache {
  FreeBlock* mHeads[kSizeClasses];
  size_t mKept;
  CacheState mState;
};

constinit thread_local BlockCache tCache{};

struct CacheDrain {
  ~CacheDrain() {
    tCache.mState = CacheState::kClosed;
    for (FreeBlock*& head : tCache.mHeads) {
      while (head) std::free(std::exchange(head, head->mNext));
    }
    tCache.mKept = 0;
  }
};

void* Take(size_t sizeClass) {
  FreeBlock* block = tCache.mHeads[sizeClass];
  if (!block) return nullptr;
  tCache.mHeads[sizeClass] = block->mNext;
  tCache.mKept -= BlockSize(sizeClass);
  return block;
}

inline bool Keep(void* memory, size_t sizeClass);

// The first block that a thread keeps arranges for the drain; a closed cache keeps none.
[[gnu::noinline]] bool KeepFirst(void* memory, size_t sizeClass) {
  if (tCache.mState == CacheState::kClosed) return false;
  static thread_local CacheDrain drain;
  (void)drain;
  tCache.mState = CacheState::kDrainedAtExit;
  return Keep(memory, sizeClass);
}

// In line in its callers: freeing a block is most of what they do.
[[gnu::always_inline]] inline bool Keep(void* memory, size_t sizeClass) {
  if (tCache.mState != CacheState::kDrainedAtExit) return KeepFirst(memory, sizeClass);
  if (tCache.mKept + BlockSize(sizeClass) > kKeptBytes) return false;
  auto* block = static_cast<FreeBlock*>(memory);
  block->mNext = tCache.mHeads[sizeClass];
  tCache.mHeads[sizeClass] = block;
  tCache.mKept += BlockSize(sizeClass);
  return true;
}

// Zeroing at a size known when compiling takes a few stores; at a size known only when running, it
// takes a string instruction whose start-up costs more than the whole of a small block.
template <size_t... kClasses>
constexpr auto ZeroBlockTable(std::index_sequence<kClasses...>) {
  return std::array<void (*)(void*), sizeof...(kClasses)>{
      [](void* block) { std::memset(block, 0, BlockSize(kClasses)); }...};
}
constexpr auto kZeroBlock = ZeroBlockTable(std::make_index_sequence<kSizeClasses>());

}  // namespace

void* AllocateSmallBlock(size_t size, uint32_t* blockClass) {
  *blockClass = BlockClassOf(size);
  if (*blockClass == kSizeClasses) return std::malloc(size);
  if (void* kept = Take(*blockClass)) return kept;
  return std::malloc(BlockSize(*blockClass));
}

void* AllocateZeroedSmallBlock(size_t size, uint32_t* blockClass) {
  *blockClass = BlockClassOf(size);
  return AllocateZeroedBlock(*blockClass, size);
}

void* AllocateZeroedBlock(uint32_t blockClass, size_t size) {
  if (blockClass >= kSizeClasses) return std::calloc(1, size);
  if (void* kept = Take(blockClass)) {
    kZeroBlock[blockClass](kept);
    return kept;
  }
  return std::calloc(1, BlockSize(blockClass));
}

void FreeSmallBlock(void* memory, uint32_t blockClass) {
  if (!memory) return;
  if (blockClass >= kSizeClasses || !Keep(memory, blockClass)) std::free(memory);
}

size_t LibraryBlockRoom(void* memory) { return malloc_usable_size(memory); }

// Memory that is the C library's alone grows in place where the library can manage it.
void* ResizeSmallBlock(void* memory, uint32_t* blockClass, size_t kept, size_t size) {
  if (*blockClass >= kSizeClasses && BlockClassOf(size) == kSizeClasses) {
    return std::realloc(memory, size);
  }
  uint32_t resizedClass = 0;
  void* resized = AllocateSmallBlock(size, &resizedClass);
  if (!resized) return nullptr;
  std::memcpy(resized, memory, kept);
  FreeSmallBlock(memory, *blockClass);
  *blockClass = resizedClass;
  return resized;
}

}  // namespace korvel
