/*
 * Pins the instructions that operators emit for operands known only at run time, and the reports
 * for operands they do not accept. Var gives a named operand that costs no code, while Computed
 * gives one whose evaluation shows as a numbered Nop, which makes the order and the skipping of
 * operands visible. Temporaries in a Tac text are numbered afresh by first appearance. Reports
 * pile up within a test, so listener.heard is cleared where a later check must stand alone.
 */
#include "compiler/frontend/expressions/Operators.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

using Info = std::vector<std::pair<std::string, std::string>>;

class OperatorsTest : public ExpressionFixture {};

// Slash brings both operands to Double, except that Currency stays Currency. Integer division and
// Mod bring reals to Int32, and UInt8 with Int8 meets at Int32. A pointer with an integer stays a
// pointer, but the difference of two pointers is an Int32. Texts are compared by a call that gives
// an Int32, which is then tested against 0: a > b becomes 0 < result, and a <= b becomes result <=
// 0. A CString is first turned into a String temporary.
TEST_F(OperatorsTest, ResultTypesFollowTheOperator) {
  const struct {
    MainType left, right;
    int32_t op;
    const char* tac;
  } cases[] = {
      {kSInt32Type, kSInt32Type, '+', "  Add a:Int32, b:Int32 -> t1:Int32\n"},
      {kSInt32Type, kSInt32Type, '/',
       "  Cvt a:Int32 -> t1:Double\n  Cvt b:Int32 -> t2:Double\n  Div t1:Double, t2:Double -> "
       "t3:Double\n"},
      {kCurrencyType, kCurrencyType, '/', "  Div a:Currency, b:Currency -> t1:Currency\n"},
      {kReal64Type, kReal64Type, '\\',
       "  Cvt a:Double -> t1:Int32\n  Cvt b:Double -> t2:Int32\n  Div t1:Int32, t2:Int32 -> "
       "t3:Int32\n"},
      {kReal64Type, kReal64Type, kOperatorMod,
       "  Cvt a:Double -> t1:Int32\n  Cvt b:Double -> t2:Int32\n  Mod t1:Int32, t2:Int32 -> "
       "t3:Int32\n"},
      {kSInt32Type, kSInt32Type, '^',
       "  Cvt a:Int32 -> t1:Double\n  Cvt b:Int32 -> t2:Double\n  Pow t1:Double, t2:Double -> "
       "t3:Double\n"},
      {kPtrType, kSInt32Type, '-', "  Sub a:Ptr, b:Int32 -> t1:Ptr\n"},
      {kPtrType, kPtrType, '-', "  Sub a:Ptr, b:Ptr -> t1:Int32\n"},
      {kSInt64Type, kPtrType, '+', "  Add a:Int64, b:Ptr -> t1:Ptr\n"},
      {kPtrType, kSInt32Type, '<', "  LT a:Ptr, b:Int32 -> t1:Boolean\n"},
      {kUInt8Type, kSInt8Type, '*',
       "  Cvt a:UInt8 -> t1:Int32\n  Cvt b:Int8 -> t2:Int32\n  Mul t1:Int32, t2:Int32 -> "
       "t3:Int32\n"},
      {kBooleanType, kBooleanType, '=', "  EQ a:Boolean, b:Boolean -> t1:Boolean\n"},
      {kColorType, kColorType, kOperatorNE, "  NE a:Color, b:Color -> t1:Boolean\n"},
      {kSInt32Type, kSInt32Type, '<', "  LT a:Int32, b:Int32 -> t1:Boolean\n"},
      // > and >= compare the right operand with the left.
      {kSInt32Type, kSInt32Type, '>', "  LT b:Int32, a:Int32 -> t1:Boolean\n"},
      {kUInt32Type, kUInt32Type, kOperatorGE, "  LE b:UInt32, a:UInt32 -> t1:Boolean\n"},
      {kStringType, kStringType, '+',
       "  Unlock t1:String\n  PushParam a:String\n  PushParam b:String\n  Intrinsic 41 -> "
       "t1:String\n"},
      {kStringType, kStringType, '>',
       "  PushParam a:String\n  PushParam b:String\n  Intrinsic 40 -> t1:Int32\n  LT 0, t1:Int32 "
       "-> t2:Boolean\n"},
      {kStringType, kExternalCStringType, kOperatorLE,
       "  Unlock t1:String\n  PushParam b:CString\n  Intrinsic 48 -> t1:String\n  PushParam "
       "a:String\n  PushParam t1:String\n  Intrinsic 40 -> t2:Int32\n  LE t2:Int32, 0 -> "
       "t3:Boolean\n"},
  };
  // The reports are not cleared between rows: the two rows with Double operands under integer
  // division and Mod convert two operands each, which makes the four warnings checked after the
  // loop.
  for (const auto& each : cases) {
    SCOPED_TRACE(each.tac);
    SemBase* result = CompileBinop(Var("a", each.left), each.op, Var("b", each.right));
    EXPECT_EQ(Tac(result), each.tac);
  }
  // Only the reals brought to Int32 by \ and Mod warn, of lost precision.
  EXPECT_EQ(Codes(), (std::vector<int32_t>{5, 5, 5, 5}));
}

