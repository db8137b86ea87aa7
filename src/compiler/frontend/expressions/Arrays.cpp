#include "compiler/frontend/expressions/Arrays.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <vector>

#include "abi/Intrinsics.h"
#include "abi/RuntimeLayout.h"
#include "abi/RuntimeRecords.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/OperatorMethods.h"
#include "compiler/frontend/expressions/Operators.h"
#include "compiler/frontend/expressions/Overloads.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

namespace {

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
    // The code is set even on refusal, because AllocateNewArray reports the type and then goes on
    // to use it.
    default: *code = C::kInt32; return false;
  }
}

// A constant bound as a 64-bit value, whatever its width.
int64_t UpperBound(const ConstantValue& value) {
  if (value.StoredKind() == ConstantValue::kStoredSInt64) return value.SInt64();
  return value.SInt32();
}

}  // namespace

// Answers -1 for an element type that ElementCode refuses, so the Int32 code written there does
// not pass for a real one.
int32_t ArrayElementTypeCode(const IRDataType& element) {
  ArrayElementCode code;
  return ElementCode(element.GetMainType(), &code) ? static_cast<int32_t>(code) : -1;
}

// Reports at most one error for a bound. Each test relies on the one before: the value is read
// only once the bound is known to be an integer constant. The lowest bound let through is -1, the
// upper bound of an empty array.
bool ValidateArrayUbound(SemBase* bound) {
  ErrorCode refusal = ErrorCode::None;
  if (!bound->GetType().IsInteger()) {
    refusal = ErrorCode::NonIntArrayBounds;
  } else if (!bound->IsConstant()) {
    refusal = ErrorCode::ArrayBoundsMustBeConstant;
  } else {
    const int64_t value = UpperBound(bound->GetValue());
    // An unsigned constant above the signed range is stored as a negative one.
    const bool huge = value > INT32_MAX or (value < 0 and !bound->GetType().IsSigned());
    // A UInt32 of 3000000000 read as 32 bits is -1294967296, and 4294967295 is -1. The sign test
    // catches both; by value alone, the first would be reported as a negative size and the second
    // accepted as an empty array.
    if (huge) {
      refusal = ErrorCode::NonIntArrayBounds;
    } else if (value < -1) {
      refusal = ErrorCode::ArrayNegativeSize;
    }
  }
  if (refusal == ErrorCode::None) return true;
  Error(refusal, bound->GetSourceRange());
  return false;
}

// The answer is code whose address holds the new array. A refused bound or element type is
// reported without stopping, so the answer keeps its array type and the rest of the statement can
// still be compiled.
SemBase* AllocateNewArray(SemBase* bounds, SemBase* elementType) {
  if (!KV_CHECK(elementType)) return NewSemCode(IRDataType(), nullptr);
  std::vector<SemBase*> given = ListItems(bounds);
  // No bounds means an empty one-dimensional array, with a single upper bound of -1.
  if (given.empty()) given.push_back(NewSemValue(Int32Literal(-1), nullptr));
  const IRDataType element = elementType->GetType();
  const auto dimensions = static_cast<int32_t>(given.size());
  SemCode* array = NewSemCode(element.AsArray(dimensions), nullptr);
  array->SetSourceRange(SourceRange());
  // An element type that did not resolve gets no creation call; the bounds' code is kept, and the
  // result still has an array type.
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
  // The parameters are, in order, the structure's name (for structures only), the rank, the
  // structure's storage size or the code of any other element type, and the upper bounds. An Int32
  // array with the bounds 3 and 4 pushes 2, the Int32 code, 3 and 4.
  if (structure) array->PushParam(gContext->GetStringLiteral(element.ToString()));
  array->PushParam(Int32Literal(dimensions));
  array->PushParam(Int32Literal(structure ? element.StorageSize() : static_cast<int32_t>(code)));
  for (TacAddr* bound : upperBounds) array->PushParam(bound);
  array->CallIntrinsic(structure ? Intrinsic::RuntimeCreateStructureArray : Intrinsic::CreateArray,
                       array->GetAddr());
  return array;
}

