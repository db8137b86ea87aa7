/*
 * Compiles a variable into a Variant and a Variant into other types, and compares the printed code
 * as exact text. Both helpers declare the operand through the fixture, convert it with
 * CompileRefAs into a fresh block, and print that block with its temporaries renumbered from t1.
 * Both tests end by checking that the listener heard nothing.
 */
#include "compiler/frontend/expressions/Boxing.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/frontend/expressions/Conversions.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

class BoxingTest : public ExpressionFixture {
 protected:
  std::string Box(MainType type) {
    SemCode* code = NewCode();
    CompileRefAs(Var("x", type), Type(kVariantType), code);
    return Tac(code);
  }
  std::string Unbox(const IRDataType& type) {
    SemCode* code = NewCode();
    CompileRefAs(Var("v", kVariantType), type, code);
    return Tac(code);
  }
};

TEST_F(BoxingTest, ValuesBoxThroughTheRoutineOfTheirType) {
  EXPECT_EQ(Box(kReal64Type),
            "  Unlock t1:Variant\n  PushParam x:Double\n  Intrinsic 109 -> t1:Variant\n");
  // The UInt16 is first widened to UInt32 in t2. The Variant t1 is numbered lower because its
  // Unlock is emitted before the Cvt.
  EXPECT_EQ(Box(kUInt16Type),
            "  Unlock t1:Variant\n  Cvt x:UInt16 -> t2:UInt32\n  PushParam t2:UInt32\n  "
            "Intrinsic 104 -> t1:Variant\n");
  // Objects are Variants already.
  EXPECT_EQ(Box(kObjectType),
            "  Unlock t1:Variant\n  Lock x:Object\n  Store x:Object -> "
            "t1:Variant\n");
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(BoxingTest, VariantsUnboxThroughTheRoutineOfTheTarget) {
  EXPECT_EQ(Unbox(Type(kStringType)),
            "  Unlock t1:String\n  PushParam v:Variant\n  Intrinsic 80 -> t1:String\n");
  // Intrinsic 72 yields an Int32, so an Int16 target takes a further Store from t1 into t2.
  EXPECT_EQ(Unbox(Type(kSInt16Type)),
            "  PushParam v:Variant\n  Intrinsic 72 -> t1:Int32\n  Store t1:Int32 -> t2:Int16\n");
  EXPECT_EQ(Unbox(Type(kCurrencyType)), "  PushParam v:Variant\n  Intrinsic 83 -> t1:Currency\n");
  EXPECT_EQ(Unbox(Type(kObjectType)),
            "  Unlock t1:Object\n  Lock v:Variant\n  Store v:Variant -> t1:Object\n");
  EXPECT_TRUE(listener.heard.empty());
}

}  // namespace
}  // namespace korvel
