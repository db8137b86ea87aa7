/*
 * Converts a value to a wanted type, adding the lines this takes to the caller's code and
 * returning the value that holds the result. CompileRefAs leads: it flattens the value, reads
 * through a reference, tries the conversions of plain values, then those of references, and
 * reports a mismatch when none applies. Conversion operators come last and are compiled as calls
 * whose result goes through CompileRefAs again. Their lookup asks in turn whether other types
 * convert, so nested lookups share a guard that ends circles.
 */
#include "compiler/frontend/expressions/Conversions.h"

#include <memory>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/declarations/StructureMethods.h"
#include "compiler/frontend/declarations/Structures.h"
#include "compiler/frontend/expressions/Boxing.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Delegates.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"
#include "text/StringMap.h"

namespace korvel {
namespace {

bool IsObject(const IRDataType& type) { return type.GetMainType() == kObjectType; }

ClassSymbol* ClassOf(const IRDataType& type) {
  return IsClassType(type) ? static_cast<ClassSymbol*>(type.Declaration()) : nullptr;
}

InterfaceSymbol* InterfaceOf(const IRDataType& type) {
  return IsInterfaceType(type) ? static_cast<InterfaceSymbol*>(type.Declaration()) : nullptr;
}

// An object type without a declaration is the plain Object type and accepts any other object type,
// so it is tested before the classes are. With a declaration, both sides must be classes, the same
// one or a descendant of the target.
bool IsUpcast(const IRDataType& target, const IRDataType& source) {
  if (!IsObject(target) || !IsObject(source)) return false;
  if (!target.Declaration()) return true;
  const ClassSymbol* targetClass = ClassOf(target);
  const ClassSymbol* sourceClass = ClassOf(source);
  return targetClass && sourceClass &&
         (targetClass == sourceClass || sourceClass->InheritsFrom(targetClass));
}

bool IsImplementedInterface(const IRDataType& target, const IRDataType& source) {
  const InterfaceSymbol* interface = InterfaceOf(target);
  const ClassSymbol* sourceClass = ClassOf(source);
  return interface && sourceClass && sourceClass->ImplementsInterface(interface);
}

bool IsAggregatedInterface(const IRDataType& target, const IRDataType& source) {
  const InterfaceSymbol* interface = InterfaceOf(target);
  const InterfaceSymbol* sourceInterface = InterfaceOf(source);
  return interface && sourceInterface && sourceInterface->AggregatesInterface(interface);
}

// The value comes back unconverted, so that the caller still has something to go on with after the
// error.
SemBase* Mismatch(SemBase* value, const IRDataType& newType) {
  TypeMismatchError(value->GetSourceRange(), newType, value->GetType());
  return value;
}

// A value of the conversion's result type after a part of the language that is still missing.
SemBase* Unconverted(SemCode* code, const IRDataType& newType) {
  return code->NewTemp(newType, nullptr, true, true);
}

// The conversions whose "Operator_Convert" methods are being tested, by the target's and the
// source's names. One met again while it is tested counts as impossible, so that classes whose
// conversions lead to each other are not followed forever.
StringMap<bool>& ConversionGuard() {
  static StringMap<bool> guard;
  return guard;
}

// Marks one conversion as being tested for as long as the object lives. An object that found the
// mark already set leaves it in place when it goes, because the outer lookup that set the mark is
// still running and needs it.
class GuardedConversion {
 public:
  GuardedConversion(const IRDataType& target, const IRDataType& source)
      : mKey(target.ToString() + KORVstring("\t") + source.ToString()),
        mRepeated(ConversionGuard().HasEntry(mKey)) {
    if (!mRepeated) ConversionGuard().SetEntry(mKey, true);
  }
  // A copy's destructor would remove the mark while the first object still relies on it.
  GuardedConversion(const GuardedConversion&) = delete;
  GuardedConversion& operator=(const GuardedConversion&) = delete;
  ~GuardedConversion() {
    if (!mRepeated) ConversionGuard().DeleteEntry(mKey);
  }
  bool Repeated() const { return mRepeated; }