namespace {

bool IsStructure(const IRDataType& type) { return type.GetMainType() == kStructureType; }

SourceRange RangeOf(SemBase* list) {
  const std::vector<SemBase*> items = ListItems(list);
  if (items.empty()) return SourceRange();
  return MergeSourceRange(items.front()->GetSourceRange(), items.back()->GetSourceRange());
}

// The array of an operation, read through a reference and tested for nil. An array read from a
// variable is held by a reference of the operation's own when the statement's other parts may run
// script code, so that clearing the variable cannot free the array under the operation; a local
// variable that the statement does not write keeps its array itself: no other code can reach it.
SemBase* ArrayOperand(SemBase* array, const IRDataType& type, SemCode* code,
                      std::span<SemBase* const> statement) {
  const bool inVariable = array->IsValue() and !array->IsConstant() and
                          array->GetType().GetMainType() != kReferenceType;
  SemBase* value = CompileRefAs(array, type, code);
  const bool runs =
      std::ranges::any_of(statement, [](SemBase* part) { return MayRunScript({part}); });
  if (inVariable and runs and !KeepsValueThrough(value->GetAddr(), statement)) {
    // The copy is made only when all three conditions meet; otherwise the array is used where it
    // lies, which saves the Lock for something as plain as a(i).
    SemBase* held = code->NewTemp(type, nullptr, true, true);
    code->Store(value->GetAddr(), held->GetAddr());
    code->AddLine(TacOpcode::Lock, held->GetAddr());
    value = held;
  }
  // The nil test goes into the code at once, so it runs before the table is read and before the
  // subscripts or values that the callers convert next.
  return FlattenExpression(CheckForNil(value), code);
}

SemBase* ArrayOperand(SemBase* array, const IRDataType& type, SemCode* code,
                      std::initializer_list<SemBase*> statement) {
  return ArrayOperand(array, type, code, std::span<SemBase* const>(statement));
}

// The Ptr temporary that holds the array's implementation table.
SemBase* LoadTable(SemCode* code, SemBase* array) {
  SemBase* table = code->NewTemp(IRDataType(kPtrType), nullptr, true, false);
  // Reads through the array's own address, so this line must come after the nil test that
  // ArrayOperand emits.
  code->AddLine(TacOpcode::Peek, array->GetAddr(), LayoutOffset(LayoutField::ArrayTable),
                table->GetAddr());
  return table;
}

// One routine of the table, in a Ptr temporary of its own.
SemBase* LoadEntry(SemCode* code, SemBase* table, LayoutField entry) {
  SemBase* routine = code->NewTemp(IRDataType(kPtrType), nullptr, true, false);
  code->AddLine(TacOpcode::Peek, table->GetAddr(), LayoutOffset(entry), routine->GetAddr());
  return routine;
}

SemBase* LoadRoutine(SemCode* code, SemBase* array, LayoutField entry) {
  return LoadEntry(code, LoadTable(code, array), entry);
}

// What a call of an element's read or write tells the back end of the entry it calls, so that it
// may reach the element in place.
TacAddr* EntryOperand(LayoutField entry) { return Int32Literal(static_cast<int32_t>(entry)); }

// A structure travels by its address.
SemBase* Passed(SemBase* value, const IRDataType& element, SemCode* code) {
  if (!IsStructure(element)) return value;
  SemBase* address = code->NewTemp(element.AsReference(), nullptr, true, false);
  code->AddLine(TacOpcode::Varptr, value->GetAddr(), nilTacAddr, address->GetAddr());
  return address;
}

// Pushes the array, the leading operands and the subscripts, converted to Int32; false after a
// reported error.
bool PushArrayArguments(SemBase* array, std::initializer_list<SemBase*> leading,
                        SemBase* subscripts, SemCode* code) {
  const int32_t dimensions = array->GetType().Dereferenced().GetDimensions();
  if (!KV_CHECK_AS(dimensions > 0, "0 < dimensions")) return false;
  // Without subscripts nothing is pushed at all, whereas a wrong count is found only after the
  // pushes. Either way the error is out by then, and the callers finish their code regardless of
  // the answer.
  if (!subscripts) {
    Error(ErrorCode::NotEnoughDimensions, array->GetSourceRange());
    return false;
  }
  // Every subscript is converted before the first push. In a(f(x)) the call of f pushes a
  // parameter of its own, which would otherwise land between the array and the subscripts.
  std::vector<TacAddr*> converted;
  for (SemBase* subscript : ListItems(subscripts)) {
    converted.push_back(CompileRefAs(subscript, IRDataType(kSInt32Type), code)->GetAddr());
  }
  // The array goes first and the subscripts last; for an element write the stored value comes
  // between them.
  code->PushParam(array->GetAddr());
  for (SemBase* operand : leading) code->PushParam(operand->GetAddr());
  for (TacAddr* subscript : converted) code->PushParam(subscript);
  const auto given = static_cast<int32_t>(converted.size());
  if (given == dimensions) return true;
  Error(given < dimensions ? ErrorCode::NotEnoughDimensions : ErrorCode::TooManyDimensions,
        RangeOf(subscripts));
  return false;
}

}  // namespace

