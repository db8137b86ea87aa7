/*
 * Compiles unary and binary operators, Is, IsA and pairs into intermediate code, or folds them
 * when the operands are constants. CompileBinop finds the common type of its operands and hands
 * delegates, objects, Variants and arrays to their own routines. What remains is folded, sent to
 * the string runtime calls, or emitted as one line chosen from the operator table. And, Or and Xor
 * share CompileLogicalOperation, which chooses between operator methods, Variant routines, integer
 * bits and Booleans that stop early. Operands are converted into the same code node that receives
 * the operation, so their code runs before it.
 */
#include "compiler/frontend/expressions/Operators.h"

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/StructureSymbol.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Classes.h"
#include "compiler/frontend/declarations/Types.h"
#include "compiler/frontend/expressions/Arrays.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Delegates.h"
#include "compiler/frontend/expressions/Folding.h"
#include "compiler/frontend/expressions/Objects.h"
#include "compiler/frontend/expressions/OperatorMethods.h"
#include "compiler/frontend/expressions/Variants.h"
#include "compiler/frontend/statements/Calls.h"
#include "support/Failure.h"

namespace korvel {

// ResultTypeOf gives these operators a Boolean result, and ObjectBinop sends them to the compare
// method. A further comparison would also need a case in CompileStringBinop and in CompareInto, as
// well as a row in the operator table.
bool IsComparison(int32_t op) {
  switch (op) {
    case '=':
    case kOperatorNE:
    case '<':
    case '>':
    case kOperatorLE:
    case kOperatorGE: return true;
    default: return false;
  }
}

namespace {

bool IsObject(const IRDataType& type) { return type.GetMainType() == kObjectType; }

// Empty code of the given type, used after an error so that the caller gets a node and not null.
SemBase* Placeholder(const IRDataType& type = IRDataType()) { return NewSemCode(type, nullptr); }

// The columns of the operator table, by the common type that the operands are converted to.
enum Column : uint8_t {
  kTruthColumn = 1 << 0,  // Boolean and Color
  kIntegerColumn = 1 << 1,
  kRealColumn = 1 << 2,
  kCurrencyColumn = 1 << 3,
  kPtrColumn = 1 << 4,
};

// Gives a single bit to test against a row's columns. Zero, for types such as strings or
// structures, matches no row, so the operation is refused.
uint8_t ColumnOf(const IRDataType& type) {
  const MainType main = type.GetMainType();
  if (main == kBooleanType || main == kColorType) return kTruthColumn;
  if (type.IsInteger()) return kIntegerColumn;
  if (type.IsFloat()) return kRealColumn;
  if (main == kCurrencyType) return kCurrencyColumn;
  if (main == kPtrType) return kPtrColumn;
  return 0;
}

// One opcode serves all columns of a row; the type of the converted operands tells what kind of
// arithmetic it is.
struct OperatorRow {
  int32_t op;
  TacOpcode opcode;
  uint8_t columns;  // where the operator is defined
  bool swapped;     // > and >= compare the right operand with the left
};

// The types whose values have an order. Booleans and Colors are left out, so they can be tested
// with = and <> but not with <, and cannot be added.
constexpr uint8_t kOrdered = kIntegerColumn | kRealColumn | kCurrencyColumn | kPtrColumn;
constexpr uint8_t kEveryColumn = kOrdered | kTruthColumn;

constexpr OperatorRow kOperatorRows[] = {
    {'+', TacOpcode::Add, kOrdered, false},
    {'-', TacOpcode::Sub, kOrdered, false},
    {'*', TacOpcode::Mul, kIntegerColumn | kRealColumn | kCurrencyColumn, false},
    {'/', TacOpcode::Div, kRealColumn | kCurrencyColumn, false},
    {'\\', TacOpcode::Div, kIntegerColumn, false},
    {kOperatorMod, TacOpcode::Mod, kIntegerColumn, false},
    {'^', TacOpcode::Pow, kRealColumn, false},
    {'=', TacOpcode::EQ, kEveryColumn, false},
    {kOperatorNE, TacOpcode::NE, kEveryColumn, false},
    {'<', TacOpcode::LT, kOrdered, false},
    {'>', TacOpcode::LT, kOrdered, true},
    {kOperatorLE, TacOpcode::LE, kOrdered, false},
    {kOperatorGE, TacOpcode::LE, kOrdered, true},
};

// Answers null for an operator without a row, which the caller has to test before it reads the
// row.
const OperatorRow* RowOf(int32_t op) {
  for (const OperatorRow& row : kOperatorRows) {
    if (row.op == op) return &row;
  }
  return nullptr;
}

// Strings are added and compared by the host; a comparison tests the three-way answer with 0.
SemBase* CompileStringBinop(SemBase* left, int32_t op, SemBase* right, SemCode* result,
                            const SourceRange& range) {
  const IRDataType string(kStringType);
  // Both conversions come before the first push, so no code of the right operand lies between the
  // two parameters.
  TacAddr* a = CompileRefAs(left, string, result)->GetAddr();
  TacAddr* b = CompileRefAs(right, string, result)->GetAddr();
  result->PushParam(a);
  result->PushParam(b);
  TacAddr* r = result->GetAddr();
  if (op == '+') {
    result->CallIntrinsic(Intrinsic::RuntimeAddString, r);
    return result;
  }
  // The three-way answer needs its own Int32 temporary, as the result itself is a Boolean here.
  // For "a" < "b" the order is negative, and order < 0 gives True.
  TacAddr* order = result->NewTemp(IRDataType(kSInt32Type), nullptr, true, true)->GetAddr();
  result->CallIntrinsic(Intrinsic::RuntimeStringCompare, order);
  switch (op) {
    case '<': result->AddLine(TacOpcode::LT, order, gZeroOperand, r); break;
    case '=': result->AddLine(TacOpcode::EQ, order, gZeroOperand, r); break;
    case '>': result->AddLine(TacOpcode::LT, gZeroOperand, order, r); break;
    case kOperatorLE: result->AddLine(TacOpcode::LE, order, gZeroOperand, r); break;
    case kOperatorNE: result->AddLine(TacOpcode::NE, order, gZeroOperand, r); break;
    case kOperatorGE: result->AddLine(TacOpcode::LE, gZeroOperand, order, r); break;
    // Reached by an operator such as * whose common type stays String.
    default: Error(ErrorCode::UndefinedOperator, range); break;
  }
  return result;
}

// The values index the tables in CompileLogicalOperation, so their order has to match the order of
// the entries there.
enum class Logical { kAnd, kOr, kXor };

SemBase* CompileBooleanOperation(SemBase* left, SemBase* right, Logical kind);

// Chooses the meaning of And, Or and Xor by the common type of the operands. Objects and Variants
// go to their own routines, integers work bit by bit, so 6 And 3 gives 2, and the rest is
// converted to Boolean.
SemBase* CompileLogicalOperation(SemBase* left, SemBase* right, Logical kind) {
  const IRDataType boolean(kBooleanType);
  if (!left || !right) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return Placeholder(boolean);
  }
  const IRDataType a = left->GetType().Dereferenced();
  const IRDataType b = right->GetType().Dereferenced();
  const IRDataType common = CommonOperandType(a, b);
  // An object and, say, a number may have no common type at all, yet the object's class can still
  // define the operator. So a missing common type is not an error while either side is an object.
  if (IsObject(common) || (common.IsNoType() && (IsObject(a) || IsObject(b)))) {
    constexpr SemBase* (*kObjectOperators[])(SemBase*, SemBase*) = {ObjectAnd, ObjectOr, ObjectXor};
    return kObjectOperators[static_cast<int>(kind)](left, right);
  }
  if (common.GetMainType() == kVariantType) {
    switch (kind) {
      case Logical::kAnd: return CompileVariantAnd(left, right);
      case Logical::kOr: return CompileVariantOr(left, right);
      case Logical::kXor: return CompileVariantXor(left, right);
    }
  }
  if (common.IsInteger()) {
    constexpr TacOpcode kOpcodes[] = {TacOpcode::BitAnd, TacOpcode::BitOr, TacOpcode::BitXor};
    return CompileBitwiseOperation(left, right, kOpcodes[static_cast<int>(kind)]);
  }
  return CompileBooleanOperation(left, right, kind);
}

// And, Or and Xor of Booleans; two constants fold.
SemBase* CompileBooleanOperation(SemBase* left, SemBase* right, Logical kind) {
  const IRDataType boolean(kBooleanType);
  const SourceRange range = MergeSourceRange(left->GetSourceRange(), right->GetSourceRange());
  // Both operands must already be Booleans. A constant of another type goes through the conversion
  // below instead.
  if (left->GetType().Dereferenced().GetMainType() == kBooleanType && left->IsConstant() &&
      right->GetType().Dereferenced().GetMainType() == kBooleanType && right->IsConstant()) {
    const bool x = left->GetValue().SInt32() != 0;
    const bool y = right->GetValue().SInt32() != 0;
    const bool value = kind == Logical::kAnd ? x && y : kind == Logical::kOr ? x || y : x != y;
    return NewSemValue(value ? gTrueOperand : gFalseOperand, &range);
  }
  SemCode* code = NewSemCode(boolean, &range);
  TacAddr* r = code->GetAddr();
  if (kind == Logical::kXor) {
    TacAddr* x = CompileRefAs(left, boolean, code)->GetAddr();
    TacAddr* y = CompileRefAs(right, boolean, code)->GetAddr();
    // Equality inverted: for True Xor True the first line stores True in r, and the second
    // compares it with False and stores False. Both operands are needed for the answer, so neither
    // is skipped.
    code->AddLine(TacOpcode::EQ, x, y, r);
    code->AddLine(TacOpcode::EQ, r, gFalseOperand, r);
    return code;
  }
  // The right operand's code comes after the test of the left one, so it runs only when it
  // decides the answer.
  const bool isAnd = kind == Logical::kAnd;
  TacAddr* decided = NewLabel();
  TacAddr* done = NewLabel();
  // Jumps to the label as soon as one operand settles the result: a False for And, a True for Or.
  const auto test = [&](SemBase* operand) {
    TacAddr* value = CompileRefAs(operand, boolean, code)->GetAddr();
    if (isAnd) {
      code->JumpIfFalse(value, decided);
    } else {
      code->JumpIfTrue(value, decided);
    }
  };
  // In False And f() the first test jumps to the decided label and f is never called. In True And
  // True neither test jumps, and the line after them stores True.
  test(left);
  test(right);
  code->Store(isAnd ? gTrueOperand : gFalseOperand, r);
  code->Jump(done);
  code->Place(decided);
  code->Store(isAnd ? gFalseOperand : gTrueOperand, r);
  code->Place(done);
  return code;
}

// Unsigned integers negate to their signed counterpart.
MainType NegatedType(MainType type) {
  switch (type) {
    case kUInt8Type: return kSInt8Type;
    case kUInt16Type: return kSInt16Type;
    case kUInt32Type: return kSInt32Type;
    case kUInt64Type: return kSInt64Type;
    default: return type;
  }
}

// The type of an operation's result. Integer division and Mod compute in Int32, and division
// (but of Currency) and powers in Double: for those the common type of the operands becomes it.
IRDataType ResultTypeOf(int32_t op, const IRDataType& typeA, const IRDataType& typeB,
                        IRDataType* common) {
  // Operands that already share an integer type keep it, so two Int64 values divide as Int64. For
  // 9.0 Mod 4 the common type moves from Double to Int32.
  if ((op == '\\' || op == kOperatorMod) && !common->IsInteger()) {
    return *common = IRDataType(kSInt32Type);
  }
  // Currency divided by Currency stays Currency, but a power of Currency is computed in Double, as
  // the table has Pow for reals alone.
  if (op == '^' || (op == '/' && common->GetMainType() != kCurrencyType)) {
    return *common = IRDataType(kReal64Type);
  }
  // The common type is left as Ptr here, so the operands are subtracted as pointers and just the
  // result is an Int32.
  if (op == '-' && typeA.Dereferenced().GetMainType() == kPtrType &&
      typeB.Dereferenced().GetMainType() == kPtrType) {
    // The distance between two pointers. A Ptr less an integer stays a Ptr, so that no address
    // passes through an Int32 where pointers are wider.
    return IRDataType(kSInt32Type);
  }
  // The common type stays as it was: the operands are compared in their own type, and only the
  // answer is Boolean.
  if (IsComparison(op)) return IRDataType(kBooleanType);
  return *common;
}

// An operation of numbers or pointers, one line from the operator table.
SemBase* CompileTableOperation(SemBase* left, int32_t op, SemBase* right, const IRDataType& common,
                               SemCode* result, const SourceRange& range) {
  const OperatorRow* row = RowOf(op);
  // A row marked swapped turns 5 > 3 into 3 < 5, which lets LT and LE serve all four ordering
  // operators.
  const bool swapped = row && row->swapped;
  SemBase* first = swapped ? right : left;
  SemBase* second = swapped ? left : right;
  // An integer added to or compared with a Ptr stays an integer: the back ends take it as a byte
  // offset or a number of the pointer's width, extended by its sign.
  const auto operandType = [&](SemBase* operand) {
    const IRDataType own = operand->GetType().Dereferenced();
    return common.GetMainType() == kPtrType && own.IsInteger() ? own : common;
  };
  TacAddr* a = CompileRefAs(first, operandType(first), result)->GetAddr();
  TacAddr* b = CompileRefAs(second, operandType(second), result)->GetAddr();
  // Refuses an operator that is missing from the table or has no meaning for the type. True + True
  // stops here, because the row of + lacks the truth column.
  if (!row || !(row->columns & ColumnOf(common))) {
    Error(ErrorCode::UndefinedOperator, range);
    return result;
  }
  result->AddLine(row->opcode, a, b, result->GetAddr());
  return result;
}

}  // namespace

