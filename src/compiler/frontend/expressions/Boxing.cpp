/*
 * Emits the intermediate code that puts a value into a Variant and takes one out again. Both
 * directions widen small integers, then look for a host routine in one table; objects, structures
 * and arrays have no row there and are handled by a switch on the main type. The code is appended
 * to the caller's SemCode and the result comes back as a temporary, which holds the value only
 * after that code has run. Operands are read through their addresses, so they must already be
 * flattened. Boxing and unboxing have to agree on how a structure or array is represented, so a
 * change to one side usually needs its counterpart.
 */
#include "compiler/frontend/expressions/Boxing.h"

#include "abi/RuntimeRecords.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/StructureMethods.h"
#include "compiler/frontend/declarations/Structures.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Delegates.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {
namespace {

// The host routine that boxes or unboxes a value of the main type; None where the type takes
// another way.
struct VariantRoutines {
  MainType type;
  // Takes the Variant as its single parameter and writes a value of the row's type; box does the
  // reverse with the same calling pattern.
  Intrinsic unbox;
  Intrinsic box;
};

// The 8-bit and 16-bit integers have no rows, because they are widened first. The two 32-bit
// integer rows must stay: unboxing a small integer uses the row it finds without testing for null.
constexpr VariantRoutines kVariantRoutines[] = {
    {kBooleanType, Intrinsic::VariantToBoolean, Intrinsic::BooleanToVariant},
    {kSInt32Type, Intrinsic::VariantToInt32, Intrinsic::Int32ToVariant},
    {kUInt32Type, Intrinsic::VariantToUInt32, Intrinsic::UInt32ToVariant},
    {kSInt64Type, Intrinsic::VariantToInt64, Intrinsic::Int64ToVariant},
    {kUInt64Type, Intrinsic::VariantToUInt64, Intrinsic::UInt64ToVariant},
    {kReal32Type, Intrinsic::VariantToSingle, Intrinsic::SingleToVariant},
    {kReal64Type, Intrinsic::VariantToDouble, Intrinsic::DoubleToVariant},
    {kCurrencyType, Intrinsic::VariantToCurrency, Intrinsic::CurrencyToVariant},
    {kStringType, Intrinsic::VariantToString, Intrinsic::StringToVariant},
    {kColorType, Intrinsic::VariantToColor, Intrinsic::ColorToVariant},
    {kPtrType, Intrinsic::VariantToPtr, Intrinsic::PtrToVariant},
    {kExternalCStringType, Intrinsic::VariantToCString, Intrinsic::CStringToVariant},
    {kExternalPStringType, Intrinsic::VariantToPString, Intrinsic::PStringToVariant},
    {kWindowPtrType, Intrinsic::VariantToWindowPtr, Intrinsic::WindowPtrToVariant},
    {kOSTypeType, Intrinsic::VariantToOSType, Intrinsic::OSTypeToVariant},
    {kExternalWStringType, Intrinsic::VariantToWString, Intrinsic::WStringToVariant},
    {kCFStringRefType, Intrinsic::VariantToCFStringRef, Intrinsic::CFStringRefToVariant},
};

// Null means that the type has no single routine, and sends the caller on to its switch.
const VariantRoutines* RoutinesFor(MainType type) {
  for (const VariantRoutines& each : kVariantRoutines) {
    if (each.type == type) return &each;
  }
  return nullptr;
}

// Small integers travel through the 32-bit routine of their signedness.
MainType WidenedSmallInteger(MainType type) {
  // A caller learns whether widening is needed by comparing the result with its argument:
  // kUInt16Type gives kUInt32Type, while kStringType comes back unchanged.
  switch (type) {
    case kSInt8Type:
    case kSInt16Type: return kSInt32Type;
    case kUInt8Type:
    case kUInt16Type: return kUInt32Type;
    default: return type;
  }
}

// Made before the type is examined, so that even a refused conversion has a temporary of the
// expected type to return.
SemBase* ResultTemporary(const IRDataType& type, SemCode* code) {
  SemBase* result = code->NewTemp(type, nullptr, true, true);
  ResetReturnTemp(result, code);
  return result;
}

void CallWith(SemCode* code, SemBase* argument, Intrinsic routine, SemBase* result) {
  code->PushParam(argument->GetAddr());
  code->CallIntrinsic(routine, result->GetAddr());
}

// Structures travel in Variants as their bytes in the target's own order.
SemBase* NativeOrder() { return NewSemValue(NativeByteOrder(), nullptr); }

// The loops over the dimensions from the given one on; the innermost casts one element to the
// delegate as a cast does, so that an element of another signature raises IllegalCastException and
// no object is ever invoked as a delegate.
void CheckElementsFrom(SemBase* array, SemBase* subscripts, int32_t dimension, int32_t dimensions,
                       TacAddr* signature, SemCode* code) {
  // Past the last dimension the subscripts hold one index for each dimension, so they name a
  // single element. The array is cloned because the same expression is used again for the bounds.
  if (dimension > dimensions) {
    SemBase* element = FlattenExpression(GetArrayElement(array->Clone(), subscripts), code);
    SemBase* checked = code->NewTemp(IRDataType(kObjectType), nullptr, true, true);
    code->PushParam(element->GetAddr());
    code->PushParam(signature);
    code->CallIntrinsic(Intrinsic::RuntimeCheckDelegateCast, checked->GetAddr());
    // The cast is wanted only for its check. The reference it yields is released on every pass,
    // before the next element overwrites the temporary.
    code->AddLine(TacOpcode::Unlock, checked->GetAddr());
    return;
  }
  TacAddr* number = gContext->GetLiteral(dimension, kSInt32Type);
  // Computed ahead of the loop's top label, so one run of the loop reads its bound once.
  SemBase* bound = FlattenExpression(
      CompileUBoundFunction(AppendSem(array->Clone(), NewSemValue(number, nullptr))), code);
  SemBase* index = code->NewTemp(IRDataType(kSInt32Type), nullptr, true, false);
  // This store is part of the emitted code, so an inner loop starts again from 0 for each index of
  // the loop around it.
  code->Store(gZeroOperand, index->GetAddr());
  TacAddr* top = NewLabel();
  TacAddr* end = NewLabel();
  code->Place(top);
  // Leaves once the bound is less than the index: a bound of 2 visits 0, 1 and 2, and a bound of
  // -1 visits nothing.
  code->AddLine(TacOpcode::IfLTI, bound->GetAddr(), index->GetAddr(), end);
  // The outer subscripts are cloned and extended by this loop's index, so with two dimensions the
  // innermost level receives the outer index followed by the inner one.
  SemBase* inner =
      AppendSem(subscripts ? subscripts->Clone() : nullptr, NewSemValue(index->GetAddr(), nullptr));
  // The recursion happens while compiling and nests one loop per dimension; the number of elements
  // matters only at run time.
  CheckElementsFrom(array, inner, dimension + 1, dimensions, signature, code);
  code->AddLine(TacOpcode::Add, index->GetAddr(), gContext->GetLiteral(1, kSInt32Type),
                index->GetAddr());
  code->Jump(top);
  code->Place(end);
}

void CheckDelegateElements(SemBase* array, const DelegateSymbol* delegate, int32_t dimensions,
                           SemCode* code) {
  TacAddr* none = NewLabel();
  // A nil array has no bounds to ask for, so the emitted code jumps over all the loops.
  code->AddLine(TacOpcode::IfEQI, array->GetAddr(), gZeroOperand, none);
  TacAddr* signature = LookupDelegateSignature(delegate)->GetAddr();
  CheckElementsFrom(array, nullptr, 1, dimensions, signature, code);
  code->Place(none);
}

}  // namespace