namespace {

// The checks that raise a host exception and otherwise do nothing: what follows them is left
// undone, and no script code runs before it is.
bool OnlyRaises(const TacLine& line) {
  // The first operand of an Intrinsic line is the routine's number. If it is no constant the
  // routine is unknown, and the line counts as one that may run script code.
  if (!line.opA->IsConstant()) return false;
  const auto routine = static_cast<Intrinsic>(line.opA->GetValue().SInt32());
  return routine == Intrinsic::RuntimeNilObject or routine == Intrinsic::RaiseOutOfBoundsException;
}

}  // namespace

bool MayRunScript(std::initializer_list<SemBase*> values) {
  for (SemBase* list : values) {
    for (SemBase* value : ListItems(list)) {
      TacBlock* lines = value->Code();
      if (!lines) continue;
      for (const TacLine& line : *lines) {
        // Judged by opcode alone, without following calls. An element access through CallArrayPtr
        // does not count by itself, whereas the built-in methods end in CallPtr and do. An opcode
        // for a new kind of call that can reach script code belongs in this list, or ArrayOperand
        // may leave an array unheld that the call could free.
        switch (line.opcode) {
          case TacOpcode::Intrinsic:
            // This break leaves only the switch, so the scan goes on with the next line.
            if (OnlyRaises(line)) break;
            return true;
          case TacOpcode::Call:
          case TacOpcode::CallPtr:
          case TacOpcode::CallVirtual:
          // The two lock opcodes count because giving up a reference can end an object's life, and
          // that can run code.
          case TacOpcode::Unlock:
          case TacOpcode::SwapLocks: return true;
          default: break;
        }
      }
    }
  }
  return false;
}

SemBase* CheckForNil(SemBase* expression) {
  if (!KV_CHECK(expression)) return expression;
  if (!gContext->mPragmas.mNilObjectChecking) return expression;
  // A reference is never nil: what it refers to is tested.
  const IRDataType type = expression->GetType().Dereferenced();
  SemCode* code = NewSemCode(IRDataType(), &expression->GetSourceRange());
  SemBase* value = CompileRefAs(expression, type, code);
  code->SetResult(value);
  TacAddr* present = NewLabel();
  code->AddLine(TacOpcode::IfNEI, value->GetAddr(), gZeroOperand, present);
  code->CallIntrinsic(Intrinsic::RuntimeNilObject);
  code->Place(present);
  return code;
}

// The array is evaluated and tested first, then the routine is loaded, then the subscripts are
// converted and pushed. The result has the element's type, except that a structure is answered by
// reference, so that its fields can be used in place.
SemBase* GetArrayElement(SemBase* array, SemBase* subscripts) {
  if (!KV_CHECK(array)) return NewSemCode(IRDataType(kSInt32Type), nullptr);
  const IRDataType type = array->GetType().Dereferenced();
  if (type.IsArray()) {
    const IRDataType element = type.AsElement();
    const SourceRange range = subscripts
                                  ? MergeSourceRange(array->GetSourceRange(), RangeOf(subscripts))
                                  : array->GetSourceRange();
    SemCode* code = NewSemCode(IsStructure(element) ? element.AsReference() : element, &range);
    SemBase* operand = ArrayOperand(array, type, code, {subscripts});
    ResetReturnTemp(code->Result(), code);
    const LayoutField entry = gContext->mPragmas.mBoundsChecking ? LayoutField::ArrayGetChecked
                                                                 : LayoutField::ArrayGetUnchecked;
    SemBase* routine = LoadRoutine(code, operand, entry);
    PushArrayArguments(operand, {}, subscripts, code);
    code->AddLine(TacOpcode::CallArrayPtr, routine->GetAddr(), EntryOperand(entry),
                  code->GetAddr());
    return code;
  }
  if (MethodSymbol* method =
          LookupOperatorMethod(array, WellKnownName(KnownName::OperatorSubscript), subscripts,
                               kRequireFunctionResult, kPlainCall)) {
    return CompileCall(method, CheckForNilObject(array), subscripts);
  }
  Error(ErrorCode::SubscriptNonArray, array->GetSourceRange());
  return NewSemCode(array->GetType(), nullptr);
}

