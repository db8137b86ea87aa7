#include "compiler/backends/CodeStorage.h"

#include <memory>

namespace korvel {

SmartRef<RelocatableCodeBuffer> MachineCodeStorage::AddCodeBuffer() const {
  return SmartRef(std::make_unique<RelocatableCodeBuffer>(Target().IsBigEndian()));
}

}  // namespace korvel
