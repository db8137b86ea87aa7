// The Boolean constants by which source tests the target it is compiled for, in conditional
// compilation and in ordinary expressions. They form a unit that every other unit sees.
#pragma once

#include <memory>

#include "text/KORVstring.h"

namespace korvel {

class BuildTarget;
class MemberSymbol;
class UnitSymbol;

// What the caller says of the target; all false until set.
struct TargetFlags {
#define TARGET_FLAG(name) bool name = false;
#include "compiler/core/symbols/TargetFlags.def"
};

// A unit with an empty name holding one public Boolean constant per flag, in the order above, then
// Target32Bit and Target64Bit by the target's width.
std::unique_ptr<UnitSymbol> CreateTargetConstants(const TargetFlags& flags,
                                                  const BuildTarget& target);

// Adds a public Boolean constant to the container, which must be given.
void AddBooleanConstant(MemberSymbol* container, const KORVstring& name, bool value);

}  // namespace korvel