// Emits the write into the caller's code. The value is converted before the subscripts, and both
// are named to ArrayOperand, so that script code run by either cannot free the array before the
// write.
void SetArrayElementValue(SemBase* array, SemBase* subscripts, SemBase* value, SemCode* code) {
  if (!KV_CHECK(array) or !KV_CHECK(value) or !KV_CHECK(code)) return;
  const IRDataType type = array->GetType().Dereferenced();
  if (type.IsArray()) {
    const IRDataType element = type.AsElement();
    SemBase* operand = ArrayOperand(array, type, code, {subscripts, value});
    SemBase* stored = Passed(CompileRefAs(value, element, code), element, code);
    const LayoutField entry = gContext->mPragmas.mBoundsChecking ? LayoutField::ArraySetChecked
                                                                 : LayoutField::ArraySetUnchecked;
    SemBase* routine = LoadRoutine(code, operand, entry);
    PushArrayArguments(operand, {stored}, subscripts, code);
    code->AddLine(TacOpcode::CallArrayPtr, routine->GetAddr(), EntryOperand(entry));
    return;
  }
  // The value becomes the last argument: m(1, 2) = v calls the method with 1, 2, v. The subscripts
  // are cloned because appending to them would link the value into the caller's own list.
  SemBase* arguments = AppendSem(subscripts ? subscripts->Clone() : nullptr, value);
  if (MethodSymbol* method =
          LookupOperatorMethod(array, WellKnownName(KnownName::OperatorSubscript), arguments,
                               kProhibitFunctionResult, kAssignmentCall)) {
    code->Append(CompileCall(method, CheckForNilObject(array), arguments));
    return;
  }
  Error(ErrorCode::SubscriptNonArray, array->GetSourceRange());
}

SemBase* CompileRedim(SemBase* array, SemBase* bounds) {
  SemCode* code = UnplacedCode();
  if (!KV_CHECK(array)) return code;
  const IRDataType type = array->GetType().Dereferenced();
  if (!type.IsArray()) {
    if (MethodSymbol* method = LookupOperatorMethod(array, WellKnownName(KnownName::OperatorRedim),
                                                    bounds, kProhibitFunctionResult, kPlainCall)) {
      return CompileCall(method, CheckForNilObject(array), bounds);
    }
    Error(ErrorCode::SubscriptNonArray, array->GetSourceRange());
    return code;
  }
  // The count is compared before any code is made, so a mismatch leaves the code empty. Bounds may
  // be run-time values here, unlike those of a declaration, so ValidateArrayUbound is not asked.
  const auto given = static_cast<int32_t>(ListItems(bounds).size());
  if (given != type.GetDimensions()) {
    Error(given < type.GetDimensions() ? ErrorCode::NotEnoughDimensions
                                       : ErrorCode::TooManyDimensions,
          array->GetSourceRange());
    return code;
  }
  SemBase* operand = ArrayOperand(array, type, code, {bounds});
  SemBase* routine = LoadRoutine(code, operand, LayoutField::ArrayRedim);
  PushArrayArguments(operand, {}, bounds, code);
  code->AddLine(TacOpcode::CallArrayPtr, routine->GetAddr());
  return code;
}

