#include "compiler/frontend/declarations/ObjectAccess.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "support/Failure.h"

namespace korvel {

SemBase* CheckForNilObject(SemBase* object) {
  if (!KV_CHECK(object, "object")) return object;
  if (!gContext->mPragmas.mNilObjectChecking) return object;
  IRDataType type = object->GetType();
  if (type.GetMainType() == kReferenceType) type = type.AsElement();
  if (type.GetMainType() != kObjectType) return object;
  SemCode* code = NewSemCodeWithResult(object, &object->GetSourceRange());
  SemBase* loaded = CompileRefAs(object, type, code, kImplicit);
  TacAddr* present = NewLabel();
  code->AddLine(TacOpcode::IfNEI, loaded ? loaded->GetAddr() : object->GetAddr(),
                gContext->GetLiteral(0, kSInt32Type), present);
  code->CallIntrinsic(Intrinsic::RuntimeNilObject);
  code->Place(present);
  return code;
}

}  // namespace korvel
