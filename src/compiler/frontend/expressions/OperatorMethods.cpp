/*
 * Compiles operators on objects into calls of methods that the operands' classes declare, and =
 * and <> of delegates into a runtime call. A binary operator asks the left operand's class first,
 * then the right one's with receiver and argument exchanged. A comparison searches in the same
 * order, then tests the method's answer against zero, or compares the references when neither
 * class has a method. LookupOperatorMethod does the searching for unary, binary and comparison
 * operators alike. An undefined operator is reported and still answered with a code node, so
 * compiling can go on.
 */
#include "compiler/frontend/expressions/OperatorMethods.h"

#include <utility>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/Scopes.h"
#include "compiler/core/tac/TacAddr.h"
#include "compiler/frontend/declarations/Access.h"
#include "compiler/frontend/declarations/ObjectAccess.h"
#include "compiler/frontend/expressions/Calls.h"
#include "compiler/frontend/expressions/Conversions.h"
#include "compiler/frontend/expressions/Operators.h"
#include "compiler/frontend/expressions/Overloads.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// The range an error about both operands points at. Both are dereferenced, so neither may be null.
SourceRange Across(SemBase* left, SemBase* right) {
  return MergeSourceRange(left->GetSourceRange(), right->GetSourceRange());
}

// Answers empty code instead of null, so that the caller still has a node to work with after the
// error.
SemCode* Undefined(const SourceRange& range, const IRDataType& type = IRDataType()) {
  Error(ErrorCode::UndefinedOperator, range);
  return NewSemCode(type, nullptr);
}

// Each arithmetic operator's method on the left operand's class and on the right one's.
struct OperatorNames {
  int32_t op;
  KnownName left;
  KnownName right;
};
// ObjectBinop searches this table before it tries the comparisons, so an operator listed here
// never reaches Operator_Compare.
constexpr OperatorNames kArithmetic[] = {
    {'+', KnownName::OperatorAdd, KnownName::OperatorAddRight},
    {'-', KnownName::OperatorSubtract, KnownName::OperatorSubtractRight},
    {'*', KnownName::OperatorMultiply, KnownName::OperatorMultiplyRight},
    {'/', KnownName::OperatorDivide, KnownName::OperatorDivideRight},
    {'\\', KnownName::OperatorIntegerDivide, KnownName::OperatorIntegerDivideRight},
    {kOperatorMod, KnownName::OperatorModulo, KnownName::OperatorModuloRight},
    {'^', KnownName::OperatorPower, KnownName::OperatorPowerRight},
};

// For v * 2 the class of v is asked for OperatorMultiply with 2. For 2 * v the left operand has no
// class, so the class of v is asked for OperatorMultiplyRight with 2.
SemBase* ObjectBinaryOperatorCall(SemBase* left, SemBase* right, KnownName name,
                                  KnownName rightName) {
  if (MethodSymbol* method = LookupOperatorMethod(left, WellKnownName(name), right,
                                                  kRequireFunctionResult, kPlainCall)) {
    return CompileCall(method, CheckForNilObject(left), right);
  }
  // The receiver is now the right operand. For 10 - v the method gets 10 as its argument, so it
  // has to compute argument minus receiver.
  if (MethodSymbol* method = LookupOperatorMethod(right, WellKnownName(rightName), left,
                                                  kRequireFunctionResult, kPlainCall)) {
    return CompileCall(method, CheckForNilObject(right), left);
  }
  return Undefined(Across(left, right));
}

// Tells whether an operand may be compared as a bare reference when no class offers a compare
// method. Variants and nil count too.
bool IsReferenceType(const IRDataType& type) {
  const MainType main = type.Dereferenced().GetMainType();
  return main == kObjectType or main == kVariantType or main == kNilType;
}

// The comparison of x with y into the result, by the operator; greater-than tests are the
// less-than tests with the operands exchanged.
bool CompareInto(SemCode* code, int32_t op, TacAddr* x, TacAddr* y) {
  TacAddr* result = code->GetAddr();
  switch (op) {
    case '<': code->AddLine(TacOpcode::LT, x, y, result); return true;
    case '=': code->AddLine(TacOpcode::EQ, x, y, result); return true;
    case '>': code->AddLine(TacOpcode::LT, y, x, result); return true;
    case kOperatorLE: code->AddLine(TacOpcode::LE, x, y, result); return true;
    case kOperatorNE: code->AddLine(TacOpcode::NE, x, y, result); return true;
    case kOperatorGE: code->AddLine(TacOpcode::LE, y, x, result); return true;
    // Nothing has been added to the code here; the caller reports the error.
    default: return false;
  }
}