TEST_F(OperatorsTest, TheRightOperandOfGreaterThanRunsFirst) {
  // Since a > b is emitted as b < a, the right operand is evaluated first and becomes t1. Side
  // effects in the operands therefore run from right to left here, and from left to right for <
  // below.
  EXPECT_EQ(Tac(CompileBinop(Computed(kSInt32Type, 1), '>', Computed(kSInt32Type, 2))),
            "  Nop 2\n  Nop 1\n  LT t1:Int32, t2:Int32 -> t3:Boolean\n");
  EXPECT_EQ(Tac(CompileBinop(Computed(kSInt32Type, 1), '<', Computed(kSInt32Type, 2))),
            "  Nop 1\n  Nop 2\n  LT t1:Int32, t2:Int32 -> t3:Boolean\n");
}

TEST_F(OperatorsTest, OperatorsMissingForATypeAreErrors) {
  const struct {
    MainType type;
    int32_t op;
  } cases[] = {
      {kStringType, '-'},  {kStringType, '*'}, {kBooleanType, '+'},
      {kBooleanType, '<'}, {kColorType, '>'},  {kPtrType, '*'},
  };
  for (const auto& each : cases) {
    listener.heard.clear();
    SemBase* result = CompileBinop(Var("a", each.type), each.op, Var("b", each.type));
    EXPECT_EQ(Codes(), std::vector<int32_t>{12});
    // After the error the result still has a type, unlike the mismatch of Boolean and Int32, which
    // leaves none.
    EXPECT_FALSE(result->GetType().IsNoType());
  }
  // Division brings texts to Double, which they do not convert to.
  listener.heard.clear();
  // Each text fails its own conversion to Double, so there are two mismatches and no report of a
  // missing operator.
  CompileBinop(Var("a", kStringType), '/', Var("b", kStringType));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 2}));
}

TEST_F(OperatorsTest, OperandsWithoutACommonTypeAreAMismatch) {
  SemBase* result = CompileBinop(Var("a", kBooleanType), '+', Var("b", kSInt32Type));
  EXPECT_EQ(Codes(), std::vector<int32_t>{2});
  EXPECT_EQ(Last().info, (Info{{"FirstType", "Boolean"}, {"SecondType", "Int32"}}));
  EXPECT_TRUE(result->GetType().IsNoType());
  listener.heard.clear();
  // A null operand is accepted as input: it gives one report with code 1 and a result without a
  // type.
  EXPECT_TRUE(CompileBinop(nullptr, '+', Int32(1))->GetType().IsNoType());
  EXPECT_EQ(Codes(), std::vector<int32_t>{1});
}

// Three comparisons warn: Double with =, Single with <> against an integer, and the two constants,
// which warn although they fold to True. The ordering with < adds nothing, so the list has three
// entries for four calls.
TEST_F(OperatorsTest, RealsTestedForEqualityWarn) {
  CompileBinop(Var("x", kReal64Type), '=', Double(1.5));
  EXPECT_EQ(Last().info, (Info{{"Operator", "="}}));
  CompileBinop(Var("x", kReal32Type), kOperatorNE, Int32(1));
  EXPECT_EQ(Last().info, (Info{{"Operator", "<>"}}));
  CompileBinop(Var("x", kReal64Type), '<', Double(1.5));
  EXPECT_EQ(Constant(CompileBinop(Double(1.5), '=', Double(1.5))), "True:Boolean");
  EXPECT_EQ(Codes(), (std::vector<int32_t>{7, 7, 7}));
  EXPECT_FALSE(Last().error);
}

