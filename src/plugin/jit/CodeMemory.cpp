#include "plugin/jit/CodeMemory.h"

#include <algorithm>

#include <llvm/Support/Process.h>

#include "support/Failure.h"

namespace korvel {

CodeMemory::CodeMemory(FrameHandler registerFrames, FrameHandler deregisterFrames)
    : mRegister(registerFrames), mDeregister(deregisterFrames) {}

CodeMemory::~CodeMemory() { deregisterEHFrames(); }

void CodeMemory::reserveAllocationSpace(uintptr_t codeSize, llvm::Align codeAlign,
                                        uintptr_t readOnlySize, llvm::Align readOnlyAlign,
                                        uintptr_t readWriteSize, llvm::Align readWriteAlign) {
  // Each part starts on a page of its own, so that its protection leaves its neighbours alone. The
  // sizes allow for every section at the part's alignment from an aligned start; a page-aligned
  // start needs room to reach a larger alignment.
  const llvm::Align page(llvm::sys::Process::getPageSizeEstimate());
  // The linker leaves out of its sizes the offset table's entries for the calls of names outside
  // the object: each has a stub in the code, and an entry in the read-write data.
  constexpr uintptr_t kStubSize = 6;
  constexpr uintptr_t kEntrySize = 8;
  readWriteSize += codeSize / kStubSize * kEntrySize;
  const auto partSize = [&](uintptr_t size, llvm::Align align) {
    return llvm::alignTo(size + (align > page ? align.value() - page.value() : 0), page);
  };
  const uint64_t sizes[kPartCount] = {partSize(codeSize, codeAlign),
                                      partSize(readOnlySize, readOnlyAlign),
                                      partSize(readWriteSize, readWriteAlign)};
  std::error_code error;
  llvm::sys::MemoryBlock block = llvm::sys::Memory::allocateMappedMemory(
      sizes[kCode] + sizes[kReadOnly] + sizes[kReadWrite], nullptr,
      llvm::sys::Memory::MF_READ | llvm::sys::Memory::MF_WRITE, error);
  Reservation& reservation = mReservations.emplace_back();
  if (!KV_CHECK(!error, "The memory of translated code cannot be mapped")) return;
  reservation.block = llvm::sys::OwningMemoryBlock(block);
  auto* start = static_cast<uint8_t*>(block.base());
  for (int part = 0; part < kPartCount; ++part) {
    reservation.areas[part] = {start, start, start + sizes[part]};
    start += sizes[part];
  }
}

uint8_t* CodeMemory::Allocate(Part part, uintptr_t size, unsigned alignment) {
  if (!KV_CHECK(!mReservations.empty(), "A section comes before its object's reservation")) {
    return nullptr;
  }
  Area& area = mReservations.back().areas[part];
  const uintptr_t start = llvm::alignAddr(area.next, llvm::Align(std::max(alignment, 1U)));
  const auto end = reinterpret_cast<uintptr_t>(area.end);
  if (!KV_CHECK(area.begin and start <= end and size <= end - start,
                "A section does not fit in its object's reservation")) {
    return nullptr;
  }
  area.next = reinterpret_cast<uint8_t*>(start + size);
  return reinterpret_cast<uint8_t*>(start);
}

uint8_t* CodeMemory::allocateCodeSection(uintptr_t size, unsigned alignment, unsigned,
                                         llvm::StringRef) {
  return Allocate(kCode, size, alignment);
}

uint8_t* CodeMemory::allocateDataSection(uintptr_t size, unsigned alignment, unsigned,
                                         llvm::StringRef, bool readOnly) {
  return Allocate(readOnly ? kReadOnly : kReadWrite, size, alignment);
}

bool CodeMemory::finalizeMemory(std::string* error) {
  const auto protect = [&](const Area& area, unsigned flags) {
    if (area.begin == area.end) return true;
    const std::error_code failure = llvm::sys::Memory::protectMappedMemory(
        llvm::sys::MemoryBlock(area.begin, area.end - area.begin), flags);
    if (failure and error) *error = failure.message();
    return !failure;
  };
  // True, as the linker expects, when an area could not be protected; the rest stay as they are.
  return std::ranges::any_of(mReservations, [&](const Reservation& reservation) {
    const Area& code = reservation.areas[kCode];
    llvm::sys::Memory::InvalidateInstructionCache(code.begin, code.end - code.begin);
    return !protect(code, llvm::sys::Memory::MF_READ | llvm::sys::Memory::MF_EXEC) or
           !protect(reservation.areas[kReadOnly], llvm::sys::Memory::MF_READ);
  });
}

void CodeMemory::registerEHFrames(uint8_t* frames, uint64_t, size_t) {
  if (!mRegister) return;
  mRegister(frames);
  mFrames.push_back(frames);
}

void CodeMemory::deregisterEHFrames() {
  for (const uint8_t* frames : mFrames) {
    if (mDeregister) mDeregister(frames);
  }
  mFrames.clear();
}

}  // namespace korvel