// A nil receiver equals only a nil argument, and is asked nothing: the comparison's answer is
// stored and the code goes on at the label returned.
TacAddr* AnswerNilReceiver(int32_t op, SemBase* receiver, SemBase* argument, SemCode* code) {
  TacAddr* done = NewLabel();
  TacAddr* present = NewLabel();
  // A receiver that is not nil jumps over the answer below to the label where the method call will
  // follow.
  code->AddLine(TacOpcode::IfNEI, receiver->GetAddr(), gZeroOperand, present);
  // The nil literal takes the argument's type, so both sides of the comparison match. With a nil
  // receiver, a = b gives True when b is nil and False otherwise; <> gives the reverse.
  TacAddr* nil = gContext->GetTypedLiteral(ConstantValue::Nil(), argument->GetType());
  code->AddLine(op == '=' ? TacOpcode::EQ : TacOpcode::NE, nil, argument->GetAddr(),
                code->GetAddr());
  code->Jump(done);
  code->Place(present);
  return done;
}

// What Operator_Compare answered, an Int32 or else read as a Double, and the zero of its type
// against which the comparison reads it.
std::pair<SemBase*, TacAddr*> CompareAnswer(SemCode* call, SemCode* code) {
  // Reading other answers as Double keeps one such as 0.5 distinct from zero.
  SemBase* answer = call->GetType().GetMainType() == kSInt32Type
                        ? FlattenExpression(call, code)
                        : CompileRefAs(call, IRDataType(kReal64Type), code);
  TacAddr* zero = answer->GetType().GetMainType() == kSInt32Type
                      ? gZeroOperand
                      : gContext->GetTypedLiteral(ConstantValue(0.0), IRDataType(kReal64Type));
  return {answer, zero};
}

// Reduces a comparison to one test of x with y: either the two references, or the method's answer
// and zero in the order that fits whose class supplied the method.
SemBase* ObjectComparison(SemBase* left, int32_t op, SemBase* right) {
  if (!KV_CHECK_AS(left, "opA") or !KV_CHECK_AS(right, "opB"))
    return NewSemCode(IRDataType(), nullptr);
  const SourceRange range = Across(left, right);
  SemCode* code = NewSemCode(IRDataType(kBooleanType), &range);
  if (left->GetType().IsNoType() or right->GetType().IsNoType()) {
    Error(ErrorCode::UndefinedOperator, range);
    return code;
  }
  // Both operands are compiled once, left before right, ahead of the lookup. Exchanging their
  // roles later therefore neither repeats their code nor changes its order.
  SemBase* a = CompileRefAs(left, left->GetType().Dereferenced(), code);
  SemBase* b = CompileRefAs(right, right->GetType().Dereferenced(), code);
  const KORVstring compare = WellKnownName(KnownName::OperatorCompare);
  SemBase* receiver = a;
  SemBase* argument = b;
  bool exchanged = false;
  MethodSymbol* method = LookupOperatorMethod(a, compare, b, kRequireFunctionResult, kPlainCall);
  if (!method) {
    method = LookupOperatorMethod(b, compare, a, kRequireFunctionResult, kPlainCall);
    receiver = b;
    argument = a;
    exchanged = true;
  }
  TacAddr* x = a->GetAddr();
  TacAddr* y = b->GetAddr();
  TacAddr* done = nullptr;
  if (method) {
    const MainType against = argument->GetType().GetMainType();
    // Code such as a = Nil has to give an answer even when a is nil, so equality with an object or
    // nil handles a nil receiver itself. Other cases pass the receiver through CheckForNilObject.
    if ((against == kObjectType or against == kNilType) and (op == '=' or op == kOperatorNE)) {
      done = AnswerNilReceiver(op, receiver, argument, code);
    } else {
      receiver = FlattenExpression(CheckForNilObject(receiver), code);
    }
    // On the equality path this call's code follows the label for a receiver that is present, so a
    // nil receiver jumps past it.
    SemCode* call = CompileCall(method, receiver, argument);
    if (!KV_CHECK_AS(call, "callCustomOperator")) return code;
    const auto [answer, zero] = CompareAnswer(call, code);
    // When the right operand's class answered, the sign is reversed, so zero goes on the left. For
    // 3 < v, if comparing v with 3 gives 1, the test becomes 0 < 1, which is True.
    x = exchanged ? zero : answer->GetAddr();
    y = exchanged ? answer->GetAddr() : zero;
  } else if (!IsReferenceType(a->GetType()) or !IsReferenceType(b->GetType())) {
    Error(ErrorCode::UndefinedOperator, range);
    return code;
  }
  if (!CompareInto(code, op, x, y)) Error(ErrorCode::UndefinedOperator, range);
  // The label goes after the final test, because the nil path has already stored its answer and
  // the test would overwrite it.
  if (done) code->Place(done);
  return code;
}

}  // namespace

