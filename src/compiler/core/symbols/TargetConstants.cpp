/*
 * Turns each target flag, and the target's width, into a named Boolean constant in one new unit,
 * which passes to the caller. The flag fields and their constants expand from the same list, so an
 * entry added there yields both.
 */
#include "compiler/core/symbols/TargetConstants.h"

#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/types/BuildTarget.h"
#include "support/Failure.h"

namespace korvel {

void AddBooleanConstant(MemberSymbol* dest, const KORVstring& name, bool value) {
  KV_ASSERT(dest);
  auto constant = std::make_unique<ConstantSymbol>(name);
  // A Boolean is stored as a 32-bit 1 or 0, the form ConstantValue::ToString reads.
  constant->SetValue(MakeConstantValue(ConstantValue(int32_t{value}), IRDataType(kBooleanType)));
  dest->AddConstant(std::move(constant));
}

std::unique_ptr<UnitSymbol> CreateTargetConstants(const TargetFlags& flags,
                                                  const BuildTarget& target) {
  auto unit = std::make_unique<UnitSymbol>(KORVstring());
#define TARGET_FLAG(name) AddBooleanConstant(unit.get(), #name, flags.name);
#include "compiler/core/symbols/TargetFlags.def"
  AddBooleanConstant(unit.get(), "Target32Bit", !target.Is64Bit());
  AddBooleanConstant(unit.get(), "Target64Bit", target.Is64Bit());
  return unit;
}

}  // namespace korvel
