// The compile options that shape IA-32 machine code, handed to the back end as they stand.
#pragma once

#include <cstdint>

namespace korvel {

// How the compile options shape the machine code.
struct MachineCodeOptions {
  uint8_t mStackAlignment = 0;            // bit 0: ESP is a multiple of 16 at every call
  uint8_t mUseSSE2FloatingPointMath = 0;  // bit 0: Single and Double in XMM registers, else x87
  uint8_t mStructReturnPopsPointer = 0;   // bit 0: RET 4 and the hidden pointer in EAX
  uint8_t mReserved = 0;
  uint32_t mStackProbeInterval = 0;  // bytes between probes of a large frame; 0 = none
};

static_assert(sizeof(MachineCodeOptions) == 8);

}  // namespace korvel