// The order of the tests matters: types with operators of their own are handed over first, and
// what reaches the lines after them is folded or compiled as strings, numbers, pointers, Booleans
// or Colors.
SemBase* CompileBinop(SemBase* left, int32_t op, SemBase* right) {
  if (!left || !right) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return Placeholder();
  }
  const IRDataType typeA = left->GetType();
  const IRDataType typeB = right->GetType();
  IRDataType common = CommonOperandType(typeA, typeB);
  if (common.IsDelegate()) return DelegateBinop(left, op, right);
  // An object with an operand of an unrelated type, as in v * 2, may have no common type. It must
  // branch off before the type mismatch error, so that the class of v can be asked for a method.
  if (IsObject(common) ||
      (common.IsNoType() && (IsObject(typeA.Dereferenced()) || IsObject(typeB.Dereferenced())))) {
    return ObjectBinop(left, op, right);
  }
  if (IsVariantOrNil(common)) return VariantBinop(left, op, right);
  if (common.IsArray()) return ArrayBinop(left, op, right);

  const SourceRange range = MergeSourceRange(left->GetSourceRange(), right->GetSourceRange());
  if (common.IsNoType()) {
    TypeMismatchError(range, typeA, typeB);
    return Placeholder();
  }
  // This stands before the folding, so comparing two floating-point constants is warned about too.
  if (common.IsFloat() && (op == '=' || op == kOperatorNE)) {
    Warning(WarningCode::FloatingPointComparison, range,
            {{KORVstring("Operator"), KORVstring(op == '=' ? "=" : "<>")}});
  }
  const IRDataType operandsCommon = common;
  // May change the common type, which is why the operands' own one is kept above. For 7 / 2 it
  // goes from an integer type to Double, so the constants fold to 3.5 and not to 3.
  const IRDataType resultType = ResultTypeOf(op, typeA, typeB, &common);
  // Constants fold in the type the operation computes in, so that they give what variables
  // would; operands that no number can stand for are left to the operation to refuse.
  if (left->IsConstant() && right->IsConstant() &&
      (common == operandsCommon || operandsCommon.IsNumeric())) {
    // Null means that the constants could not be folded, and the operation is compiled as for
    // variables.
    if (SemBase* folded = FoldConstantBinop(left, op, right, common, range)) return folded;
  }
  SemCode* result = NewSemCode(resultType, &range);
  ResetReturnTemp(result->Result(), result);
  // Tests the type after ResultTypeOf. Strings under / or ^ have moved to Double by now, so they
  // take the table path and are converted there.
  if (common.GetMainType() == kStringType) {
    return CompileStringBinop(left, op, right, result, range);
  }
  return CompileTableOperation(left, op, right, common, result, range);
}

