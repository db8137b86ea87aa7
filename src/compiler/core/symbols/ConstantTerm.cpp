/*
 * Copies constant terms, makes them behind the ConstantTerm interface, and does the arithmetic for
 * enumeration members declared without a value. A linked term holds only its base and an
 * increment, so reading it yields the base's value with nothing added. The sum appears when
 * ApplyIncrement runs: it reads the value of the term it is given, adds the increment and stores
 * the result back there.
 */
#include "compiler/core/symbols/ConstantTerm.h"

#include <cmath>
#include <limits>

#include "support/Failure.h"

namespace korvel {

KORVstring LiteralConstantTerm::toString() const { return ConstantValue::ToString(mValue, mType); }

std::unique_ptr<ConstantTerm> LiteralConstantTerm::Clone() const {
  return std::make_unique<LiteralConstantTerm>(mValue, mType);
}

std::unique_ptr<ConstantTerm> NamedConstantTerm::Clone() const {
  return std::make_unique<NamedConstantTerm>(mName);
}

std::unique_ptr<ConstantTerm> RecursiveConstantTerm::Clone() const {
  return std::make_unique<RecursiveConstantTerm>(GetName());
}

std::unique_ptr<ConstantTerm> LinkedConstantTerm::Clone() const {
  // A value set through either copy shows in both, because it is stored in the base they share.
  return std::make_unique<LinkedConstantTerm>(mBase, mIncrement, mWide);
}

std::unique_ptr<ConstantTerm> MakeConstantValue(const ConstantValue& value,
                                                const IRDataType& type) {
  return std::make_unique<LiteralConstantTerm>(value, type);
}

std::unique_ptr<ConstantTerm> MakeConstantReference(const KORVstring& name, bool recursive) {
  if (recursive) return std::make_unique<RecursiveConstantTerm>(name);
  return std::make_unique<NamedConstantTerm>(name);
}

std::unique_ptr<ConstantTerm> MakeBoundConstant(std::unique_ptr<ConstantTerm> base,
                                                int32_t increment, bool wide) {
  return std::make_unique<LinkedConstantTerm>(std::shared_ptr<ConstantTerm>(std::move(base)),
                                              increment, wide);
}

int64_t IntegerValueOf(const ConstantValue& value) {
  const auto integral = [](double real) -> int64_t {
    // Converting a real outside the range of int64_t is undefined, so NaN and the limits are
    // handled first. 2^63 itself no longer fits, while -2^63 does, hence >= above and < below.
    if (std::isnan(real)) return 0;
    if (real >= 0x1p63) return std::numeric_limits<int64_t>::max();
    if (real < -0x1p63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(real);
  };
  switch (value.StoredKind()) {
    case ConstantValue::kStoredSInt32: return value.SInt32();
    case ConstantValue::kStoredSInt64: return value.SInt64();
    case ConstantValue::kStoredReal32: return integral(value.Real32());
    case ConstantValue::kStoredReal64: return integral(value.Real64());
    default: return 0;
  }
}

void ApplyIncrement(const LinkedConstantTerm& bound, ConstantTerm* on) {
  if (!KV_CHECK_AS(on, "onSymbol")) return;
  const int64_t value = IntegerValueOf(on->GetValue());
  if (bound.IsWide()) {
    // The sum is formed unsigned because signed overflow is undefined.
    on->SetValue(ConstantValue(static_cast<int64_t>(
        static_cast<uint64_t>(value) + static_cast<uint64_t>(int64_t{bound.GetIncrement()}))));
  } else {
    // The value is cut to its low 32 bits and added unsigned so that it wraps: 2147483647 plus 1
    // stores -2147483648.
    on->SetValue(ConstantValue(static_cast<int32_t>(static_cast<uint32_t>(value) +
                                                    static_cast<uint32_t>(bound.GetIncrement()))));
  }
}

}  // namespace korvel