SemBase* CompileUBoundFunction(SemBase* arguments) {
  SemCode* code = NewSemCode(IRDataType(kSInt32Type), nullptr);
  const std::vector<SemBase*> given = ListItems(arguments);
  if (given.empty()) {
    ErrorAtCurrentLine(ErrorCode::NotEnoughParameters);
    return code;
  }
  const IRDataType type = given[0]->GetType().Dereferenced();
  if (!type.IsArray()) {
    Error(ErrorCode::IncompatibleParameterList, given[0]->GetSourceRange());
    return NewSemCode(given[0]->GetType(), nullptr);
  }
  code->SetSourceRange(
      MergeSourceRange(given.front()->GetSourceRange(), given.back()->GetSourceRange()));
  SemBase* operand = ArrayOperand(given[0], type, code, {given.size() > 1 ? given[1] : nullptr});
  TacAddr* dimension = gOneOperand;
  if (given.size() > 1) {
    dimension = CompileRefAs(given[1], IRDataType(kSInt32Type), code)->GetAddr();
  }
  if (given.size() > 2) Error(ErrorCode::TooManyParameters, given[2]->GetSourceRange());
  EmitUpperBound(code, operand, dimension, code->GetAddr());
  return code;
}

// The array must have passed the nil test already, since its table is read at once. LastIndex uses
// this too: for an empty array the bound is -1, so Append inserts at 0.
void EmitUpperBound(SemCode* code, SemBase* array, TacAddr* dimension, TacAddr* result) {
  SemBase* routine = LoadRoutine(code, array, LayoutField::ArrayUBound);
  code->PushParam(array->GetAddr());
  code->PushParam(dimension);
  code->AddLine(TacOpcode::CallArrayPtr, routine->GetAddr(), EntryOperand(LayoutField::ArrayUBound),
                result);
}

// Neither side is tested for nil, because nil is a legal operand. In a = Nil the right side takes
// the type of a, so that both operands are compared as arrays.
SemBase* ArrayBinop(SemBase* left, int32_t op, SemBase* right) {
  const SourceRange range = MergeSourceRange(left->GetSourceRange(), right->GetSourceRange());
  SemCode* code = NewSemCode(IRDataType(kBooleanType), &range);
  IRDataType leftType = left->GetType().Dereferenced();
  IRDataType rightType = right->GetType().Dereferenced();
  KV_CHECK(leftType.IsArray() or rightType.IsArray(), "an array operand");
  // Nil becomes a nil array of the other side's type.
  if (leftType.GetMainType() == kNilType) leftType = rightType;
  if (rightType.GetMainType() == kNilType) rightType = leftType;
  SemBase* a = CompileRefAs(left, leftType, code);
  SemBase* b = CompileRefAs(right, rightType, code);
  if (op == '=') {
    code->AddLine(TacOpcode::EQ, a->GetAddr(), b->GetAddr(), code->GetAddr());
  } else if (op == kOperatorNE) {
    code->AddLine(TacOpcode::NE, a->GetAddr(), b->GetAddr(), code->GetAddr());
  } else {
    Error(ErrorCode::UndefinedOperator, range);
  }
  return code;
}

bool FindArrayElementType(SemBase* expression, IRDataType* element) {
  const IRDataType type = expression->GetType().Dereferenced();
  if (!type.IsArray()) return false;
  *element = type.AsElement();
  return true;
}

