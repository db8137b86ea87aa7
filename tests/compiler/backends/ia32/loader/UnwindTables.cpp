#include "tests/compiler/backends/ia32/loader/UnwindTables.h"

#include <cstring>

#include "compiler/backends/ia32/CGIA32.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The unwinder's numbers of the IA-32 registers are those of the encoding; the return address is
// number 8.
constexpr uint8_t kReturnAddress = 8;
constexpr uint8_t kDefCfa = 0x0C;
constexpr uint8_t kOffset = 0x80;  // plus the register; the factored offset follows
constexpr int32_t kDataAlignment = -4;

// A landing block: the marker, 16 bits of flags, the 16-bit displacement from EBP of the variable
// that receives the exception, then the instruction where its handler starts.
constexpr uint32_t kFlagsAt = 4;
constexpr uint32_t kDisplacementAt = 6;
constexpr uint32_t kHandlerAt = 8;

// The C++ runtime's record in front of every exception that it throws, as the C++ ABI lays it out.
struct CxaException {
  void* exceptionType;  // of a dependent exception: the primary exception's object
  void (*exceptionDestructor)(void*);
  void (*unexpectedHandler)();
  void (*terminateHandler)();
  CxaException* nextException;
  int handlerCount;
  int handlerSwitchValue;
  const char* actionRecord;
  const char* languageSpecificData;
  void* catchTemp;
  void* adjustedPtr;
  _Unwind_Exception unwindHeader;
};

// What a catch of every type would catch: the thrown object, as the C++ personality would have
// recorded it for the runtime's begin-catch.
void RecordCaughtObject(_Unwind_Exception* exception, bool dependent) {
  CxaException* header = reinterpret_cast<CxaException*>(exception + 1) - 1;
  header->adjustedPtr = dependent ? header->exceptionType : static_cast<void*>(exception + 1);
}

template <typename T>
T Read(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
  const size_t at = bytes.size();
  bytes.resize(at + 4);
  std::memcpy(bytes.data() + at, &value, 4);
}

void PutUleb(std::vector<uint8_t>& bytes, uint32_t value) {
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    bytes.push_back(byte);
  } while (value);
}

// Pads a record with DW_CFA_nop to a multiple of 4 bytes and fills in its length.
void CloseRecord(std::vector<uint8_t>& bytes, size_t start) {
  while ((bytes.size() - start) % 4 != 0) bytes.push_back(0);
  const uint32_t length = uint32_t(bytes.size() - start - 4);
  std::memcpy(bytes.data() + start, &length, 4);
}

}  // namespace

const uint8_t* FindLandingBlock(const FunctionHandlers& handlers, uint32_t offset) {
  int32_t depth = 0;
  int32_t level = 0;
  for (uint32_t marker : handlers.mMarkers) {
    if (marker < offset) continue;
    switch (Read<uint32_t>(handlers.mCode + marker)) {
      case kBeginTryMarker: ++depth; break;
      case kEndTryMarker: level = std::min(level, --depth); break;
      case kLandingMarker:
        if (depth == level) return handlers.mCode + marker;
        break;
      default: KV_CHECK(0, "a marker offset holds a marker"); return nullptr;
    }
  }
  return nullptr;
}

UnwindTables::UnwindTables() {
  // The common part: augmentation "zPLR" with a personality, a pointer to the function's
  // handlers, and absolute addresses; at a function's entry the frame is the return address alone.
  Put32(mBytes, 0);
  Put32(mBytes, 0);
  mBytes.push_back(1);
  for (char c : {'z', 'P', 'L', 'R', '\0'}) mBytes.push_back(uint8_t(c));
  PutUleb(mBytes, 1);
  mBytes.push_back(uint8_t(kDataAlignment & 0x7F));
  mBytes.push_back(kReturnAddress);
  PutUleb(mBytes, 1 + 4 + 1 + 1);
  mBytes.push_back(0);
  Put32(mBytes, uint32_t(reinterpret_cast<uintptr_t>(&MachineCodePersonality)));
  mBytes.push_back(0);
  mBytes.push_back(0);
  for (uint8_t byte :
       {kDefCfa, uint8_t(kESP), uint8_t(4), uint8_t(kOffset | kReturnAddress), uint8_t(1)}) {
    mBytes.push_back(byte);
  }
  CloseRecord(mBytes, 0);
}