SemBase* CompileVariantUnbox(SemBase* variant, const IRDataType& newType, SemCode* code) {
  // An object of a class, interface or delegate is checked at run time to be one.
  if (newType.GetMainType() == kObjectType and newType.Declaration()) {
    return FlattenExpression(CompileTypecast(newType, variant, variant->GetSourceRange()), code);
  }
  SemBase* result = ResultTemporary(newType, code);
  const MainType target = newType.GetMainType();
  const MainType carrier = WidenedSmallInteger(target);
  // For kSInt16Type, VariantToInt32 fills a 32-bit temporary, which is then stored into the 16-bit
  // result.
  if (carrier != target) {
    SemBase* wide = code->NewTemp(IRDataType(carrier), nullptr, true, true);
    CallWith(code, variant, RoutinesFor(carrier)->unbox, wide);
    code->Store(wide->GetAddr(), result->GetAddr());
    return result;
  }
  if (const VariantRoutines* routines = RoutinesFor(target)) {
    CallWith(code, variant, routines->unbox, result);
    return result;
  }
  switch (target) {
    case kObjectType:
      // Only a plain object type gets here, as declared ones were cast above. The result needs a
      // reference of its own, apart from the one that the Variant holds.
      code->AddLine(TacOpcode::Lock, variant->GetAddr());
      code->Store(variant->GetAddr(), result->GetAddr());
      return result;
    case kStructureType: {
      // Only the same structure comes out, whatever the bytes would fit.
      code->PushParam(variant->GetAddr());
      // The same ToString name that boxing stored with the bytes. The check precedes the reading
      // of the bytes into the result.
      code->PushParam(gContext->GetStringLiteral(newType.ToString()));
      code->CallIntrinsic(Intrinsic::VariantStructureTypeCheck);
      SemBase* bytes = code->NewTemp(IRDataType(kStringType), nullptr, true, true);
      CallWith(code, variant, Intrinsic::VariantToString, bytes);
      code->Append(CallStructureStringValueSetter(result, NativeOrder(), bytes));
      return result;
    }
    case kArrayType: {
      // The host checks the elements' kind and the dimensions.
      const IRDataType element = newType.AsElement();
      // Both routines take the same three parameters in the same order; only the meaning of the
      // first, kind, differs: a structure's name, a class or interface record, or an element code.
      Intrinsic routine = Intrinsic::VariantArrayAssignmentWithTypeCheck;
      TacAddr* kind = nullptr;
      if (element.GetMainType() == kStructureType) {
        routine = Intrinsic::VariantStructureArrayAssignmentWithTypeCheck;
        kind = gContext->GetStringLiteral(element.ToString());
      } else if (IsClassType(element) or IsInterfaceType(element)) {
        // Every element must be of the class, or implement the interface.
        SemCode* record =
            IsClassType(element)
                ? LookupClassRecord(static_cast<ClassSymbol*>(element.Declaration()))
                : LookupInterfaceRecord(static_cast<InterfaceSymbol*>(element.Declaration()));
        // The record's own code has to come before the push that uses its address.
        code->Append(record);
        kind = record->GetAddr();
      } else {
        // To the host, delegates are plain objects, so its check can't tell one signature from
        // another; the loops emitted after the call do that.
        const int32_t elementCode = element.IsDelegate()
                                        ? static_cast<int32_t>(ArrayElementCode::kObject)
                                        : ArrayElementTypeCode(element);
        kind = gContext->GetTypedLiteral(ConstantValue(elementCode), IRDataType(kPtrType));
      }
      code->PushParam(kind);
      code->PushParam(variant->GetAddr());
      code->PushParam(gContext->GetLiteral(newType.GetDimensions(), kSInt32Type));
      code->CallIntrinsic(routine, result->GetAddr());
      if (element.IsDelegate()) {
        // Walks the result rather than the Variant, so it must follow the call that fills it.
        CheckDelegateElements(result, static_cast<DelegateSymbol*>(element.Declaration()),
                              newType.GetDimensions(), code);
      }
      return result;
    }
    default:
      TypeMismatchError(variant->GetSourceRange(), variant->GetType(), newType);
      return result;
  }
}

