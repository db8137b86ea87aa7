// The machine and operating system that code is compiled for, and the layout of the run-time
// records on it, which generated code must agree on with the host.
#pragma once

#include <cstdint>

#include "abi/RuntimeLayout.h"

namespace korvel {

enum MachineType : int32_t {
  kPowerPC = 0,
  kI386 = 1,
  kX86_64 = 2,
  kARM = 3,
};

// What a layout question answers when the target cannot say.
inline constexpr int32_t INVALID_OFFSET = static_cast<int32_t>(0xDEADBEEF);
inline constexpr int32_t INVALID_SIZE = 0;

class BuildTarget {
 public:
  // An invalid target, which answers as an IA-32 one after reporting its use.
  BuildTarget() = default;
  // A combination that the operating system does not allow is reported, and kept as given.
  BuildTarget(MachineType machine, int32_t operatingSystem);

  MachineType Arch() const { return mMachine; }
  int32_t OperatingSystem() const { return mOperatingSystem; }
  bool IsValid() const { return !mInvalid; }

  bool Is64Bit() const;
  int32_t PointerSize() const { return Is64Bit() ? 8 : 4; }
  bool IsBigEndian() const;
  bool NeedsSpecialStructureHandling() const;

  int32_t RuntimeStructureOffset(LayoutField field) const;
  int32_t RuntimeStructureSize(LayoutRecord record) const;

  bool operator==(const BuildTarget&) const = default;

 private:
  MachineType mMachine = kI386;
  int32_t mOperatingSystem = 0;
  bool mInvalid = true;
};

// The machine this process runs on, with operating system 2.
BuildTarget HostBuildTarget();

}  // namespace korvel
