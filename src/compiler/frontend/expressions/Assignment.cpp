#include "compiler/frontend/expressions/Assignment.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Lifetimes.h"
#include "support/Failure.h"

namespace korvel {

void AssignToSymbol(TacAddr* target, SemBase* value, SemCode* code) {
  if (!KV_CHECK_AS(target, "lhs")) return;
  if (target->IsConstant()) {
    ErrorAtCurrentLine(ErrorCode::AssignToConstant);
    return;
  }
  if (!KV_CHECK_AS(value, "rhs") || !KV_CHECK(code)) return;
  const bool throughReference = target->GetType().GetMainType() == kReferenceType;
  const IRDataType type = throughReference ? target->GetType().AsElement() : target->GetType();
  SemBase* converted = CompileRefAs(value, type, code);
  TacAddr* newValue = converted->GetAddr();
  if (newValue == target) return;
  // The old value waits in a temporary of its own, which nothing else can see, until the new one
  // is in place; the swap then retains the new value before it releases the old. A temporary
  // that holds a reference of its own, such as a function's result, hands it to the target
  // instead, and is left null before the old value goes.
  const bool handed = type.RefCounted() and IsHeldTemporary(converted, code);
  TacAddr* oldValue = nullptr;
  if (type.RefCounted()) {
    oldValue = code->NewTemp(type, nullptr, false, false)->GetAddr();
    if (throughReference) {
      code->AddLine(TacOpcode::Peek, target, nilTacAddr, oldValue);
    } else {
      code->Store(target, oldValue);  // NOLINT(readability-suspicious-call-argument)
    }
  }
  if (throughReference) {
    code->AddLine(TacOpcode::Poke, newValue, nilTacAddr, target);
  } else {
    code->Store(newValue, target);
  }
  if (!oldValue) return;
  if (handed) {
    code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, newValue);
    code->AddLine(TacOpcode::Unlock, oldValue);
    return;
  }
  code->AddLine(TacOpcode::SwapLocks, newValue, oldValue);
  // A Static's initial value is assigned in static storage, which the end of the run releases
  // variable by variable: the old value's temporary must hold nothing by then.
  if (oldValue->GetStorageClass() == kStaticDataStorage) {
    code->AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, oldValue);
  }
}

}  // namespace korvel