SemBase* CompileAndOperation(SemBase* left, SemBase* right) {
  return CompileLogicalOperation(left, right, Logical::kAnd);
}

SemBase* CompileOrOperation(SemBase* left, SemBase* right) {
  return CompileLogicalOperation(left, right, Logical::kOr);
}

SemBase* CompileXorOperation(SemBase* left, SemBase* right) {
  return CompileLogicalOperation(left, right, Logical::kXor);
}

// Both operands must be given, as they are read at once; CompileLogicalOperation has tested them
// before it calls this. The result has the operands' common type.
SemBase* CompileBitwiseOperation(SemBase* left, SemBase* right, TacOpcode opcode) {
  const SourceRange range = MergeSourceRange(left->GetSourceRange(), right->GetSourceRange());
  const IRDataType common =
      CommonOperandType(left->GetType().Dereferenced(), right->GetType().Dereferenced());
  if (common.IsNoType()) {
    TypeMismatchError(range, left->GetType(), right->GetType());
    return Placeholder();
  }
  if (left->IsConstant() && right->IsConstant()) {
    int32_t op = 0;
    switch (opcode) {
      case TacOpcode::BitAnd: op = kOperatorAnd; break;
      case TacOpcode::BitOr: op = kOperatorOr; break;
      case TacOpcode::BitXor: op = kOperatorXor; break;
      default: break;
    }
    // An opcode other than the three above leaves op at 0 and skips folding, so it is emitted as
    // code.
    if (op) {
      if (SemBase* folded = FoldConstantBinop(left, op, right, common, range)) return folded;
    }
  }
  SemCode* code = NewSemCode(common, &range);
  TacAddr* a = CompileRefAs(left, common, code)->GetAddr();
  TacAddr* b = CompileRefAs(right, common, code)->GetAddr();
  code->AddLine(opcode, a, b, code->GetAddr());
  return code;
}

