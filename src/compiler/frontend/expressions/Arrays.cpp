#include "compiler/frontend/expressions/Arrays.h"

#include <vector>

#include "abi/Intrinsics.h"
#include "abi/RuntimeRecords.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "support/Failure.h"

namespace korvel {

namespace {

TacAddr* Int32Literal(int64_t value) { return gContext->GetLiteral(value, kSInt32Type); }

// What the host is told of the elements; none for a type that an array cannot hold.
bool ElementCode(MainType element, ArrayElementCode* code) {
  using C = ArrayElementCode;
  switch (element) {
    case kBooleanType: *code = C::kBoolean; return true;
    case kSInt8Type: *code = C::kInt8; return true;
    case kUInt8Type: *code = C::kUInt8; return true;
    case kSInt16Type: *code = C::kInt16; return true;
    case kUInt16Type: *code = C::kUInt16; return true;
    case kSInt32Type: *code = C::kInt32; return true;
    case kUInt32Type: *code = C::kUInt32; return true;
    case kSInt64Type: *code = C::kInt64; return true;
    case kUInt64Type: *code = C::kUInt64; return true;
    case kReal32Type: *code = C::kSingle; return true;
    case kReal64Type: *code = C::kDouble; return true;
    case kCurrencyType: *code = C::kCurrency; return true;
    case kStringType: *code = C::kString; return true;
    case kColorType: *code = C::kColor; return true;
    case kVariantType:
    case kObjectType: *code = C::kObject; return true;
    case kStructureType: *code = C::kStructure; return true;
    case kPtrType: *code = C::kPtr; return true;
    default: *code = C::kInt32; return false;
  }
}

std::vector<SemBase*> Elements(SemBase* list) {
  std::vector<SemBase*> elements;
  if (!list) return elements;
  if (!list->IsList()) return {list};
  for (SemBase* each = list->First(); each; each = each->NextSibling()) elements.push_back(each);
  return elements;
}

// A 64-bit bound counts by its low 32 bits.
int32_t UpperBound(const ConstantValue& value) {
  if (value.StoredKind() == ConstantValue::kStoredSInt64) {
    return static_cast<int32_t>(value.SInt64());
  }
  return value.SInt32();
}

}  // namespace

bool ValidateArrayUbound(SemBase* bound) {
  ErrorCode refusal{0};
  if (!bound->GetType().IsInteger()) {
    refusal = ErrorCode::NonIntArrayBounds;
  } else if (!bound->IsConstant()) {
    refusal = ErrorCode::ArrayBoundsMustBeConstant;
  } else if (UpperBound(bound->GetValue()) < -1) {
    refusal = ErrorCode::ArrayNegativeSize;
  }
  if (refusal == ErrorCode{0}) return true;
  Error(refusal, bound->GetSourceRange());
  return false;
}

SemBase* AllocateNewArray(SemBase* bounds, SemBase* elementType) {
  if (!KV_CHECK(elementType, "elementType")) return NewSemCode(IRDataType(), nullptr);
  std::vector<SemBase*> given = Elements(bounds);
  if (given.empty()) given.push_back(NewSemValue(Int32Literal(-1), nullptr));
  const IRDataType element = elementType->GetType();
  const auto dimensions = static_cast<int32_t>(given.size());
  SemCode* array = NewSemCode(element.AsArray(dimensions), nullptr);
  array->SetSourceRange(SourceRange());
  if (!element.IsResolved()) {
    for (SemBase* bound : given) array->Append(bound);
    return array;
  }
  ArrayElementCode code;
  if (!ElementCode(element.GetMainType(), &code)) {
    Error(ErrorCode::InvalidArrayElementType, elementType->GetSourceRange());
  }
  std::vector<TacAddr*> upperBounds;
  for (SemBase* bound : given) {
    ValidateArrayUbound(bound);
    upperBounds.push_back(CompileRefAs(bound, IRDataType(kSInt32Type), array)->GetAddr());
  }
  const bool structure = element.GetMainType() == kStructureType;
  if (structure) array->PushParam(gContext->GetStringLiteral(element.ToString()));
  array->PushParam(Int32Literal(dimensions));
  array->PushParam(Int32Literal(structure ? element.StorageSize() : static_cast<int32_t>(code)));
  for (TacAddr* bound : upperBounds) array->PushParam(bound);
  array->CallIntrinsic(structure ? Intrinsic::RuntimeCreateStructureArray : Intrinsic::CreateArray,
                       array->GetAddr());
  return array;
}

}  // namespace korvel
