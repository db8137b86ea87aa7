/*
 * Supplies two things to machine-code generation: the fixed list of built-in class names, built
 * once and shared by every caller, and new code buffers stamped with the byte order and unit name
 * of their storage.
 */
#include "compiler/backends/CodeStorage.h"

#include <memory>

#include "compiler/core/symbols/KnownNames.h"

namespace korvel {

const std::array<KORVstring, 30>& BuiltInClassNames() {
  // Filled on the first call and kept for the life of the program, so the returned reference stays
  // valid. The 19 known names and the 11 literals below add up to exactly 30; a name added without
  // raising the array size would be written past its end.
  static const std::array<KORVstring, 30> names = [] {
    std::array<KORVstring, 30> list;
    constexpr KnownName kKnown[] = {KnownName::VariantInt32,     KnownName::VariantUInt32,
                                    KnownName::VariantInt64,     KnownName::VariantUInt64,
                                    KnownName::VariantString,    KnownName::VariantSingle,
                                    KnownName::VariantDouble,    KnownName::VariantBoolean,
                                    KnownName::VariantColor,     KnownName::VariantCurrency,
                                    KnownName::VariantStructure, KnownName::VariantPtr,
                                    KnownName::VariantCString,   KnownName::VariantWString,
                                    KnownName::VariantPString,   KnownName::VariantCFStringRef,
                                    KnownName::VariantOSType,    KnownName::VariantWindowPtr,
                                    KnownName::WeakRef};
    size_t index = 0;
    for (KnownName name : kKnown) list[index++] = WellKnownName(name);
    for (const char* name :
         {"MessageDialog", "ActionButton", "AlternateActionButton", "CancelButton",
          "NilObjectException", "OutOfBoundsException", "StackOverflowException",
          "IllegalCastException", "UnsupportedFormatException", "TypeMismatchException",
          "FunctionNotFoundException"}) {
      list[index++] = KORVstring(name);
    }
    return list;
  }();
  return names;
}

// The unit name is copied now, so mUnitName must be set before the first buffer is requested.
SmartRef<RelocatableCodeBuffer> MachineCodeStorage::AddCodeBuffer() const {
  auto buffer = std::make_unique<RelocatableCodeBuffer>(Target().IsBigEndian());
  buffer->mLineIndex.mUnitName = mUnitName;
  return SmartRef(std::move(buffer));
}

}  // namespace korvel
