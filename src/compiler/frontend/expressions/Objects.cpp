/*
 * Compiles the expressions that create objects, cast values or ask for the record of a type, and
 * the Equals method of floating-point numbers. The Compile functions check their operands, report
 * errors themselves and still answer something, so the surrounding statement can go on compiling.
 * CType, the typecasts and Equals build one SemCode of the result type, bring the operands into it
 * with CompileRefAs, and write to its result address. Checked casts and CompileGetType both rest
 * on class and interface records, the first through TypeTestRecord and the second through
 * CompileClassReference.
 */
#include "compiler/frontend/expressions/Objects.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MemberSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Delegates.h"
#include "compiler/frontend/expressions/Lookup.h"
#include "compiler/frontend/expressions/NumericConversions.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

// The code has the requested type from the start, so even after a refusal the surrounding
// expression sees the type it named, only without the lines that create an object.
SemBase* CompileNew(SemBase* type, SemBase* arguments, bool callConstructor) {
  if (!KV_CHECK_AS(type, "classtype")) return NewSemCode(IRDataType(), nullptr);
  SourceRange range = type->GetSourceRange();
  if (arguments) range = MergeSourceRange(range, arguments->GetSourceRange());
  const IRDataType made = type->GetType();
  SemCode* code = NewSemCode(made, &range);
  ResetReturnTemp(code->Result(), code);
  DeclarationSymbol* declaration = made.Declaration();
  const auto refuse = [&](ErrorCode error) {
    Error(error, range, {{"TypeName", type->toString()}});
  };
  // Structures and enumerations are values, not objects, but they name a type all the same.
  if (declaration and declaration->IsA(Symbol::kStructure)) {
    refuse(ErrorCode::InstantiateStructure);
    return code;
  }
  if (declaration and declaration->IsA(Symbol::kEnum)) {
    refuse(ErrorCode::InstantiateEnum);
    return code;
  }
  // Structures and enumerations have had their own errors by now; whatever else is not an object
  // type, such as Int32, gets the general one.
  if (!declaration or made.GetMainType() != kObjectType) {
    Error(ErrorCode::NoClassByThatName, range);
    return code;
  }
  // Comes after the refusals above, so a refused structure or enumeration is not checked for
  // deprecation as well.
  CheckDeprecation(declaration, range);
  if (declaration->IsA(Symbol::kClass)) {
    CreateNewClassInstance(static_cast<ClassSymbol*>(declaration), arguments, code,
                           callConstructor);
  } else if (declaration->IsA(Symbol::kDelegate)) {
    // Only a class can be created without running its constructor, so a caller must not pass false
    // for a delegate.
    if (KV_CHECK(callConstructor)) {
      CreateNewDelegateInstance(static_cast<DelegateSymbol*>(declaration), arguments, code);
    }
  } else if (declaration->IsA(Symbol::kGenericParameter)) {
  } else if (declaration->IsA(Symbol::kInterface)) {
    refuse(ErrorCode::CantInstantiateInterface);
  } else {
    Error(ErrorCode::NoClassByThatName, range);
  }
  return code;
}

SemBase* CompileCType(SemBase* value, SemBase* type) {
  // CType(()) has no value to convert.
  if (!value || !type) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return NewSemCode(IRDataType(kSInt32Type), nullptr);
  }
  const IRDataType target = type->GetType();
  // With a type still unresolved there is nothing to convert to or from; the value goes back as it
  // came, and no error is added here.
  if (!value->GetType().IsResolved() || !target.IsResolved()) return value;
  SemCode* code = NewSemCode(target, nullptr);
  TacAddr* converted = CompileRefAs(value, target, code, kExplicit)->GetAddr();
  TacAddr* result = code->GetAddr();
  // The result holds a reference of its own, and gives up one it may hold from an earlier round.
  if (target.RefCounted()) code->AddLine(TacOpcode::SwapLocks, converted, result);
  // Must follow SwapLocks, which needs the old reference that this store overwrites.
  code->Store(converted, result);
  return code;
}

// Null means that the declaration has no run-time test, and CompileCheckedCast then emits none. A
// delegate is tested by its signature and not by a record; wrapping the signature in a SemCode
// lets the caller treat all three kinds alike.
SemCode* TypeTestRecord(DeclarationSymbol* declaration) {
  if (declaration->IsA(Symbol::kClass)) {
    return LookupClassRecord(static_cast<ClassSymbol*>(declaration));
  }
  if (declaration->IsA(Symbol::kInterface)) {
    return LookupInterfaceRecord(static_cast<InterfaceSymbol*>(declaration));
  }
  if (declaration->IsA(Symbol::kDelegate)) {
    return NewSemCodeWithResult(LookupDelegateSignature(static_cast<DelegateSymbol*>(declaration)),
                                nullptr);
  }
  return nullptr;
}

