// The memory of objects. Scripts that build and drop many small objects spend most of their time
// in the C library's allocator, so each thread keeps the blocks of the small objects it frees and
// gives them to the next objects of their size. The blocks kept are bounded; what is beyond the
// bound goes back to the C library, and a thread's blocks go back when the thread ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

// Zeroed memory for an object of the size, or null when there is none. The block's class, a number
// below 256, goes with the memory to FreeObjectMemory.
void* AllocateObjectMemory(size_t size, uint32_t* blockClass);
void FreeObjectMemory(void* memory, uint32_t blockClass);

}  // namespace korvel