namespace {

// One built-in method: the array, its arguments and its element type give the call's code, or
// null with the refusal in failure.
struct ArrayMethod {
  const char* name;
  // HandleArrayMethodCall compares this with the usage. It has to be true exactly for the handlers
  // that pass a result type to Begin.
  bool yieldsValue;
  SemCode* (*handler)(SemBase* array, const std::vector<SemBase*>& arguments,
                      const IRDataType& element, ErrorCode* failure);
};

bool Accepts(const IRDataType& parameter, SemBase* argument) {
  return ParamAndArgAreCompatible(parameter, argument->GetType());
}

// Numbers and strings; an enumeration is an integer, and sorts as one.
bool IsSortable(const IRDataType& element) {
  // Relies on the order of MainType, in which the sortable types lie in one run from kSInt8Type to
  // kStringType. A type with a declaration passes only if that is an enumeration.
  const MainType type = element.GetMainType();
  return type >= kSInt8Type and type <= kStringType and
         (!element.Declaration() or element.Declaration()->IsA(Symbol::kEnum));
}

// The code of a method, with the array taken once for all its calls.
struct MethodCode {
  SemCode* code;
  SemBase* array;
  SemBase* table;
};

// Handlers call this after their argument checks, so a refused call builds no code. All the
// arguments go to ArrayOperand, which holds the array if one of them may run script code.
MethodCode Begin(SemBase* array, const IRDataType& resultType,
                 const std::vector<SemBase*>& arguments) {
  SemCode* code = NewSemCode(resultType, nullptr);
  code->SetSourceRange(SourceRange());
  if (!resultType.IsNoType()) ResetReturnTemp(code->Result(), code);
  SemBase* operand = ArrayOperand(array, array->GetType().Dereferenced(), code,
                                  std::span<SemBase* const>(arguments));
  return {code, operand, nullptr};
}

SemBase* Table(MethodCode& method) {
  // The table is read at its first use, and later calls in the same code share the temporary.
  if (!method.table) method.table = LoadTable(method.code, method.array);
  return method.table;
}

// Calls one entry of the table with the array and the operands; the result is the code's own.
void CallEntry(MethodCode& method, LayoutField entry, std::initializer_list<TacAddr*> operands,
               TacAddr* result = nilTacAddr) {
  // The operands must be finished addresses by now: the routine is loaded and everything is pushed
  // in one run, with nothing evaluated in between. Unlike an element access this ends in a plain
  // CallPtr, which MayRunScript counts.
  SemBase* routine = LoadEntry(method.code, Table(method), entry);
  method.code->PushParam(method.array->GetAddr());
  for (TacAddr* operand : operands) method.code->PushParam(operand);
  method.code->AddLine(TacOpcode::CallPtr, routine->GetAddr(), nilTacAddr, result);
}

SemBase* LastIndex(MethodCode& method) {
  SemBase* last = method.code->NewTemp(IRDataType(kSInt32Type), nullptr, true, false);
  EmitUpperBound(method.code, method.array, gOneOperand, last->GetAddr());
  return last;
}

SemBase* Converted(SemBase* argument, const IRDataType& type, SemCode* code) {
  return CompileRefAs(argument, type, code);
}

SemCode* Append(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType& element,
                ErrorCode* failure) {
  // The comma expression stores the reason in failure and answers null; HandleArrayMethodCall
  // passes that reason on.
  if (arguments.empty()) return *failure = ErrorCode::NotEnoughParameters, nullptr;
  if (arguments.size() > 1) return *failure = ErrorCode::TooManyParameters, nullptr;
  if (!Accepts(element, arguments[0]))
    return *failure = ErrorCode::IncompatibleParameterList, nullptr;
  MethodCode method = Begin(array, IRDataType(), arguments);
  SemBase* value = Passed(Converted(arguments[0], element, method.code), element, method.code);
  // Read after the value is converted, because the conversion may run code that changes the
  // array's length. An array with the elements 0 to 2 gives 2, and the insertion goes to 3.
  SemBase* last = LastIndex(method);
  method.code->AddLine(TacOpcode::Add, last->GetAddr(), gOneOperand, last->GetAddr());
  CallEntry(method, LayoutField::ArrayInsert, {last->GetAddr(), value->GetAddr()});
  return method.code;
}

SemCode* Insert(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType& element,
                ErrorCode* failure) {
  // The order of the tests decides the error: with three arguments and an unfit index, the index
  // is reported and not the count.
  if (arguments.size() < 2) return *failure = ErrorCode::NotEnoughParameters, nullptr;
  if (!Accepts(IRDataType(kSInt32Type), arguments[0])) {
    return *failure = ErrorCode::IncompatibleParameterList, nullptr;
  }
  if (arguments.size() > 2) return *failure = ErrorCode::TooManyParameters, nullptr;
  if (!Accepts(element, arguments[1]))
    return *failure = ErrorCode::IncompatibleParameterList, nullptr;
  MethodCode method = Begin(array, IRDataType(), arguments);
  SemBase* index = Converted(arguments[0], IRDataType(kSInt32Type), method.code);
  SemBase* value = Passed(Converted(arguments[1], element, method.code), element, method.code);
  CallEntry(method, LayoutField::ArrayInsert, {index->GetAddr(), value->GetAddr()});
  return method.code;
}

SemCode* Remove(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType&,
                ErrorCode* failure) {
  if (arguments.empty()) return *failure = ErrorCode::NotEnoughParameters, nullptr;
  if (arguments.size() > 1) return *failure = ErrorCode::TooManyParameters, nullptr;
  if (!Accepts(IRDataType(kSInt32Type), arguments[0])) {
    return *failure = ErrorCode::IncompatibleParameterList, nullptr;
  }
  MethodCode method = Begin(array, IRDataType(), arguments);
  SemBase* index = Converted(arguments[0], IRDataType(kSInt32Type), method.code);
  CallEntry(method, LayoutField::ArrayRemove, {index->GetAddr()});
  return method.code;
}

SemCode* Pop(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType& element,
             ErrorCode* failure) {
  if (!arguments.empty()) return *failure = ErrorCode::TooManyParameters, nullptr;
  MethodCode method = Begin(array, element, arguments);
  SemCode* code = method.code;
  SemBase* last = LastIndex(method);
  SemBase* read = LoadEntry(code, Table(method), LayoutField::ArrayGetChecked);
  code->PushParam(method.array->GetAddr());
  code->PushParam(last->GetAddr());
  if (IsStructure(element)) {
    SemBase* address = code->NewTemp(element.AsReference(), nullptr, true, false);
    code->AddLine(TacOpcode::CallArrayPtr, read->GetAddr(), nilTacAddr, address->GetAddr());
    // The read answered an address, so the structure is copied into the result now, before
    // ArrayRemove takes the element away.
    code->AddLine(TacOpcode::Peek, address->GetAddr(), nilTacAddr, code->GetAddr());
  } else {
    code->AddLine(TacOpcode::CallArrayPtr, read->GetAddr(), nilTacAddr, code->GetAddr());
  }
  CallEntry(method, LayoutField::ArrayRemove, {last->GetAddr()});
  return code;
}

SemCode* Sort(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType& element,
              ErrorCode* failure) {
  if (!arguments.empty()) return *failure = ErrorCode::TooManyParameters, nullptr;
  if (!IsSortable(element)) return *failure = ErrorCode::UnsortableDataType, nullptr;
  MethodCode method = Begin(array, IRDataType(), arguments);
  CallEntry(method, LayoutField::ArraySort, {});
  return method.code;
}

SemCode* SortWith(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType& element,
                  ErrorCode* failure) {
  if (arguments.empty()) return *failure = ErrorCode::NotEnoughParameters, nullptr;
  // Each companion must be an array, of whatever element type; only the array that is sorted needs
  // sortable elements.
  for (SemBase* companion : arguments) {
    if (!companion->GetType().Dereferenced().IsArray()) {
      return *failure = ErrorCode::IncompatibleParameterList, nullptr;
    }
  }
  if (!IsSortable(element)) return *failure = ErrorCode::UnsortableDataType, nullptr;
  MethodCode method = Begin(array, IRDataType(), arguments);
  std::vector<TacAddr*> companions;
  for (SemBase* companion : arguments) {
    // Keeps the companion's element type but asks for one dimension, so an array of another rank
    // is left to CompileRefAs to judge.
    const IRDataType type = companion->GetType().Dereferenced().AsElement().AsArray(1);
    companions.push_back(Converted(companion, type, method.code)->GetAddr());
  }
  // Spelled out here because CallEntry takes operands that are listed at the call, while the
  // number of companions varies.
  SemBase* routine = LoadEntry(method.code, Table(method), LayoutField::ArraySortWith);
  method.code->PushParam(method.array->GetAddr());
  for (TacAddr* companion : companions) method.code->PushParam(companion);
  // The list ends with a nil pointer.
  method.code->PushParam(gContext->GetTypedLiteral(ConstantValue::Nil(), IRDataType(kPtrType)));
  method.code->AddLine(TacOpcode::CallPtr, routine->GetAddr());
  return method.code;
}

SemCode* IndexOf(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType& element,
                 ErrorCode* failure) {
  if (arguments.empty()) return *failure = ErrorCode::NotEnoughParameters, nullptr;
  if (!Accepts(element, arguments[0]))
    return *failure = ErrorCode::IncompatibleParameterList, nullptr;
  if (arguments.size() > 1 and !Accepts(IRDataType(kSInt32Type), arguments[1])) {
    return *failure = ErrorCode::IncompatibleParameterList, nullptr;
  }
  if (arguments.size() > 2) return *failure = ErrorCode::TooManyParameters, nullptr;
  MethodCode method = Begin(array, IRDataType(kSInt32Type), arguments);
  SemBase* value = Passed(Converted(arguments[0], element, method.code), element, method.code);
  // The start is converted after the value, in the order of the source; left out, it is 0.
  TacAddr* start = arguments.size() > 1
                       ? Converted(arguments[1], IRDataType(kSInt32Type), method.code)->GetAddr()
                       : gZeroOperand;
  CallEntry(method, LayoutField::ArrayIndexOf, {value->GetAddr(), start}, method.code->GetAddr());
  return method.code;
}

SemCode* Shuffle(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType&,
                 ErrorCode* failure) {
  if (!arguments.empty()) return *failure = ErrorCode::TooManyParameters, nullptr;
  MethodCode method = Begin(array, IRDataType(), arguments);
  CallEntry(method, LayoutField::ArrayShuffle, {});
  return method.code;
}

SemCode* UBound(SemBase* array, const std::vector<SemBase*>& arguments, const IRDataType&,
                ErrorCode*) {
  // Reports a surplus itself and goes on, so failure stays untouched and the caller still gets an
  // Int32 value. Only the first argument is kept, and no code is made for the others.
  if (arguments.size() > 1) Error(ErrorCode::TooManyParameters, arguments[1]->GetSourceRange());
  std::vector<SemBase*> used(arguments.begin(), arguments.begin() + (arguments.empty() ? 0 : 1));
  MethodCode method = Begin(array, IRDataType(kSInt32Type), used);
  TacAddr* dimension = used.empty()
                           ? gOneOperand
                           : Converted(used[0], IRDataType(kSInt32Type), method.code)->GetAddr();
  CallEntry(method, LayoutField::ArrayUBound, {dimension}, method.code->GetAddr());
  return method.code;
}

// Both entry points below find a method through this table, so a new one needs a handler and a row
// whose flag says whether it yields a value.
constexpr ArrayMethod kArrayMethods[] = {
    {"Append", false, &Append},  {"Insert", false, &Insert},   {"Remove", false, &Remove},
    {"Pop", true, &Pop},         {"Sort", false, &Sort},       {"SortWith", false, &SortWith},
    {"IndexOf", true, &IndexOf}, {"Shuffle", false, &Shuffle}, {"UBound", true, &UBound},
};

const ArrayMethod* FindArrayMethod(const KORVstring& name) {
  for (const ArrayMethod& method : kArrayMethods) {
    if (name == method.name) return &method;
  }
  return nullptr;
}

}  // namespace