namespace {

// A cast to a class, interface or delegate type, which the run time checks.
SemCode* CompileCheckedCast(const IRDataType& target, SemBase* value, SemCode* code) {
  TacAddr* result = code->GetAddr();
  DeclarationSymbol* declaration = target.Declaration();
  // An object type without a declaration names nothing to test against, so the run time is not
  // called.
  if (!declaration) {
    // The result holds a reference of its own, as a checked cast's does.
    code->Store(value->GetAddr(), result);
    code->AddLine(TacOpcode::Lock, result);
    return code;
  }
  SemCode* record = TypeTestRecord(declaration);
  if (!KV_CHECK_AS(record, "classExp")) return code;
  TacAddr* recordAddr = record->GetAddr();
  // The lines that produce the record have to run before its address is passed, so they go in
  // ahead of both parameters.
  code->Append(record);
  code->PushParam(value->GetAddr());
  code->PushParam(recordAddr);
  // Both checks take the value first and then what it is tested against, but for a delegate that
  // is a signature, hence the separate intrinsic.
  code->CallIntrinsic(declaration->IsA(Symbol::kDelegate) ? Intrinsic::RuntimeCheckDelegateCast
                                                          : Intrinsic::RuntimeCheckCast,
                      result);
  return code;
}

}  // namespace

SemBase* CompileTypecast(const IRDataType& target, SemBase* argument, const SourceRange& range) {
  SemCode* code = NewSemCode(target, nullptr);
  if (!argument) {
    ErrorAtCurrentLine(ErrorCode::NotEnoughParameters);
    return code;
  }
  // The error does not end the cast: it goes on with the first argument, to which the checks below
  // still apply.
  if (argument->IsList()) {
    Error(ErrorCode::TooManyParameters, argument->GetSourceRange());
    argument = argument->First();
  }
  TacAddr* result = code->GetAddr();
  ResetReturnTemp(code->Result(), code);
  IRDataType argumentType = argument->GetType();
  // A reference is cast by the value it refers to, so CompileRefAs is asked for the element type
  // and the checks below see that type.
  if (argumentType.GetMainType() == kReferenceType) argumentType = argumentType.AsElement();
  SemBase* value = CompileRefAs(argument, argumentType, code);
  const IRDataType valueType = value->GetType();
  const MainType from = valueType.GetMainType();
  const MainType to = target.GetMainType();

  // Object casts leave here because their outcome is known only at run time. What follows
  // reinterprets bits and is decided entirely by the types.
  if (to == kObjectType && (from == kObjectType || from == kVariantType || from == kNilType)) {
    return CompileCheckedCast(target, value, code);
  }
  const auto isBits = [](const IRDataType& type) {
    return type.IsInteger() || type.GetMainType() == kColorType || type.GetMainType() == kPtrType;
  };
  if (!isBits(target)) {
    // The message gives Ptr as the source type, whatever the type of the argument.
    TypeMismatchError(range, IRDataType(kPtrType), target);
    return code;
  }
  // An integer takes another integer, a Color or a Ptr; a Color takes integers only; a Ptr takes
  // integers and Ptrs. Color to Ptr is therefore refused.
  const bool allowed = target.IsInteger() ? isBits(valueType)
                       : to == kColorType ? valueType.IsInteger()
                                          : valueType.IsInteger() || from == kPtrType;
  if (!allowed) {
    TypeMismatchError(range, target, valueType);
    return code;
  }
  const auto enumOrNone = [](const IRDataType& type) {
    return !type.Declaration() || type.Declaration()->IsA(Symbol::kEnum);
  };
  KV_CHECK_AS(enumOrNone(target), "targetType.Declaration()->IsA( Symbol::kEnum )");
  KV_CHECK_AS(enumOrNone(valueType), "argType.Declaration()->IsA( Symbol::kEnum )");
  // The store below copies the bits unconverted, so the widths must agree: Int32 to UInt32 passes,
  // Int32 to Int16 is a mismatch. Two declared types are refused as well, so an enumeration can be
  // cast to or from a plain type but not to another enumeration.
  if (target.StorageSize() != valueType.StorageSize() ||
      (target.Declaration() && valueType.Declaration())) {
    TypeMismatchError(range, target, valueType);
  }
  code->Store(value->GetAddr(), result);
  return code;
}