// Not depends on the operand's type: objects and Variants have their own routines, integers flip
// their bits, and anything else is converted to Boolean and inverted.
SemBase* CompileNotOperation(SemBase* operand) {
  const IRDataType boolean(kBooleanType);
  if (!operand) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return Placeholder(boolean);
  }
  const IRDataType type = operand->GetType().Dereferenced();
  if (IsObject(type)) return ObjectNot(operand);
  if (type.GetMainType() == kVariantType) return VariantNot(operand);
  if (type.IsInteger()) return IntegerNot(operand);
  if (type.GetMainType() == kBooleanType && operand->IsConstant()) {
    const SourceRange range = operand->GetSourceRange();
    return NewSemValue(operand->GetValue().SInt32() ? gFalseOperand : gTrueOperand, &range);
  }
  SemCode* code = NewSemCode(boolean, nullptr);
  TacAddr* value = CompileRefAs(operand, boolean, code)->GetAddr();
  // Inverts by comparing with False: True = False gives False, and False = False gives True.
  code->AddLine(TacOpcode::EQ, value, gFalseOperand, code->GetAddr());
  return code;
}

// Flips every bit, so Not 5 is -6 for a signed integer.
SemBase* IntegerNot(SemBase* operand) {
  const SourceRange range = operand->GetSourceRange();
  const IRDataType type = operand->GetType();
  if (operand->IsConstant()) {
    // Constants of 32 and 64 bits are folded, signed and unsigned ones each through a 64-bit type
    // of their own kind. Constants of 8 and 16 bits leave the switch and become code like a
    // variable.
    switch (type.GetMainType()) {
      case kSInt32Type:
      case kSInt64Type:
        return MakeSemValue<int64_t>(~ConvertSemValue<int64_t>(operand, type), type, range);
      case kUInt32Type:
      case kUInt64Type:
        return MakeSemValue<uint64_t>(~ConvertSemValue<uint64_t>(operand, type), type, range);
      default: break;
    }
  }
  // A reference to an integer, a ByRef parameter or a property, is read first.
  const IRDataType integer = type.Dereferenced();
  SemCode* code = NewSemCode(integer, &range);
  SemBase* value = CompileRefAs(operand, integer, code);
  if (!value->GetType().IsInteger()) {
    Error(ErrorCode::UndefinedOperator, value->GetSourceRange());
    return code;
  }
  // BitNot has one operand; nilTacAddr fills the unused second place, as it does for Negate.
  code->AddLine(TacOpcode::BitNot, value->GetAddr(), nilTacAddr, code->GetAddr());
  return code;
}