// The branch after Nop 1 jumps past Nop 2 once the left operand settles the answer: a False for
// And, anything but False for Or. Labels keep counting over the test, so Or starts at L3 although
// its temporaries start again at t1.
TEST_F(OperatorsTest, AndAndOrRunTheirRightOperandOnlyWhenItDecides) {
  EXPECT_EQ(Tac(CompileAndOperation(Computed(kBooleanType, 1), Computed(kBooleanType, 2))),
            "  Nop 1\n  IfEQI t1:Boolean, False -> L1\n  Nop 2\n  IfEQI t2:Boolean, False -> L1\n  "
            "Store True -> t3:Boolean\n  Jump -> L2\nL1:\n  Store False -> t3:Boolean\nL2:\n");
  EXPECT_EQ(Tac(CompileOrOperation(Computed(kBooleanType, 1), Computed(kBooleanType, 2))),
            "  Nop 1\n  IfNEI t1:Boolean, False -> L3\n  Nop 2\n  IfNEI t2:Boolean, False -> L3\n  "
            "Store False -> t3:Boolean\n  Jump -> L4\nL3:\n  Store True -> t3:Boolean\nL4:\n");
  // Xor needs both operands, so neither is skipped. It tests them for equality and inverts that by
  // comparing with False: for True and False the first EQ gives False, and the second gives True.
  EXPECT_EQ(Tac(CompileXorOperation(Computed(kBooleanType, 1), Computed(kBooleanType, 2))),
            "  Nop 1\n  Nop 2\n  EQ t1:Boolean, t2:Boolean -> t3:Boolean\n  EQ t3:Boolean, False "
            "-> t3:Boolean\n");
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(OperatorsTest, LogicOnIntegersIsBitwise) {
  EXPECT_EQ(Tac(CompileAndOperation(Var("i", kSInt32Type), Var("j", kSInt32Type))),
            "  BitAnd i:Int32, j:Int32 -> t1:Int32\n");
  // Operands of different widths are widened to the larger type first, so the UInt8 is converted
  // to Int64 and the result is an Int64.
  EXPECT_EQ(Tac(CompileOrOperation(Var("i", kUInt8Type), Var("j", kSInt64Type))),
            "  Cvt i:UInt8 -> t1:Int64\n  BitOr t1:Int64, j:Int64 -> t2:Int64\n");
}

// Logic accepts two Booleans or two integers, but not one of each: a Boolean with an Int32 is a
// mismatch, as is a text. Each of the three calls reports exactly once.
TEST_F(OperatorsTest, LogicNeedsBooleans) {
  CompileAndOperation(Var("flag", kBooleanType), Var("n", kSInt32Type));
  CompileOrOperation(Var("s", kStringType), Boolean(true));
  CompileNotOperation(Var("s", kStringType));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 2, 2}));
  listener.heard.clear();
  CompileAndOperation(nullptr, Boolean(true));
  EXPECT_EQ(Codes(), std::vector<int32_t>{1});
}

TEST_F(OperatorsTest, NotInvertsBooleansAndIntegers) {
  // Inverting a Boolean is a comparison with False, not a BitNot; an integer has its bits inverted
  // in its own width, with no widening of Int16.
  EXPECT_EQ(Tac(CompileNotOperation(Var("b", kBooleanType))),
            "  EQ b:Boolean, False -> t1:Boolean\n");
  EXPECT_EQ(Tac(CompileNotOperation(Var("i", kSInt16Type))), "  BitNot i:Int16 -> t1:Int16\n");
  // A ByRef integer is read before it is inverted.
  EXPECT_EQ(Tac(CompileNotOperation(Var("r", Type(kSInt32Type).AsReference()))),
            "  Peek r:Int32 -> t1:Int32\n  BitNot t1:Int32 -> t2:Int32\n");
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(OperatorsTest, NegationGivesSignedResults) {
  // The operand is negated without a Cvt before it; only the result's type changes, from UInt32 to
  // the signed Int32. Double and Currency keep their types.
  EXPECT_EQ(Tac(CompileNegation(Var("u", kUInt32Type))), "  Negate u:UInt32 -> t1:Int32\n");
  EXPECT_EQ(Tac(CompileNegation(Var("d", kReal64Type))), "  Negate d:Double -> t1:Double\n");
  EXPECT_EQ(Tac(CompileNegation(Var("c", kCurrencyType))), "  Negate c:Currency -> t1:Currency\n");
  CompileNegation(Var("s", kStringType));
  CompileNegation(Var("b", kBooleanType));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{12, 12}));
  listener.heard.clear();
  // As with the binary operators, a null operand gives a result without a type and one report, not
  // a crash.
  EXPECT_TRUE(CompileNegation(nullptr)->GetType().IsNoType());
  EXPECT_EQ(Codes(), std::vector<int32_t>{1});
}

}  // namespace
}  // namespace korvel