// Unlike TypeTestRecord it accepts no delegates, and it reports an error where that one answers
// null.
SemBase* CompileClassReference(SemBase* type) {
  if (!KV_CHECK(gContext) or !KV_CHECK_AS(type, "classExp")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  DeclarationSymbol* declaration = type->GetType().Declaration();
  if (declaration and declaration->IsA(Symbol::kClass)) {
    return LookupClassRecord(static_cast<ClassSymbol*>(declaration));
  }
  if (declaration and declaration->IsA(Symbol::kInterface)) {
    return LookupInterfaceRecord(static_cast<InterfaceSymbol*>(declaration));
  }
  Error(ErrorCode::NoClassByThatName, type->GetSourceRange());
  return NewSemCode(IRDataType(), nullptr);
}

SemBase* CompileGetType(SemBase* type) {
  if (!KV_CHECK(type)) return NewSemCode(IRDataType(), nullptr);
  // Tested before the type is looked at, so in a sandbox even a name that is no class draws just
  // this error.
  if (gContext->mSandbox) {
    Error(ErrorCode::KvScriptSandboxGetTypeInfo, type->GetSourceRange());
    return NewSemCode(IRDataType(), nullptr);
  }
  SemBase* record = CompileClassReference(type);
  // Stops a class reference that failed: its result has no type, so it is not a Ptr and must not
  // reach the call below.
  if (record->GetType().GetMainType() != kPtrType) {
    Error(ErrorCode::TypeMismatch, type->GetSourceRange());
    return NewSemCode(IRDataType(), nullptr);
  }
  const ModuleSymbol* global = gContext->blocks.CurrentGlobalTable();
  const ModuleSymbol* introspection =
      global ? global->LookupModule(KORVstring("Introspection")) : nullptr;
  if (!KV_CHECK_AS(introspection, "introspectionModule")) return NewSemCode(IRDataType(), nullptr);
  const MethodList targets =
      introspection->LookupMethods(KORVstring("__GetFromCompiler"), kPlainCall);
  // The method is found by name alone, so the module must offer exactly one match; an overload
  // added beside it would make this check fail.
  if (!KV_CHECK_AS(targets.IsValid() and targets->size() == 1,
                   "targets and targets->size() == 1")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  return CompileCall((*targets)[0], nullptr, record);
}

// CompileFloatingPointMethodCall checks its name against this, so a name added here also needs its
// own code there.
bool IsFloatingPointMethodName(const KORVstring& name) { return name == "Equals"; }

SemBase* CompileFloatingPointMethodCall(SemBase* base, SemBase* name, SemBase* arguments, SemBase*,
                                        ResultUsage usage) {
  if (!KV_CHECK(base) or !KV_CHECK_AS(name, "ident") or
      !KV_CHECK_AS(IsFloatingPointMethodName(name->toString()), "false")) {
    return NewSemCode(IRDataType(), nullptr);
  }
  if (!arguments) {
    Error(ErrorCode::NotEnoughParameters, name->GetSourceRange());
    return NewSemCode(IRDataType(), nullptr);
  }
  // Reported without returning, so errors in the arguments are still found in the same pass.
  if (usage == kProhibitFunctionResult) {
    Error(ErrorCode::CantIgnoreFunctionResult,
          MergeSourceRange(base->GetSourceRange(), name->GetSourceRange()));
  }
  // A single argument may come bare and several come as a list; either way maxUlps is the sibling
  // after the first.
  SemBase* other = arguments->IsList() ? arguments->First() : arguments;
  SemBase* maxUlps = other->NextSibling();
  if (maxUlps) {
    for (SemBase* extra = maxUlps->NextSibling(); extra; extra = extra->NextSibling()) {
      Error(ErrorCode::TooManyParameters, extra->GetSourceRange());
    }
  }
  SemCode* code = NewSemCode(IRDataType(kBooleanType), nullptr);
  code->SetSourceRange(SourceRange());
  ResetReturnTemp(code->Result(), code);
  // A Real32 beside a Real64 or an integer meets it in Real64, so the base may be widened too.
  // That is why the intrinsic is chosen by the common type and not by the base's.
  IRDataType common = CommonOperandType(base->GetType(), other->GetType());
  if (common.IsNoType()) {
    TypeMismatchError(MergeSourceRange(base->GetSourceRange(), other->GetSourceRange()),
                      base->GetType(), other->GetType());
    // Lets the rest compile after the mismatch has been reported.
    common = base->GetType();
  }
  // Converting explicitly keeps a loss of digits in either operand from raising a warning.
  TacAddr* a = CompileRefAs(base, common, code, kExplicit)->GetAddr();
  TacAddr* b = CompileRefAs(other, common, code, kExplicit)->GetAddr();
  SemBase* ulps = maxUlps;
  // Left out, maxUlps counts as 1. One that is not constant is reported and replaced by 1 too, so
  // the number of steps is known at compile time.
  if (!ulps or !ulps->IsConstant()) {
    if (ulps) Error(ErrorCode::MaxUlpsMustBeConstant, ulps->GetSourceRange());
    ulps = NewSemValue(gContext->GetLiteral(1, kUInt32Type), nullptr);
  }
  SemBase* m = CompileRefAs(ulps, IRDataType(kUInt32Type), code, kExplicit);
  // A negative number turns huge in this cast, -1 into 4294967295, and so fails the range test
  // that follows.
  const auto steps = m->IsConstant() ? static_cast<uint32_t>(m->GetValue().SInt32()) : 1U;
  if (steps >= 4194304U) Error(ErrorCode::MaxUlpsOutOfRange, m->GetSourceRange());
  // Zero steps asks for exact equality, which a single EQ line settles without calling the run
  // time.
  if (steps == 0) {
    code->AddLine(TacOpcode::EQ, a, b, code->GetAddr());
    return code;
  }
  // The intrinsic receives the two values first and the number of steps last.
  code->PushParam(a);
  code->PushParam(b);
  code->PushParam(m->GetAddr());
  code->CallIntrinsic(common.GetMainType() == kReal64Type ? Intrinsic::RuntimeDoubleAlmostEquals
                                                          : Intrinsic::RuntimeSingleAlmostEquals,
                      code->GetAddr());
  return code;
}

}  // namespace korvel