 private:
  // Must stay declared before mRepeated, whose initializer looks the key up.
  KORVstring mKey;
  bool mRepeated;
};

bool HasReturnType(const MethodSymbol* method) { return !method->GetReturnType().IsNoType(); }

}  // namespace

bool NilConvertsTo(const IRDataType& type) {
  switch (type.GetMainType()) {
    case kVariantType:
    case kObjectType:
    case kArrayType:
    case kPtrType:
    case kExternalCStringType:
    case kExternalPStringType:
    case kWindowPtrType:
    case kExternalWStringType:
    case kCFStringRefType: return true;
    default: return false;
  }
}

// Says that the conversion exists, not that it costs nothing: a class passes unchanged to its
// ancestor or to an interface it implements, while an aggregated interface still needs the
// run-time cast of CompileInterfaceSideCast.
bool IsReferenceConvertible(const IRDataType& target, const IRDataType& source) {
  return IsUpcast(target, source) || IsImplementedInterface(target, source) ||
         IsAggregatedInterface(target, source);
}

namespace {

// The conversions of plain values: numbers, enumerations, Booleans, strings, variants and Nil.
// Null when none applies.
SemBase* ConvertPlainValue(SemBase* value, const IRDataType& newType, SemCode* code,
                           bool isExplicit) {
  const IRDataType type = value->GetType();
  const MainType from = type.GetMainType();
  const MainType to = newType.GetMainType();
  const bool numeric = type.IsNumeric() && newType.IsNumeric();
  // An enumeration converts to or from a number on explicit request alone. Implicitly, a numeric
  // type with a declaration fails the next test as well, and the pair ends as a mismatch in
  // CompileRefAs.
  if (isExplicit && numeric && (IsEnumType(type) || IsEnumType(newType))) {
    return CompileEnumConversion(value, newType, code);
  }
  if (numeric && !type.Declaration() && !newType.Declaration()) {
    return CompileNumericConversion(value, newType, code, !isExplicit);
  }
  if (isExplicit &&
      ((from == kBooleanType && newType.IsNumeric()) || (to == kBooleanType && type.IsNumeric()))) {
    return CompileBooleanConversion(value, newType, code);
  }
  if ((from == kStringType && newType.IsExternalString()) ||
      (to == kStringType && type.IsExternalString())) {
    return CompileDeclareStringConversion(value, newType, code);
  }
  // Equal types were answered in CompileRefAs, so just one side is a Variant here. Both tests
  // stand before the one for Nil, so Nil wanted as a Variant is boxed like any other value instead
  // of being retyped as a literal.
  if (IsVariantType(type)) return CompileVariantUnbox(value, newType, code);
  if (IsVariantType(newType)) return CompileVariantBox(value, newType, code);
  if (from == kNilType && NilConvertsTo(newType)) {
    return CompileNilConstantConversion(value, newType);
  }
  return nullptr;
}

// The conversions of references: objects, interfaces, delegates, arrays and structures, and
// what a conversion operator defines. Null when none applies.
SemBase* ConvertReference(SemBase* value, const IRDataType& newType, SemCode* code,
                          bool isExplicit) {
  const IRDataType type = value->GetType();
  const MainType from = type.GetMainType();
  const MainType to = newType.GetMainType();
  // No line is added and the value keeps its own type, so the result of CompileRefAs does not
  // always report newType as its type.
  if (IsUpcast(newType, type) || IsImplementedInterface(newType, type)) return value;
  if (IsAggregatedInterface(newType, type)) return CompileInterfaceSideCast(value, newType, code);
  if (type.IsDelegate() && newType.IsDelegate() &&
      DelegateSignaturesMatch(static_cast<const DelegateSymbol*>(newType.Declaration()),
                              static_cast<const DelegateSymbol*>(type.Declaration()))) {
    return value;
  }
  // The sandbox error does not end the conversion: the pointer is still built, so that the caller
  // receives a value of the type it asked for.
  if (to == kPtrType && type.IsDelegate()) {
    if (gContext->mSandbox) {
      Error(ErrorCode::KvScriptSandboxDelegateToPtr, value->GetSourceRange());
    }
    return CompileDelegateToPtr(value, code);
  }
  // The elements must be references that convert without an operator. An array of a class passes
  // as an array of its ancestor, but an Int32 array wanted as a Double array falls through to the
  // mismatch.
  if (from == kArrayType && to == kArrayType &&
      IsReferenceConvertible(newType.AsElement(), type.AsElement())) {
    return CompileArrayElementCast(value, newType, code);
  }
  if (isExplicit && from == kStructureType && to == kStructureType) {
    return CompileStructureCast(value, newType, code);
  }
  // The lookup is made here first, so that null from this method keeps meaning that nothing
  // applied. Once an operator has been found, a failure inside it gives back the value itself, and
  // CompileRefAs does not add a mismatch of its own.
  if (!IsEmpty(LookupConversionOperator(newType, type))) {
    SemBase* converted = CompileOperatorConversion(value, newType, code);
    return converted ? converted : value;
  }
  return nullptr;
}

}  // namespace

// The order of the steps matters: equal types and references are settled first, so the two helpers
// see two different types, and a conversion operator is considered after everything built in.
// After an error the value comes back unconverted, and the reported error is the only sign of it.
SemBase* CompileRefAs(SemBase* value, const IRDataType& newType, SemCode* code,
                      Conversion conversion) {
  if (!KV_CHECK(code) || !KV_CHECK_AS(value, "op")) return value;
  // A name or a value without a type is refused before flattening can add any lines to code.
  if (value->GetType().IsNoType() || value->IsName()) return Mismatch(value, newType);
  value = FlattenExpression(value, code);
  // Code whose result is a constant has left its lines in code; the constant stands for it.
  if (SemCode* flattened = value->AsCode();
      flattened && flattened->Result() && flattened->Result()->IsValue()) {
    value = flattened->Result();
  }
  if (!value->IsValue()) {
    Error(ErrorCode::IncompatibleAssignment, value->GetSourceRange());
    return value;
  }
  if (value->GetType() == newType) return value;
  // A reference to an Int32 wanted as a Double is first read into an Int32 temporary, which is
  // then converted as a number. When the wanted type is a reference too, the address itself is
  // what matters and nothing is read.
  if (value->GetType().GetMainType() == kReferenceType && newType.GetMainType() != kReferenceType) {
    value = CompileDereference(value, code);
    if (!KV_CHECK_AS(value, "op")) return value;
    if (value->GetType() == newType) return value;
  }
  const bool isExplicit = conversion == kExplicit;
  if (SemBase* converted = ConvertPlainValue(value, newType, code, isExplicit)) return converted;
  if (SemBase* converted = ConvertReference(value, newType, code, isExplicit)) return converted;
  return Mismatch(value, newType);
}

// Copies what the reference points to into a temporary of the element type, so that later changes
// to the variable do not reach the value. Without an element type there is nothing to read, and an
// Int32 temporary takes the value's place.
SemBase* CompileDereference(SemBase* reference, SemCode* code) {
  const IRDataType element = reference->GetType().AsElement();
  if (!KV_CHECK(code)) return nullptr;
  if (element.IsNoType()) return code->NewTemp(IRDataType(kSInt32Type), nullptr, true, true);
  SemBase* temporary = code->NewTemp(element, nullptr, true, true);
  if (!KV_CHECK_AS(temporary, "out")) return nullptr;
  TacAddr* out = temporary->GetAddr();
  const bool counted = element.RefCounted();
  // The lines may run again, in a loop for instance, with the temporary still holding the last
  // object. That one is released before the Peek overwrites it, and the new one is locked
  // afterwards, because a Peek copies the address without counting a reference.
  if (counted) code->AddLine(TacOpcode::Unlock, out);
  code->AddLine(TacOpcode::Peek, reference->GetAddr(), nilTacAddr, out);
  if (counted) code->AddLine(TacOpcode::Lock, out);
  return temporary;
}

// A String source selects the routine by the target's type, any other source by its own: String to
// CString takes StringToCString, CFStringRef to String takes StringFromCFString. Two external
// strings have no routine, fail the check and leave the value as it was.
SemBase* CompileDeclareStringConversion(SemBase* value, const IRDataType& newType, SemCode* code) {
  const MainType from = value->GetType().GetMainType();
  const MainType to = newType.GetMainType();
  Intrinsic routine = Intrinsic::None;
  if (from == kStringType) {
    switch (to) {
      case kExternalPStringType: routine = Intrinsic::StringToPString; break;
      case kExternalCStringType: routine = Intrinsic::StringToCString; break;
      case kExternalWStringType: routine = Intrinsic::StringToWString; break;
      case kCFStringRefType: routine = Intrinsic::StringToCFString; break;
      case kOSTypeType: routine = Intrinsic::StringToOSType; break;
      default: break;
    }
  } else if (to == kStringType) {
    switch (from) {
      case kExternalPStringType: routine = Intrinsic::StringFromPString; break;
      case kExternalCStringType: routine = Intrinsic::StringFromCString; break;
      case kExternalWStringType: routine = Intrinsic::StringFromWString; break;
      case kCFStringRefType: routine = Intrinsic::StringFromCFString; break;
      case kOSTypeType: routine = Intrinsic::StringFromOSType; break;
      default: break;
    }
  }
  if (!KV_CHECK(routine != Intrinsic::None, "a string and an external string")) return value;
  SemBase* temporary = code->NewTemp(newType, nullptr, true, true);
  ResetReturnTemp(temporary, code);
  code->PushParam(value->GetAddr());
  code->CallIntrinsic(routine, temporary->GetAddr());
  return temporary;
}

// Nil needs no code to change its type: the same nil value becomes a literal of the wanted type.
// This works on a constant alone, which the checks require.
SemBase* CompileNilConstantConversion(SemBase* nil, const IRDataType& newType) {
  if (!KV_CHECK_AS(nil, "op") || !KV_CHECK_AS(nil->IsConstant(), "op->IsConstant()") ||
      !KV_CHECK(nil->GetValue().IsNil(), "op's value is nil")) {
    return nil;
  }
  return NewSemValue(gContext->GetTypedLiteral(nil->GetValue(), newType), nullptr);
}

// newType must be an interface, since its record tells the host what to cast to. Without a record
// the value comes back as it was.
SemBase* CompileInterfaceSideCast(SemBase* value, const IRDataType& newType, SemCode* code) {
  // The result is a temporary of the code, so that the statement releases what it holds.
  SemBase* cast = code->NewTemp(newType, nullptr, true, true);
  ResetReturnTemp(cast, code);
  SemCode* record = LookupInterfaceRecord(InterfaceOf(newType));
  if (!KV_CHECK_AS(record, "newIfaceRef")) return value;
  // The record's address is read before Append hands its lines to code, and those lines must stand
  // before the push that uses their result.
  TacAddr* recordAddr = record->GetAddr();
  code->Append(record);
  code->PushParam(value->GetAddr());
  code->PushParam(recordAddr);
  code->CallIntrinsic(Intrinsic::RuntimeCheckCast, cast->GetAddr());
  return cast;
}

SemBase* CompileDelegateToPtr(SemBase* delegate, SemCode* code) {
  SemBase* pointer = code->NewTemp(IRDataType(kPtrType), nullptr, true, true);
  ResetReturnTemp(pointer, code);
  TacAddr* nilDelegate = NewLabel();
  // A nil delegate has no object to read from, so the branch skips the Peek and the pointer keeps
  // what the reset gave it.
  code->AddLine(TacOpcode::IfEQI, delegate->GetAddr(), gZeroOperand, nilDelegate);
  const int32_t offset = gContext->mTarget.RuntimeStructureOffset(LayoutField::DelegateFunction);
  code->AddLine(TacOpcode::Peek, delegate->GetAddr(), gContext->GetLiteral(offset, kSInt32Type),
                pointer->GetAddr());
  code->Place(nilDelegate);
  return pointer;
}

SemBase* CompileArrayElementCast(SemBase* array, const IRDataType& newType, SemCode* code) {
  // Only one-dimensional arrays convert, and never to another number of dimensions.
  const int32_t dimensions = array->GetType().GetDimensions();
  if (dimensions >= 2 or dimensions != newType.GetDimensions()) {
    Error(ErrorCode::ArrayCast1DOnly, array->GetSourceRange());
  }
  const IRDataType element = array->GetType().AsElement();
  // The record describes the source's element type, not the wanted one, so the wrapper is told
  // what the array was declared to hold. A type is a class or an interface, never both, so at most
  // one of the two lookups sets it.
  SemCode* record = nullptr;
  if (ClassSymbol* cls = ClassOf(element)) record = LookupClassRecord(cls);
  if (InterfaceSymbol* iface = InterfaceOf(element)) record = LookupInterfaceRecord(iface);
  // Elements that are neither of a class nor of an interface have no record, and the array is
  // passed on without a wrapper.
  if (!record) return array;
  SemBase* wrapper = code->NewTemp(newType, nullptr, true, true);
  ResetReturnTemp(wrapper, code);
  TacAddr* recordAddr = record->GetAddr();
  code->Append(record);
  code->PushParam(array->GetAddr());
  code->PushParam(recordAddr);
  code->CallIntrinsic(Intrinsic::RuntimeCreateArrayCastWrapper, wrapper->GetAddr());
  return wrapper;
}

// The target receives the source's bytes, as many as fit.
SemBase* CompileStructureCast(SemBase* structure, const IRDataType& newType, SemCode* code) {
  // The same byte order serves the reading and the writing. With two different orders the numbers
  // in the structure would arrive with their bytes swapped.
  SemBase* order = NewSemValue(NativeByteOrder(), nullptr);
  SemBase* bytes = FlattenExpression(CallStructureStringValueGetter(structure, order), code);
  SemCode* converted = NewSemCode(newType, nullptr);
  code->Append(CallStructureStringValueSetter(converted->Result(), order, bytes));
  return FlattenExpression(converted, code);
}

namespace {

// The methods of that name that the type declares or inherits, those the test refuses left out.
template <typename Usable>
MethodList ConversionMethods(const IRDataType& type, const KORVstring& name, Usable usable) {
  MethodList list = static_cast<MemberSymbol*>(type.Declaration())->LookupMethods(name, kAnyCall);
  if (!list.IsValid()) return list;
  // Runs from the last entry to the first, so that an erase does not move entries still to be
  // tested. The index is compared before it is decreased, so an empty list ends the loop at once.
  for (uint32_t index = list->size(); index-- > 0;) {
    const MethodSymbol* method = (*list)[index];
    if (!KV_CHECK_AS(method, "possibleConverter") or !usable(*method)) list->erase(index);
  }
  return list;
}

// The source's conversion functions whose result converts to the target. A function read
// without its result type gives none.
MethodList ConversionsOutOf(const IRDataType& sourceType, const IRDataType& newType,
                            const KORVstring& name) {
  return ConversionMethods(sourceType, name, [&](const MethodSymbol& method) {
    // The receiver counts as a parameter, so at most one means a function that takes no argument
    // of its own. One that returns its own class is left out, as it would bring the search no
    // further.
    return method.CountParameters() <= 1 && HasReturnType(&method) &&
           !(method.GetReturnType() == sourceType) &&
           CanConvert(newType, method.GetReturnType(), nullptr, kImplicit);
  });
}

// The target's conversion subroutines, in assignment form, whose value the source converts to.
MethodList ConversionsInto(const IRDataType& newType, const IRDataType& sourceType,
                           const KORVstring& name) {
  return ConversionMethods(newType, name, [&](const MethodSymbol& method) {
    // The two parameters are the receiver at 0 and the assigned value at 1. A subroutine that
    // takes the target type itself is left out, because the source would have to be converted to
    // that very type first.
    if (method.CountParameters() != 2 or HasReturnType(&method)) return false;
    const ParameterSymbol* parameter = method.GetParameter(1);
    return KV_CHECK_AS(parameter, "param") && !(parameter->GetType() == newType) &&
           CanConvert(parameter->GetType(), sourceType, nullptr, kImplicit);
  });
}

}  // namespace

// Suppose Metre converts to Foot and Foot to Metre. Asking for Metre to Mile tests Foot to Mile,
// which asks for Metre to Mile again; that inner lookup finds the mark and returns an empty list,
// so the search ends. An empty list therefore means no conversion by this route.
MethodList LookupConversionOperator(const IRDataType& newType, const IRDataType& sourceType) {
  const GuardedConversion guard(newType, sourceType);
  if (guard.Repeated()) return {};
  const KORVstring name("Operator_Convert");
  // The source's own conversions come first.
  if (IsClassType(sourceType) || IsInterfaceType(sourceType)) {
    MethodList list = ConversionsOutOf(sourceType, newType, name);
    // One usable function of the source is enough to leave the target's subroutines out, so the
    // two sides are never mixed in one list or counted as ambiguous together.
    if (list.IsValid() && !list->empty()) return list;
  }
  if (IsClassType(newType) || IsInterfaceType(newType)) {
    return ConversionsInto(newType, sourceType, name);
  }
  return {};
}

// The method runs on the object being converted, so that object goes through the nil check first.
// A call that produced no lines is not appended, but is still returned as the value.
SemBase* CompileFromConversionOperator(MethodSymbol* method, SemBase* value, SemCode* code) {
  SemCode* call = CompileCall(method, CheckForNilObject(value), nullptr);
  if (KV_CHECK(code) && call->Code()) code->Append(call);
  return call;
}

SemBase* CompileToConversionOperator(const IRDataType& newType, MethodSymbol* method,
                                     SemBase* value, SemCode* code) {
  if (!KV_CHECK_AS(method, "converter") ||
      !KV_CHECK_AS(newType.GetMainType() == kObjectType, "kObjectType == newType.GetMainType()") ||
      !KV_CHECK(newType.Declaration())) {
    return Unconverted(code, newType);
  }
  // The lookup also accepts an interface as the target, but an interface cannot be instantiated,
  // so a subroutine found there has no object to fill.
  if (!newType.Declaration()->IsA(Symbol::kClass)) {
    Error(ErrorCode::IllegalConversionTo, value->GetSourceRange());
    return NewSemCode(IRDataType(), nullptr);
  }
  // The new instance, given the value by its own "Operator_Convert", is the converted value.
  SemBase* name = NewSemIdentifier(newType.ToString());
  name->SetType(newType);
  SemBase* made = CompileNew(name, nullptr, false);
  if (!KV_CHECK_AS(made, "out")) return Unconverted(code, newType);
  SemCode* call = CompileCall(method, made, value);
  if (call->Code()) code->Append(call);
  // The subroutine returns nothing and works on the instance it is called on, so the instance is
  // the result, not the call.
  return made;
}

SemBase* CompileOperatorConversion(SemBase* value, const IRDataType& newType, SemCode* code) {
  if (!KV_CHECK_AS(value, "op")) return nullptr;
  const MethodList list = LookupConversionOperator(newType, value->GetType());
  if (IsEmpty(list)) {
    TypeMismatchError(value->GetSourceRange(), newType, value->GetType());
    return nullptr;
  }
  // The error does not stop the work: the first method is compiled, so that the rest of the
  // expression can still be checked.
  if (list->size() >= 2) Error(ErrorCode::AmbiguousMethodCall, value->GetSourceRange());
  MethodSymbol* method = (*list)[0];
  // A return type marks a function of the source, its absence a subroutine of the target, as the
  // two lookups select them.
  SemBase* converted = HasReturnType(method)
                           ? CompileFromConversionOperator(method, value, code)
                           : CompileToConversionOperator(newType, method, value, code);
  // The lookup accepts a function whose result merely converts to the target. If a class converts
  // to Int32 and a Double is wanted, the call gives the Int32 and this step makes the Double.
  return CompileRefAs(converted, newType, code, kImplicit);
}

}  // namespace korvel