// Constants are handed on before the numeric test, since ConstantNegation refuses what is not a
// number by itself.
SemBase* CompileNegation(SemBase* operand) {
  if (!operand) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return Placeholder();
  }
  const IRDataType type = operand->GetType().Dereferenced();
  if (IsObject(type)) return ObjectNegation(operand);
  if (type.GetMainType() == kVariantType) return VariantNegation(operand);
  if (operand->IsConstant()) return ConstantNegation(operand);
  // What is not a number has no negation, and a structure's type no result without its
  // declaration.
  if (!type.IsNumeric()) {
    Error(ErrorCode::UndefinedOperator, operand->GetSourceRange());
    return NewSemCode(type, &operand->GetSourceRange());
  }
  // The result has the signed counterpart of the operand's type, while the operand is read in its
  // own type, so negating a UInt16 variable gives an Int16.
  SemCode* code =
      NewSemCode(IRDataType(NegatedType(type.GetMainType())), &operand->GetSourceRange());
  SemBase* value = CompileRefAs(operand, type, code);
  code->AddLine(TacOpcode::Negate, value->GetAddr(), nilTacAddr, code->GetAddr());
  return code;
}

// The operand must be a constant. Its negation becomes a literal of the type from NegatedType, so
// a UInt8 of 5 turns into an Int8 of -5.
SemBase* ConstantNegation(SemBase* operand) {
  if (!KV_CHECK_AS(operand, "arg") || !KV_CHECK_AS(operand->IsConstant(), "arg->IsConstant()")) {
    return Placeholder();
  }
  const IRDataType type = operand->GetType();
  const ConstantValue value = operand->GetValue();
  const MainType negated = NegatedType(type.GetMainType());
  ConstantValue result;
  switch (type.GetMainType()) {
    case kSInt8Type:
    case kUInt8Type:
    case kSInt16Type:
    case kUInt16Type:
    case kSInt32Type:
    case kUInt32Type: {
      // Two's complement, so the smallest value of a width negates to itself.
      const uint32_t bits = 0U - static_cast<uint32_t>(value.SInt32());
      const int32_t narrowed = negated == kSInt8Type    ? static_cast<int8_t>(bits)
                               : negated == kSInt16Type ? static_cast<int16_t>(bits)
                                                        : static_cast<int32_t>(bits);
      result = ConstantValue(narrowed);
      break;
    }
    case kSInt64Type:
    case kUInt64Type:
    case kCurrencyType:
      // Currency shares this case because its value is read as a 64-bit integer too, and changing
      // that integer's sign changes the amount's sign.
      result = ConstantValue(static_cast<int64_t>(0U - static_cast<uint64_t>(value.SInt64())));
      break;
    case kReal32Type: result = ConstantValue(-value.Real32()); break;
    case kReal64Type: result = ConstantValue(-value.Real64()); break;
    default:
      Error(ErrorCode::UndefinedOperator, operand->GetSourceRange());
      return Placeholder(type);
  }
  return NewSemValue(gContext->GetTypedLiteral(result, IRDataType(negated)),
                     &operand->GetSourceRange());
}