MethodSymbol* LookupOperatorMethod(SemBase* base, const KORVstring& name, SemBase* arguments,
                                   ResultUsage usage, CallForm form) {
  if (!KV_CHECK(base) or !KV_CHECK(gContext)) return nullptr;
  // A ByRef operand is looked up by the type it refers to.
  const IRDataType type = base->GetType().Dereferenced();
  DeclarationSymbol* declaration = type.Declaration();
  if (!declaration or !declaration->IsA(Symbol::kClass)) return nullptr;
  const auto* cls = static_cast<const ClassSymbol*>(declaration);
  const MethodList candidates = cls->LookupMethods(name, form);
  if (IsEmpty(candidates)) return nullptr;
  MethodSymbol* method = SelectAppropriateVariant(candidates, type, arguments, usage, nullptr);
  // The method is still returned after this error. Null would make the callers go on to the other
  // operand or report an undefined operator as well.
  if (method and !CurrentlyHasPermissionToAccessFunction(cls, method)) {
    const SourceRange range =
        arguments ? MergeSourceRange(base->GetSourceRange(), arguments->GetSourceRange())
                  : base->GetSourceRange();
    Error(ErrorCode::AccessProtectedMethod, range);
  }
  return method;
}

// A unary operator has no argument, so null stands for the argument list in both the lookup and
// the call.
SemBase* ObjectNegation(SemBase* operand) {
  if (!KV_CHECK_AS(operand, "expr")) return NewSemCode(IRDataType(), nullptr);
  MethodSymbol* method = LookupOperatorMethod(operand, WellKnownName(KnownName::OperatorNegate),
                                              nullptr, kRequireFunctionResult, kPlainCall);
  if (!method) return Undefined(operand->GetSourceRange());
  return CompileCall(method, CheckForNilObject(operand), nullptr);
}

SemBase* ObjectNot(SemBase* operand) {
  if (!KV_CHECK_AS(operand, "expr")) return NewSemCode(IRDataType(), nullptr);
  MethodSymbol* method = LookupOperatorMethod(operand, WellKnownName(KnownName::OperatorNot),
                                              nullptr, kRequireFunctionResult, kPlainCall);
  if (!method) return Undefined(operand->GetSourceRange());
  return CompileCall(method, CheckForNilObject(operand), nullptr);
}

// The right operand is a method's argument here, so it is computed even where a Boolean And would
// have stopped at the left one.
SemBase* ObjectAnd(SemBase* left, SemBase* right) {
  return ObjectBinaryOperatorCall(left, right, KnownName::OperatorAnd, KnownName::OperatorAndRight);
}

SemBase* ObjectOr(SemBase* left, SemBase* right) {
  return ObjectBinaryOperatorCall(left, right, KnownName::OperatorOr, KnownName::OperatorOrRight);
}

SemBase* ObjectXor(SemBase* left, SemBase* right) {
  return ObjectBinaryOperatorCall(left, right, KnownName::OperatorXOr, KnownName::OperatorXOrRight);
}

SemBase* ObjectBinop(SemBase* left, int32_t op, SemBase* right) {
  if (!KV_CHECK_AS(left, "opA") or !KV_CHECK_AS(right, "opB"))
    return NewSemCode(IRDataType(), nullptr);
  for (const OperatorNames& names : kArithmetic) {
    if (names.op == op) return ObjectBinaryOperatorCall(left, right, names.left, names.right);
  }
  // What is neither in the table nor a comparison falls through to the error below.
  if (IsComparison(op)) return ObjectComparison(left, op, right);
  const SourceRange range = Across(left, right);
  Error(ErrorCode::UndefinedOperator, range);
  return NewSemCode(IRDataType(kBooleanType), &range);
}

SemBase* DelegateBinop(SemBase* left, int32_t op, SemBase* right) {
  if (!KV_CHECK_AS(left, "opA") or !KV_CHECK_AS(right, "opB"))
    return NewSemCode(IRDataType(), nullptr);
  SemCode* code = NewSemCode(IRDataType(kBooleanType), nullptr);
  SemBase* a = CompileRefAs(left, left->GetType().Dereferenced(), code);
  SemBase* b = CompileRefAs(right, right->GetType().Dereferenced(), code);
  if (op != '=' and op != kOperatorNE) {
    Error(ErrorCode::UndefinedOperator, Across(a, b));
    return code;
  }
  // Both operands are computed before the first push, so none of their code comes between the two
  // parameters.
  code->PushParam(a->GetAddr());
  code->PushParam(b->GetAddr());
  if (op == '=') {
    code->CallIntrinsic(Intrinsic::RuntimeCompareDelegates, code->GetAddr());
    return code;
  }
  // The routine answers whether the delegates are equal, so <> needs that answer inverted. Equal
  // delegates put True in the temporary, and True = False gives False.
  SemBase* same = code->NewTemp(IRDataType(kBooleanType), nullptr, true, true);
  code->CallIntrinsic(Intrinsic::RuntimeCompareDelegates, same->GetAddr());
  code->AddLine(TacOpcode::EQ, same->GetAddr(), gFalseOperand, code->GetAddr());
  return code;
}

}  // namespace korvel
