#include "host/ObjectMemory.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace korvel {
namespace {

constexpr size_t kGranule = 16;
constexpr size_t kSizeClasses = 16;  // objects of up to 256 bytes
#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every object is the C library's, so that a use after free is caught.
constexpr size_t kKeptBytes = 0;
#else
constexpr size_t kKeptBytes = size_t{8} << 20;  // for each thread
#endif

struct FreeBlock {
  FreeBlock* mNext;
};

class BlockCache {
 public:
  BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache() {
    for (FreeBlock* head : mHeads) {
      while (head) std::free(std::exchange(head, head->mNext));
    }
  }

  void* Take(size_t sizeClass) {
    FreeBlock* block = mHeads[sizeClass];
    if (!block) return nullptr;
    mHeads[sizeClass] = block->mNext;
    mKept -= BlockSize(sizeClass);
    return block;
  }

  bool Keep(void* memory, size_t sizeClass) {
    if (mKept + BlockSize(sizeClass) > kKeptBytes) return false;
    auto* block = static_cast<FreeBlock*>(memory);
    block->mNext = mHeads[sizeClass];
    mHeads[sizeClass] = block;
    mKept += BlockSize(sizeClass);
    return true;
  }

  static constexpr size_t BlockSize(size_t sizeClass) { return (sizeClass + 1) * kGranule; }

 private:
  FreeBlock* mHeads[kSizeClasses] = {};
  size_t mKept = 0;
};

thread_local BlockCache tCache;

// Zeroing at a size known when compiling takes a few stores; at a size known only when running, it
// takes a string instruction whose start-up costs more than the whole of a small block.
template <size_t... kClasses>
constexpr auto ZeroBlockTable(std::index_sequence<kClasses...>) {
  return std::array<void (*)(void*), sizeof...(kClasses)>{
      [](void* block) { std::memset(block, 0, BlockCache::BlockSize(kClasses)); }...};
}
constexpr auto kZeroBlock = ZeroBlockTable(std::make_index_sequence<kSizeClasses>());

// The class of the blocks that serve the size, or kSizeClasses for a size that none serves.
size_t SizeClassOf(size_t size) {
  const size_t sizeClass = (size + kGranule - 1) / kGranule;
  return sizeClass == 0 || sizeClass > kSizeClasses ? kSizeClasses : sizeClass - 1;
}

}  // namespace

// A block's class is its size class, or kSizeClasses for memory that is the C library's alone.
void* AllocateObjectMemory(size_t size, uint32_t* blockClass) {
  const size_t sizeClass = SizeClassOf(size);
  *blockClass = static_cast<uint32_t>(sizeClass);
  if (sizeClass == kSizeClasses) return std::calloc(1, size);
  if (void* kept = tCache.Take(sizeClass)) {
    kZeroBlock[sizeClass](kept);
    return kept;
  }
  return std::calloc(1, BlockCache::BlockSize(sizeClass));
}

void FreeObjectMemory(void* memory, uint32_t blockClass) {
  if (!memory) return;
  if (blockClass >= kSizeClasses || !tCache.Keep(memory, blockClass)) std::free(memory);
}

}  // namespace korvel
