#include "compiler/backends/CodeStorage.h"

#include <memory>

namespace korvel {

SmartRef<RelocatableCodeBuffer> MachineCodeStorage::AddCodeBuffer() const {
  auto buffer = std::make_unique<RelocatableCodeBuffer>(Target().IsBigEndian());
  buffer->mLineIndex.mUnitName = mUnitName;
  return SmartRef(std::move(buffer));
}

}  // namespace korvel
