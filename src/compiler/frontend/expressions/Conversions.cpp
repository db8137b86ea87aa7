#include "compiler/frontend/expressions/Conversions.h"

#include "support/Failure.h"

namespace korvel {

SemBase* CompileRefAs(SemBase*, const IRDataType&, SemBase*, bool) {
  NotBuiltYet("CompileRefAs");
  return nullptr;
}

bool CanConvert(const IRDataType&, const IRDataType&) {
  NotBuiltYet("CanConvert");
  return true;
}

bool ParamAndArgAreCompatible(const IRDataType&, const IRDataType&) {
  NotBuiltYet("ParamAndArgAreCompatible");
  return true;
}

}  // namespace korvel
