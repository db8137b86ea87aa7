/*
 * Pins down which literals come back as one shared operand and which are built anew on each
 * request. GetLiteral shares Int32 and UInt32 values and GetStringLiteral shares strings, Booleans
 * map to two global operands, and the remaining types tested get a fresh operand. The tests
 * compare TacAddr pointers, so a change of the sharing rules shows here even where the values stay
 * equal. The fixture's compile context serves all tests but the last, which drives a LiteralTable
 * by itself.
 */
#include <gtest/gtest.h>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using LiteralTableTest = CompileFixture;

TEST_F(LiteralTableTest, InternsInt32AndUInt32LiteralsApart) {
  TacAddr* five = context.GetLiteral(5, kSInt32Type);
  EXPECT_EQ(context.GetLiteral(5, kSInt32Type), five);
  // Only the low 32 bits count: 5 + 2^32 is 4294967301, whose low word is 5, so the request finds
  // the operand made for 5.
  EXPECT_EQ(context.GetLiteral(int64_t{5} + (int64_t{1} << 32), kSInt32Type), five);
  TacAddr* unsignedFive = context.GetLiteral(5, kUInt32Type);
  EXPECT_NE(unsignedFive, five);
  EXPECT_EQ(context.GetLiteral(5, kUInt32Type), unsignedFive);
  EXPECT_EQ(unsignedFive->GetType(), IRDataType(kUInt32Type));
  EXPECT_EQ(unsignedFive->GetValue().SInt32(), 5);
  // An unsigned literal keeps its bits in the signed 32-bit slot, so 0xFFFFFFFF reads back as -1;
  // signedness is known from GetType alone.
  EXPECT_EQ(context.GetLiteral(-1, kUInt32Type)->GetValue().SInt32(), -1);
}

TEST_F(LiteralTableTest, MakesOtherIntegerLiteralsAfresh) {
  for (MainType type : {kSInt8Type, kUInt8Type, kSInt16Type, kUInt16Type}) {
    TacAddr* first = context.GetLiteral(5, type);
    // Equal values of these types have different addresses, so pointer comparison cannot tell
    // whether two such literals are equal.
    EXPECT_NE(context.GetLiteral(5, type), first);
    EXPECT_EQ(first->GetValue().StoredKind(), ConstantValue::kStoredSInt32);
    EXPECT_EQ(first->GetType(), IRDataType(type));
  }
  // 2^40 does not fit in 32 bits, so the value check below fails if a wide literal is cut on the
  // way.
  TacAddr* wide = context.GetLiteral(int64_t{1} << 40, kSInt64Type);
  EXPECT_NE(context.GetLiteral(int64_t{1} << 40, kSInt64Type), wide);
  EXPECT_EQ(wide->GetValue().SInt64(), int64_t{1} << 40);
}

TEST_F(LiteralTableTest, BooleansAreTheSharedOperands) {
  // Nonzero is enough for True: 2 here and 7 below give the same operand as 1 would.
  EXPECT_EQ(context.GetLiteral(2, kBooleanType), gTrueOperand);
  EXPECT_EQ(context.GetLiteral(0, kBooleanType), gFalseOperand);
  EXPECT_EQ(context.GetTypedLiteral(ConstantValue(7), IRDataType(kBooleanType)), gTrueOperand);
  const uint32_t operands = context.OperandCount();
  context.GetLiteral(1, kBooleanType);
  EXPECT_EQ(context.OperandCount(), operands);
}

TEST_F(LiteralTableTest, AnotherTypeIsNoIntegerLiteral) {
  RecordingHandler failures;
  EXPECT_EQ(context.GetLiteral(1, kReal64Type), nullptr);
  EXPECT_EQ(failures.calls.size(), 1U);
}

TEST_F(LiteralTableTest, StringLiteralsDifferInLetterCaseAndEncoding) {
  TacAddr* a = context.GetStringLiteral(KORVstring("a"));
  EXPECT_EQ(context.GetStringLiteral(KORVstring("a")), a);
  EXPECT_NE(context.GetStringLiteral(KORVstring("A")), a);
  EXPECT_NE(context.GetStringLiteral(KORVstring("a", kEncodingASCII)), a);
  EXPECT_EQ(a->GetType(), IRDataType(kStringType));
  EXPECT_EQ(a->GetValue().String().View(), "a");
  EXPECT_EQ(context.GetTypedLiteral(ConstantValue(KORVstring("a")), IRDataType(kStringType)), a);
}

TEST_F(LiteralTableTest, TypedLiteralsInternOnlyPlainInt32AndString) {
  TacAddr* three = context.GetTypedLiteral(ConstantValue(3), IRDataType(kSInt32Type));
  EXPECT_EQ(three, context.GetLiteral(3, kSInt32Type));
  TacAddr* real = context.GetTypedLiteral(ConstantValue(3.0), IRDataType(kReal64Type));
  EXPECT_NE(context.GetTypedLiteral(ConstantValue(3.0), IRDataType(kReal64Type)), real);
  EXPECT_EQ(real->GetValue().Real64(), 3.0);
  // The entry point matters for UInt32: GetLiteral shares the operand for 3, while GetTypedLiteral
  // makes another one each time.
  TacAddr* unsignedThree = context.GetTypedLiteral(ConstantValue(3), IRDataType(kUInt32Type));
  EXPECT_NE(unsignedThree, context.GetLiteral(3, kUInt32Type));
  EXPECT_NE(context.GetTypedLiteral(ConstantValue(3), IRDataType(kUInt32Type)), unsignedThree);
}

TEST_F(LiteralTableTest, AnEnumerationsLiteralIsNeverShared) {
  EnumSymbol colour{KORVstring("Colour")};
  // The main type is plain Int32, and only the declaration sets it apart. Sharing by main type and
  // value would hand the enumeration's 3 to ordinary integers, or lose Colour.
  const IRDataType type(kSInt32Type, &colour);
  TacAddr* red = context.GetTypedLiteral(ConstantValue(3), type);
  EXPECT_NE(context.GetTypedLiteral(ConstantValue(3), type), red);
  EXPECT_NE(red, context.GetLiteral(3, kSInt32Type));
  EXPECT_EQ(red->GetType(), type);
  EXPECT_EQ(red->GetValue().SInt32(), 3);
}

TEST_F(LiteralTableTest, IntrinsicOperandsAreNoLiterals) {
  EXPECT_NE(IntrinsicTacAddr(Intrinsic::RuntimeAddString), context.GetLiteral(41, kSInt32Type));
}

TEST(LiteralTable, ServesTheLexerWithoutACompileContext) {
  LiteralTable table;
  TacAddr* seven = table.GetLiteral(7, kSInt32Type);
  EXPECT_EQ(table.GetLiteral(7, kSInt32Type), seven);
  EXPECT_EQ(table.GetStringLiteral(KORVstring("x")), table.GetStringLiteral(KORVstring("x")));
  // Four requests, two distinct literals: 7 and "x" are counted once each.
  EXPECT_EQ(table.OperandCount(), 2U);
}

}  // namespace
}  // namespace korvel