void UnwindTables::AddFunction(const uint8_t* code, uint32_t length,
                               const FunctionHandlers* handlers,
                               const std::vector<SavedRegister>& saved) {
  const size_t start = mBytes.size();
  Put32(mBytes, 0);
  Put32(mBytes, uint32_t(mBytes.size()));  // back to the common part at 0
  Put32(mBytes, uint32_t(reinterpret_cast<uintptr_t>(code)));
  Put32(mBytes, length);
  PutUleb(mBytes, 4);
  Put32(mBytes, uint32_t(reinterpret_cast<uintptr_t>(handlers)));
  // Calls happen only once the frame is built: the frame is EBP + 8, the caller's EBP below the
  // return address, the saved registers below the locals.
  for (uint8_t byte : {kDefCfa, uint8_t(kEBP), uint8_t(8), uint8_t(kOffset | kEBP), uint8_t(2)}) {
    mBytes.push_back(byte);
  }
  for (const SavedRegister& reg : saved) {
    mBytes.push_back(uint8_t(kOffset | reg.mRegister));
    PutUleb(mBytes, uint32_t((8 + reg.mBelowFrame) / -kDataAlignment));
  }
  CloseRecord(mBytes, start);
}

const uint8_t* UnwindTables::Finish() {
  Put32(mBytes, 0);
  return mBytes.data();
}

_Unwind_Reason_Code MachineCodePersonality(int version, _Unwind_Action actions,
                                           _Unwind_Exception_Class exceptionClass,
                                           _Unwind_Exception* exception, _Unwind_Context* context) {
  // "GNUCC++" and a last byte of 0 for an exception, or 1 for a dependent one.
  constexpr _Unwind_Exception_Class kCppClass = 0x474E5543432B2B00;
  if (version != 1 || (actions & _UA_FORCE_UNWIND)) return _URC_CONTINUE_UNWIND;
  if ((exceptionClass & ~_Unwind_Exception_Class{0xFF}) != kCppClass) {
    if (actions & _UA_SEARCH_PHASE) {
      ReportFailure(__FILE__, __LINE__, "false",
                    "An exception of another language reached a script", __func__);
    }
    return _URC_CONTINUE_UNWIND;
  }
  const auto* handlers =
      static_cast<const FunctionHandlers*>(_Unwind_GetLanguageSpecificData(context));
  if (!handlers) return _URC_CONTINUE_UNWIND;
  const uint32_t offset = uint32_t(_Unwind_GetIP(context) - _Unwind_GetRegionStart(context));
  const uint8_t* landing = FindLandingBlock(*handlers, offset);
  if (!landing) return _URC_CONTINUE_UNWIND;
  if (actions & _UA_SEARCH_PHASE) return _URC_HANDLER_FOUND;
  if (!(actions & _UA_HANDLER_FRAME)) return _URC_CONTINUE_UNWIND;

  // The exception is taken here, in the handler's frame, so that the handler's code receives a
  // reference of its own and the unwinder's record is gone when the handler runs.
  RecordCaughtObject(exception, (exceptionClass & 0xFF) == 1);
  const HostObject caught = handlers->mTake ? handlers->mTake(exception) : nullptr;
  const uint16_t flags = Read<uint16_t>(landing + kFlagsAt);
  const int16_t displacement = Read<int16_t>(landing + kDisplacementAt);
  if (flags & kLandingInEAX) {
    _Unwind_SetGR(context, __builtin_eh_return_data_regno(0), uintptr_t(caught));
  } else if (displacement != 0) {
    const uintptr_t frame = _Unwind_GetGR(context, kEBP);
    std::memcpy(reinterpret_cast<void*>(frame + displacement), &caught, sizeof caught);
  } else if (caught && handlers->mRelease) {
    handlers->mRelease(caught);  // nothing receives it
  }
  _Unwind_SetIP(context, uintptr_t(landing + kHandlerAt));
  return _URC_INSTALL_CONTEXT;
}

}  // namespace korvel
