// What lets the host's exceptions travel through loaded IA-32 code: a call-frame description of
// each function for the unwinder, and the personality that finds the function's landing block
// from its marker words. Every generated frame is an EBP chain (the caller's EBP at [EBP], the
// return address at [EBP + 4]) with the saved registers at fixed places below it, so one rule for
// the frame fits every call site.
#pragma once

#include <unwind.h>

#include <cstdint>
#include <vector>

#include "abi/PluginRecords.h"

namespace korvel {

// The exception that a landing block receives, with one reference for its code, taken from the
// unwinder's exception; null for an exception of another kind.
using TakeException = HostObject (*)(void* thrown);

// What the personality knows of one loaded function. It must stay where it is while the tables
// that point to it are registered.
struct FunctionHandlers {
  const uint8_t* mCode = nullptr;
  // The offsets of the function's marker words, in code order.
  std::vector<uint32_t> mMarkers;
  TakeException mTake = nullptr;
  void (*mRelease)(HostObject) = nullptr;
};

// The landing block that an exception raised by the call returning to offset reaches: the next
// landing block at the same depth of try regions, the regions that begin and end on the way
// included. Null when none does, and the exception leaves the function.
const uint8_t* FindLandingBlock(const FunctionHandlers& handlers, uint32_t offset);

// The call-frame section of the unwinder for a set of functions, ending in the zero word.
class UnwindTables {
 public:
  struct SavedRegister {
    int32_t mRegister;
    int32_t mBelowFrame;
  };

  UnwindTables();

  // The handlers must outlive the tables.
  void AddFunction(const uint8_t* code, uint32_t length, const FunctionHandlers* handlers,
                   const std::vector<SavedRegister>& saved);
  // Once every function is in.
  const uint8_t* Finish();

 private:
  std::vector<uint8_t> mBytes;
};

_Unwind_Reason_Code MachineCodePersonality(int version, _Unwind_Action actions,
                                           _Unwind_Exception_Class exceptionClass,
                                           _Unwind_Exception* exception, _Unwind_Context* context);

}  // namespace korvel
