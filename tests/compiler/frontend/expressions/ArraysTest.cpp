#include "compiler/frontend/expressions/Arrays.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/core/context/SrcContext.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

class ArraysTest : public ExpressionFixture {
 protected:
  SemBase* IntegerArray(const char* name) { return Var(name, Type(kSInt32Type).AsArray(1)); }
  // An Int32 that a call of a script function computes.
  static SemBase* Called() {
    SemCode* code = NewSemCode(IRDataType(kSInt32Type), nullptr);
    code->AddLine(TacOpcode::Call, gContext->GetStringLiteral(KORVstring("F")), nilTacAddr,
                  code->GetAddr());
    return code;
  }
};

// The element entries of the table: 0 and 8 bytes in with bounds checking, 16 and 24 without.
TEST_F(ArraysTest, ThePragmaChoosesTheEntryAndTheNilTestComesFirst) {
  SemBase* a = IntegerArray("a");
  EXPECT_EQ(Tac(GetArrayElement(a, Var("i", kSInt32Type))),
            "  IfNEI a:Int32(), 0 -> L1\n  Intrinsic 128\nL1:\n"
            "  Peek a:Int32(), 24 -> t1:Ptr\n  Peek t1:Ptr, 0 -> t2:Ptr\n"
            "  PushParam a:Int32()\n  PushParam i:Int32\n  CallArrayPtr t2:Ptr, 44 -> t3:Int32\n");
  context.mPragmas.mBoundsChecking = false;
  context.mPragmas.mNilObjectChecking = false;
  SemCode* write = NewCode();
  SetArrayElementValue(a, Int32(1), Int32(7), write);
  EXPECT_EQ(Tac(write),
            "  Peek a:Int32(), 24 -> t1:Ptr\n  Peek t1:Ptr, 24 -> t2:Ptr\n"
            "  PushParam a:Int32()\n  PushParam 7\n  PushParam 1\n  CallArrayPtr t2:Ptr, 47\n");
  EXPECT_TRUE(listener.heard.empty());
}

// An array in a variable is held while a subscript runs code that could clear the variable, unless
// it is a local that the statement does not write, which keeps the array itself; one reached
// through a reference is tested itself, never the reference.
TEST_F(ArraysTest, AnArrayIsHeldAcrossCodeAndTestedThroughItsReference) {
  EXPECT_EQ(Tac(GetArrayElement(IntegerArray("a"), Var("i", kSInt32Type))).find("Lock"),
            std::string::npos);
  SemBase* parameter = Parameter("p", Type(kSInt32Type).AsArray(1));
  const std::string held = Tac(GetArrayElement(parameter, Called()));
  EXPECT_NE(held.find("Store p:Int32() -> t1:Int32()\n  Lock t1:Int32()\n  IfNEI t1:Int32()"),
            std::string::npos)
      << held;
  SemBase* local = IntegerArray("a");
  EXPECT_EQ(Tac(GetArrayElement(local, Called())).find("Lock"), std::string::npos);
  // A call that takes the local ByRef may clear it.
  SemCode* clearing = Called()->AsCode();
  clearing->AddLine(TacOpcode::Varptr, local->GetAddr(), nilTacAddr,
                    clearing->NewTemp(IRDataType(kPtrType), nullptr, true, false)->GetAddr());
  EXPECT_NE(Tac(GetArrayElement(local, clearing)).find("Store a:Int32() -> t1:Int32()\n  Lock"),
            std::string::npos);
  SemBase* reference = Var("r", Type(kSInt32Type).AsArray(1).AsReference());
  const std::string through = Tac(GetArrayElement(reference, Int32(0)));
  EXPECT_NE(through.find("Peek r:Int32() -> t1:Int32()\n  Lock t1:Int32()\n  IfNEI t1:Int32()"),
            std::string::npos)
      << through;
}

TEST_F(ArraysTest, SubscriptsMustMatchTheDimensions) {
  SemBase* grid = Var("g", Type(kSInt32Type).AsArray(2));
  GetArrayElement(grid, Int32(0));
  GetArrayElement(grid, AppendSem(AppendSem(Int32(0), Int32(1)), Int32(2)));
  GetArrayElement(Var("n", kSInt32Type), Int32(0));
  EXPECT_EQ(Codes(), (std::vector<int32_t>{17, 18, 16}));
}

}  // namespace
}  // namespace korvel