bool IsArrayMethodName(const KORVstring& name) { return FindArrayMethod(name) != nullptr; }

// Answers the call's code, or null with the reason for a refusal in pending, which the caller has
// to report. The usage is settled before the handler runs: a.Pop alone as a statement gives
// CantIgnoreFunctionResult, and x = a.Append(1) gives SubReturnsNoValue.
SemBase* HandleArrayMethodCall(SemBase* array, SemBase* name, SemBase* arguments, ResultUsage usage,
                               ErrorCode* pending) {
  const ArrayMethod* method = FindArrayMethod(name->toString());
  if (!KV_CHECK(method, "an array method")) return nullptr;
  if (usage == kProhibitFunctionResult and method->yieldsValue) {
    *pending = ErrorCode::CantIgnoreFunctionResult;
    return nullptr;
  }
  if (usage == kRequireFunctionResult and !method->yieldsValue) {
    *pending = ErrorCode::SubReturnsNoValue;
    return nullptr;
  }
  IRDataType element;
  if (!KV_CHECK(FindArrayElementType(array, &element), "an array")) return nullptr;
  ErrorCode failure = ErrorCode::None;
  SemCode* code = method->handler(array, ListItems(arguments), element, &failure);
  // Written only on refusal, so a successful call leaves the caller's pending error as it was.
  if (!code) *pending = failure;
  return code;
}

}  // namespace korvel