// Tests identity and never calls a compare method, unlike = on objects. Two separate objects with
// equal contents therefore give False.
SemBase* CompileIs(SemBase* left, SemBase* right) {
  const IRDataType boolean(kBooleanType);
  if (!left || !right) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return Placeholder(boolean);
  }
  SemCode* code = NewSemCode(boolean, nullptr);
  // References are compared, a Variant's too.
  for (SemBase* operand : {left, right}) {
    // The type behind a ByRef operand counts. Numbers, strings and other values without a
    // reference are refused, whichever side they stand on.
    const MainType main = operand->GetType().Dereferenced().GetMainType();
    if (main != kObjectType && main != kArrayType && main != kVariantType && main != kNilType) {
      Error(ErrorCode::MustUseObjectsWithIs, operand->GetSourceRange());
      return Placeholder(boolean);
    }
  }
  SemBase* a = CompileRefAs(left, left->GetType().Dereferenced(), code);
  SemBase* b = CompileRefAs(right, right->GetType().Dereferenced(), code);
  if (!KV_CHECK_AS(a, "opA") || !KV_CHECK_AS(b, "opB")) return code;
  code->AddLine(TacOpcode::EQ, a->GetAddr(), b->GetAddr(), code->GetAddr());
  return code;
}

// Compiles a run-time test of the value against the type that the second expression names. The
// value is first converted to a plain Object, so both runtime routines get the same kind of
// argument.
SemBase* CompileIsA(SemBase* value, SemBase* type) {
  const IRDataType boolean(kBooleanType);
  if (!KV_CHECK_AS(value, "exp") || !KV_CHECK(type)) return Placeholder(boolean);
  SemCode* code = NewSemCode(boolean, nullptr);
  SemBase* object = CompileRefAs(value, IRDataType(kObjectType), code);
  const IRDataType tested = type->GetType();
  if (!IsObject(tested)) {
    Error(ErrorCode::NoClassByThatName, type->GetSourceRange());
    return Placeholder();
  }
  DeclarationSymbol* declaration = tested.Declaration();
  // A type without a declaration is plain Object, which any object is. The test then only asks
  // whether the reference is not nil.
  if (!declaration) {
    code->AddLine(TacOpcode::NE, object->GetAddr(), gZeroOperand, code->GetAddr());
    return code;
  }
  SemCode* record = TypeTestRecord(declaration);
  // A delegate type is tested by another routine than a class or interface, because TypeTestRecord
  // yields a signature for it and not a class record.
  const Intrinsic routine = declaration->IsA(Symbol::kDelegate) ? Intrinsic::RuntimeDelegateIsA
                                                                : Intrinsic::RuntimeObjectIsa;
  if (!KV_CHECK_AS(record, "classRec")) return code;
  TacAddr* recordAddr = record->GetAddr();
  // The record's code has to run before its address is pushed. The object is pushed first and the
  // record second.
  code->Append(record);
  code->PushParam(object->GetAddr());
  code->PushParam(recordAddr);
  code->CallIntrinsic(routine, code->GetAddr());
  return code;
}

// Builds left : right as a new Pair object, with the left operand as the constructor's first
// argument and the right one as its second.
SemBase* CompilePair(SemBase* left, SemBase* right) {
  if (!left || !right) {
    ErrorAtCurrentLine(ErrorCode::Syntax);
    return Placeholder();
  }
  // The error does not end the compilation of the pair, so the expression keeps its type and the
  // code around it can still be checked.
  if (gContext->mSandbox) {
    Error(ErrorCode::KvScriptSandboxPairs,
          MergeSourceRange(left->GetSourceRange(), right->GetSourceRange()));
  }
  SemBase* pair = CompileType(NewSemIdentifier(KORVstring("Pair")));
  if (!pair) return Placeholder();
  return CompileNew(pair, AppendSem(left, right), true);
}

}  // namespace korvel
