// The memory of translated code. Code reaches its object's own data by 32-bit displacements, so
// each object's code, read-only data and read-write data are carved from one mapping, reserved for
// the whole object before the linker places any of its sections. The object's exception frames go
// to the host, which registers them with the process's unwinder, and leave it again before the
// memory is freed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <llvm/ExecutionEngine/RTDyldMemoryManager.h>
#include <llvm/Support/Memory.h>

namespace korvel {

class CodeMemory final : public llvm::RTDyldMemoryManager {
 public:
  using FrameHandler = void (*)(const void* frames);

  // Either handler may be null, and then no frames are registered.
  CodeMemory(FrameHandler registerFrames, FrameHandler deregisterFrames);
  ~CodeMemory() override;

  bool needsToReserveAllocationSpace() override { return true; }
  // Maps a block of the three parts for the object that is loaded next; its sections come from
  // that block alone.
  void reserveAllocationSpace(uintptr_t codeSize, llvm::Align codeAlign, uintptr_t readOnlySize,
                              llvm::Align readOnlyAlign, uintptr_t readWriteSize,
                              llvm::Align readWriteAlign) override;
  // Null, after an internal failure, for a section that does not fit in what was reserved.
  uint8_t* allocateCodeSection(uintptr_t size, unsigned alignment, unsigned section,
                               llvm::StringRef name) override;
  uint8_t* allocateDataSection(uintptr_t size, unsigned alignment, unsigned section,
                               llvm::StringRef name, bool readOnly) override;
  // Makes the code executable and the read-only data read-only; true, with the reason in the
  // error, when the protection cannot be changed.
  bool finalizeMemory(std::string* error) override;

  void registerEHFrames(uint8_t* frames, uint64_t, size_t) override;
  void deregisterEHFrames() override;

 private:
  enum Part { kCode, kReadOnly, kReadWrite, kPartCount };
  struct Area {
    uint8_t* begin = nullptr;
    uint8_t* next = nullptr;
    uint8_t* end = nullptr;
  };
  struct Reservation {
    llvm::sys::OwningMemoryBlock block;
    Area areas[kPartCount];
  };

  uint8_t* Allocate(Part part, uintptr_t size, unsigned alignment);

  FrameHandler mRegister;
  FrameHandler mDeregister;
  std::vector<const uint8_t*> mFrames;
  // The destructor takes the frames out of the host before these are unmapped.
  std::vector<Reservation> mReservations;
};

}  // namespace korvel