SemBase* CompileVariantBox(SemBase* value, const IRDataType& newType, SemCode* code) {
  SemBase* result = ResultTemporary(IRDataType(kVariantType), code);
  const MainType source = value->GetType().GetMainType();
  const MainType carrier = WidenedSmallInteger(source);
  // Small integers leave through the table just below, so the switch on the original type never
  // sees a widened value.
  if (carrier != source) value = CompileRefAs(value, IRDataType(carrier), code, kExplicit);
  if (const VariantRoutines* routines = RoutinesFor(carrier)) {
    CallWith(code, value, routines->box, result);
    return result;
  }
  switch (source) {
    case kObjectType:
      // The Variant becomes a further holder of the object, so the count goes up before the
      // reference is copied.
      code->AddLine(TacOpcode::Lock, value->GetAddr());
      code->Store(value->GetAddr(), result->GetAddr());
      return result;
    // Nil refers to nothing, so there is no count to raise.
    case kNilType: code->Store(value->GetAddr(), result->GetAddr()); return result;
    case kStructureType: {
      // A copy of the bytes, with the structure's name.
      SemBase* bytes =
          FlattenExpression(CallStructureStringValueGetter(value, NativeOrder()), code);
      // Unboxing compares this name with that of the structure it wants, so both sides must build
      // it the same way.
      code->PushParam(gContext->GetStringLiteral(value->GetType().ToString()));
      code->PushParam(bytes->GetAddr());
      code->CallIntrinsic(Intrinsic::StructureToVariant, result->GetAddr());
      return result;
    }
    case kArrayType:
      // An array of a class or interface is wrapped as an array of plain objects. Only one
      // dimension can be wrapped; the elements of more are checked one by one when unboxed.
      if ((IsClassType(value->GetType().AsElement()) or
           IsInterfaceType(value->GetType().AsElement())) and
          value->GetType().GetDimensions() == 1) {
        const IRDataType objects =
            IRDataType(kObjectType).AsArray(value->GetType().GetDimensions());
        // From here on value is the cast array, so the lock and the store below act on that one
        // and not on the original.
        value = CompileArrayElementCast(value, objects, code);
      }
      code->AddLine(TacOpcode::Lock, value->GetAddr());
      code->Store(value->GetAddr(), result->GetAddr());
      return result;
    default: TypeMismatchError(value->GetSourceRange(), value->GetType(), newType); return result;
  }
}

// Converts by a round trip through a Variant, leaving the rules to the host routines: an Int16
// turned into a Boolean is widened, boxed by Int32ToVariant and read back by VariantToBoolean.
// Boxing uses newType only to report a mismatch.
SemBase* CompileBooleanConversion(SemBase* value, const IRDataType& newType, SemCode* code) {
  SemBase* boxed = FlattenExpression(CompileVariantBox(value, newType, code), code);
  return CompileVariantUnbox(boxed, newType, code);
}

}  // namespace korvel
