/*
 * Makes the operand of a routine number when it is first asked for, and the table of link names in
 * one go on the first call; both then last for the rest of the process.
 */
#include "compiler/core/tac/IntrinsicOperands.h"

#include <array>
#include <memory>

#include "support/Failure.h"

namespace korvel {

TacAddr* IntrinsicTacAddr(Intrinsic routine) {
  static std::array<std::unique_ptr<TacConstantAddr>, kQtyIntrinsics> operands;
  const auto number = static_cast<int32_t>(routine);
  if (!KV_CHECK(number >= 0 && number < kQtyIntrinsics,
                "intrinsicEnum >= 0 and intrinsicEnum < kQtyIntrinsics")) {
    return nullptr;
  }
  auto& operand = operands[number];
  if (!operand) operand = std::make_unique<TacConstantAddr>(number);
  return operand.get();
}

const SimpleVector<KORVstring>& IntrinsicNames() {
  static const SimpleVector<KORVstring> names = [] {
    SimpleVector<KORVstring> table(kQtyIntrinsics);
    // Starting at 1 leaves slot 0 as a default, empty string, and entry 0 of the source names is
    // not read.
    for (int32_t number = 1; number < kQtyIntrinsics; ++number) {
      table[number] = KORVstring(kIntrinsicLinkNames[number], kEncodingUTF8);
    }
    return table;
  }();
  return names;
}

}  // namespace korvel
