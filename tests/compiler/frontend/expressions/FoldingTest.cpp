/*
 * Checks which operators on constants are worked out while compiling and which are left to emitted
 * code. Operands come from the fixture's literal helpers and go through the Compile functions. A
 * folded result is compared through Constant as a value and a type, an unfolded one through Tac as
 * the instructions it emits. Reports gather in listener.heard over a whole test, so a check of
 * Codes covers the calls before it as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "compiler/frontend/expressions/Folding.h"
#include "compiler/frontend/expressions/Operators.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

class FoldingTest : public ExpressionFixture {};

// Integer division is the backslash, an operator apart from '/', which computes in Double: 1 / 2
// folds to 0.5, while -7 divided by 2 as integers truncates toward zero and folds to -3.
constexpr int32_t kDivide = '\\';

// The conversion to Int32 saturates and truncates before the division. 1e10 becomes 2147483647,
// and a third of that is 715827882; -1e10 becomes -2147483648, which leaves -2 by 3. 7.5 becomes
// 7, not 8, so dividing by 2.0 gives 3. 0.4 becomes 0, which turns its row into a division by
// zero.
TEST_F(FoldingTest, ConstantOperatorsFoldByTheirCommonType) {
  const int64_t kInt64Min = INT64_MIN;
  // 4294967295 squared is 18446744065119617025, which Double rounds to the value ending in 024.
  // The quotient of -7 and 4294967295 shows that the UInt32 keeps its own value on the way to
  // Double: read as the Int32 -1 it would give 7. UInt32 subtraction wraps, so 3 - 5 is
  // 4294967294.
  const struct {
    SemBase *left, *right;
    int32_t op;
    const char* folded;
  } cases[] = {
      // Division by zero gives 0, as it does at run time, whatever the width.
      {Int32(7), Int32(0), kDivide, "0:Int32"},
      {Int32(-7), Int32(0), kDivide, "0:Int32"},
      {Int32(7), Int32(0), kOperatorMod, "0:Int32"},
      {Literal(7, kUInt32Type), Literal(0, kUInt32Type), kDivide, "0:UInt32"},
      {Literal(-7, kSInt64Type), Literal(0, kSInt64Type), kDivide, "0:Int64"},
      {Int32(-7), Int32(2), kDivide, "-3:Int32"},
      {Int32(-7), Int32(2), kOperatorMod, "-1:Int32"},
      // The most negative integer divided by -1 wraps, and leaves no remainder.
      {Int32(INT32_MIN), Int32(-1), kDivide, "-2147483648:Int32"},
      {Literal(kInt64Min, kSInt64Type), Literal(-1, kSInt64Type), kDivide,
       "-9223372036854775808:Int64"},
      {Literal(kInt64Min, kSInt64Type), Literal(-1, kSInt64Type), kOperatorMod, "0:Int64"},
      {Double(-2147483648.0), Double(-1.0), kDivide, "-2147483648:Int32"},
      {Double(-2147483648.0), Double(-1.0), kOperatorMod, "0:Int32"},
      {Int32(INT32_MAX), Int32(1), '+', "-2147483648:Int32"},
      // Reals divide as integers after the saturating conversion to Int32.
      {Double(7.5), Double(2.0), kDivide, "3:Int32"},
      {Double(7.5), Double(0.0), kOperatorMod, "0:Int32"},
      {Double(7.5), Double(0.4), kDivide, "0:Int32"},
      {Double(1e10), Double(3.0), kDivide, "715827882:Int32"},
      {Double(-1e10), Double(3.0), kOperatorMod, "-2:Int32"},
      // / and ^ compute in Double from each operand's own value.
      {Int32(1), Int32(2), '/', "0.5:Double"},
      {Int32(2), Int32(10), '^', "1024.0:Double"},
      {Literal(4294967295, kUInt32Type), Int32(2), '/', "2147483647.5:Double"},
      {Literal(4294967295, kUInt32Type), Int32(2), '^', "18446744065119617024.0:Double"},
      {Int32(-7), Literal(4294967295, kUInt32Type), '/', "-0.00000000162981450596:Double"},
      {Single(1), Single(4), '/', "0.25:Double"},
      {Single(2), Single(3), '^', "8.0:Double"},
      {Double(1.5), Int32(2), '*', "3.0:Double"},
      // Unsigned operands stay unsigned.
      {Literal(4294967294, kUInt32Type), Literal(2, kUInt32Type), kDivide, "2147483647:UInt32"},
      {Literal(4294967295, kUInt32Type), Literal(1, kUInt64Type), '+', "4294967296:UInt64"},
      {Literal(4294967295, kUInt32Type), Int32(0), '>', "False:Boolean"},
      {Literal(3, kUInt32Type), Literal(5, kUInt32Type), '-', "4294967294:UInt32"},
      // A UInt32 with an Int32 is compared as Int32, as the operation at run time compares.
      {Literal(4294967295, kUInt32Type), Int32(-1), '=', "True:Boolean"},
      {Int32(5), Int32(7), kOperatorGE, "False:Boolean"},
      {Int32(5), Int32(7), kOperatorLE, "True:Boolean"},
      {Double(2.5), Int32(2), '>', "True:Boolean"},
      // Texts compare without regard to letter case.
      {String("abc"), String("ABC"), '=', "True:Boolean"},
      {String("a"), String("B"), '<', "True:Boolean"},
      {String("b"), String("A"), kOperatorNE, "True:Boolean"},
      {String("ab"), String("cd"), '+', "\"abcd\":String"},
      {Boolean(true), Boolean(true), '=', "True:Boolean"},
      {Boolean(true), Boolean(false), kOperatorNE, "True:Boolean"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.folded);
    EXPECT_EQ(Constant(CompileBinop(each.left, each.op, each.right)), each.folded);
  }
  // Wrapping, saturating and dividing by zero are folded in silence. Real variables brought to
  // Int32 draw warning 5 in OperatorsTest; the real constants here draw none.
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_TRUE(failures.calls.empty());
}

TEST_F(FoldingTest, AFoldedTextIsTheInternedLiteral) {
  SemBase* folded = CompileBinop(String("ab"), '+', String("cd"));
  // Compares addresses rather than characters, so a second copy of the text with equal contents
  // would fail.
  EXPECT_EQ(folded->GetAddr(), context.GetStringLiteral(KORVstring("abcd")));
}

// Both operands are constants, yet the operator is emitted and its result is a temporary of the
// operands' own type. Expecting a folded value for these types would be wrong even for sums as
// small as 3 + 4.
TEST_F(FoldingTest, NarrowIntegersAndCurrencyAreComputedAtRunTime) {
  const struct {
    SemBase *left, *right;
    int32_t op;
    const char* tac;
  } cases[] = {
      {Literal(3, kSInt16Type), Literal(4, kSInt16Type), '+', "  Add 3, 4 -> t1:Int16\n"},
      {Literal(3, kUInt8Type), Literal(4, kUInt8Type), '*', "  Mul 3, 4 -> t1:UInt8\n"},
      {Typed(ConstantValue(int64_t{30000}), kCurrencyType),
       Typed(ConstantValue(int64_t{10000}), kCurrencyType), '+',
       "  Add 30000, 10000 -> t1:Currency\n"},
  };
  for (const auto& each : cases) {
    SemBase* result = CompileBinop(each.left, each.op, each.right);
    EXPECT_FALSE(result->IsConstant());
    EXPECT_EQ(Tac(result), each.tac);
  }
}

// In bits, 1100 And 1010 is 1000, or 8; 1100 Or 0011 is 1111, or 15; 1100 Xor 1010 is 0110, or 6.
TEST_F(FoldingTest, BitwiseOperatorsFoldOnlyInt32AndWider) {
  EXPECT_EQ(Constant(CompileAndOperation(Int32(12), Int32(10))), "8:Int32");
  EXPECT_EQ(Constant(CompileOrOperation(Int32(12), Int32(3))), "15:Int32");
  EXPECT_EQ(Constant(CompileXorOperation(Literal(12, kUInt32Type), Literal(10, kUInt32Type))),
            "6:UInt32");
  SemBase* narrow = CompileAndOperation(Literal(12, kSInt16Type), Literal(10, kSInt16Type));
  EXPECT_EQ(Tac(narrow), "  BitAnd 12, 10 -> t1:Int16\n");
  // A shift is emitted even for two Int32 constants, the type for which And and Or do fold.
  SemBase* shift = CompileBitwiseOperation(Int32(1), Int32(4), TacOpcode::BitShiftLeft);
  EXPECT_EQ(Tac(shift), "  BitShiftLeft 1, 4 -> t1:Int32\n");
}

TEST_F(FoldingTest, OperandsThatCannotBeReadAreMismatches) {
  SemBase* result = CompileBinop(
      NewSemValue(gContext->GetTypedLiteral(ConstantValue::Nil(), Type(kNilType)), nullptr), '=',
      Int32(5));
  EXPECT_FALSE(result->IsConstant());
  // Last needs a report to return, so the test stops here if there is none. The details then name
  // Int32 first, although the Nil is the left operand.
  ASSERT_EQ(Codes(), std::vector<int32_t>{2});
  EXPECT_EQ(Last().info, (std::vector<std::pair<std::string, std::string>>{{"FirstType", "Int32"},
                                                                           {"SecondType", "Nil"}}));
}

// An ordering of Booleans is refused with 12 instead of being folded, and the refused comparison
// still has the type Boolean.
TEST_F(FoldingTest, BooleansFoldOnlyEquality) {
  SemBase* result = CompileBinop(Boolean(true), '<', Boolean(false));
  EXPECT_FALSE(result->IsConstant());
  EXPECT_EQ(Codes(), std::vector<int32_t>{12});
  EXPECT_EQ(result->GetType(), Type(kBooleanType));
}

// Not is logical on a Boolean and inverts the bits of an integer: 0 becomes all ones, which reads
// as -1 in Int32 and Int64 and as 4294967295 in UInt32.
TEST_F(FoldingTest, LogicAndNotOfConstantsFold) {
  EXPECT_EQ(Constant(CompileAndOperation(Boolean(true), Boolean(false))), "False:Boolean");
  EXPECT_EQ(Constant(CompileOrOperation(Boolean(true), Boolean(false))), "True:Boolean");
  EXPECT_EQ(Constant(CompileXorOperation(Boolean(true), Boolean(true))), "False:Boolean");
  EXPECT_EQ(Constant(CompileNotOperation(Boolean(true))), "False:Boolean");
  EXPECT_EQ(Constant(CompileNotOperation(Int32(0))), "-1:Int32");
  EXPECT_EQ(Constant(CompileNotOperation(Literal(0, kUInt32Type))), "4294967295:UInt32");
  EXPECT_EQ(Constant(CompileNotOperation(Literal(0, kSInt64Type))), "-1:Int64");
}

// Unlike the binary operators, negation folds the narrow integers and Currency too. An unsigned
// operand gives the signed type of its width, so the UInt8 128 becomes the Int8 -128. The lowest
// value of a signed type has no positive counterpart and wraps to itself, as -32768 does in Int16.
TEST_F(FoldingTest, NegatedConstantsKeepTheirWidthAndTurnSigned) {
  const struct {
    SemBase* operand;
    const char* negated;
  } cases[] = {
      {Int32(5), "-5:Int32"},
      {Int32(INT32_MIN), "-2147483648:Int32"},
      {Literal(INT64_MIN, kSInt64Type), "-9223372036854775808:Int64"},
      {Double(2.5), "-2.5:Double"},
      {Single(0.5F), "-0.5:Single"},
      {Literal(5, kUInt32Type), "-5:Int32"},
      {Literal(128, kUInt8Type), "-128:Int8"},
      {Literal(-32768, kSInt16Type), "-32768:Int16"},
      {Typed(ConstantValue(int64_t{15000}), kCurrencyType), "-15000:Currency"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(Constant(CompileNegation(each.operand)), each.negated);
  }
  SemBase* zero = CompileNegation(Double(0.0));
  // Zero and negative zero compare equal, so the sign bit is tested; a negation done as 0 - x
  // would give positive zero.
  EXPECT_TRUE(std::signbit(zero->GetValue().Real64()));
  CompileNegation(String("a"));
  // The refused text is the single report of the test, which also shows that the negations above
  // were silent.
  EXPECT_EQ(Codes(), std::vector<int32_t>{12});
}

}  // namespace
}  // namespace korvel
