/*
 * Checks how values change type, both in the code emitted and in the answers of the predicates
 * that emit none. Tests that compile use the fixture's context and symbol table, convert into a
 * fresh block, and compare its printed text or the folded constant with what is expected. What the
 * compiler reports gathers in the listener, so a test either clears it between stages or expects
 * the codes of several stages in order. Implicit conversions may warn or be refused, while the
 * explicit ones tried here pass silently.
 */
#include "compiler/frontend/expressions/Conversions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/frontend/expressions/Objects.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/compiler/frontend/expressions/ExpressionFixture.h"

namespace korvel {
namespace {

using Info = std::vector<std::pair<std::string, std::string>>;

class ConversionsTest : public ExpressionFixture {
 protected:
  // Converts into fresh code and answers what it emitted, or the folded constant.
  std::string Convert(SemBase* value, MainType type, Conversion conversion = kImplicit) {
    SemCode* code = NewCode();
    SemBase* converted = CompileRefAs(value, IRDataType(type), code, conversion);
    // A constant is folded while compiling, so its text and type are compared instead of code, for
    // example 44:UInt8.
    if (converted->IsConstant()) return Constant(converted);
    return Tac(code);
  }
};

TEST(CommonOperandType, BringsMixedOperandsToOneType) {
  const IRDataType int32(kSInt32Type);
  // Int8 and UInt8 meet in Int32, which holds both ranges, and Int32 with UInt64 becomes the
  // signed Int64. Single survives just beside another Single; with an Int32 the result is Double.
  // Variant and Nil give way to the other operand, and a reference counts as the type it refers
  // to. kNoType means that there is no common type, as for a Boolean or a String beside a number.
  const struct {
    IRDataType a, b;
    MainType common;
  } cases[] = {
      {IRDataType(kSInt8Type), IRDataType(kUInt8Type), kSInt32Type},
      {IRDataType(kUInt16Type), IRDataType(kUInt32Type), kUInt32Type},
      {int32, IRDataType(kUInt64Type), kSInt64Type},
      {IRDataType(kUInt8Type), IRDataType(kUInt64Type), kUInt64Type},
      {int32, IRDataType(kReal64Type), kReal64Type},
      {IRDataType(kCurrencyType), int32, kReal64Type},
      {IRDataType(kReal32Type), IRDataType(kReal32Type), kReal32Type},
      {IRDataType(kReal32Type), IRDataType(kReal64Type), kReal64Type},
      {IRDataType(kReal32Type), int32, kReal64Type},
      {IRDataType(kStringType), IRDataType(kExternalCStringType), kStringType},
      {IRDataType(kOSTypeType), IRDataType(kExternalWStringType), kStringType},
      {int32, IRDataType(kPtrType), kPtrType},
      {IRDataType(kPtrType), IRDataType(kUInt64Type), kPtrType},
      {IRDataType(kVariantType), int32, kSInt32Type},
      {IRDataType(kNilType), IRDataType(kStringType), kStringType},
      {int32.AsReference(), IRDataType(kSInt16Type), kSInt32Type},
      {IRDataType(kBooleanType), int32, kNoType},
      {IRDataType(kBooleanType), IRDataType(kColorType), kNoType},
      {int32.AsArray(1), int32, kNoType},
      {IRDataType(kStringType), int32, kNoType},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(each.a.ToString().View()) + ", " +
                 std::string(each.b.ToString().View()));
    EXPECT_EQ(CommonOperandType(each.a, each.b).GetMainType(), each.common);
  }
}

TEST_F(ConversionsTest, ImplicitNumericConversionsWarnOfLostDigitsOrSign) {
  // Code 5 stands for lost digits and 6 for a sign that may change. A Single has 24 significant
  // bits, so every Int16 fits but not every Int32; a Double has 53, enough for Int32 but not for
  // Int64. Int8 to UInt32 widens and still warns with 6, because a negative value has no
  // counterpart.
  const struct {
    MainType from, to;
    std::vector<int32_t> warnings;
  } cases[] = {
      {kSInt32Type, kSInt8Type, {5}},    {kSInt32Type, kUInt32Type, {6}},
      {kUInt32Type, kSInt32Type, {6}},   {kUInt8Type, kSInt32Type, {}},
      {kSInt8Type, kUInt32Type, {6}},    {kSInt32Type, kReal32Type, {5}},
      {kSInt16Type, kReal32Type, {}},    {kSInt32Type, kReal64Type, {}},
      {kSInt64Type, kReal64Type, {5}},   {kReal64Type, kSInt32Type, {5}},
      {kReal32Type, kCurrencyType, {5}}, {kCurrencyType, kReal64Type, {5}},
      {kReal32Type, kReal64Type, {}},    {kUInt16Type, kUInt64Type, {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(IRDataType(each.from).ToString().View()) + " to " +
                 std::string(IRDataType(each.to).ToString().View()));
    listener.heard.clear();
    const std::string tac = Convert(Var("x", each.from), each.to);
    // The Cvt is emitted whether or not a warning was given: a warning does not stop the
    // conversion.
    EXPECT_EQ(tac, "  Cvt x:" + std::string(IRDataType(each.from).ToString().View()) +
                       " -> t1:" + std::string(IRDataType(each.to).ToString().View()) + "\n");
    EXPECT_EQ(Codes(), each.warnings);
    // The same conversion written with CType never warns.
    listener.heard.clear();
    Convert(Var("y", each.from), each.to, kExplicit);
    EXPECT_TRUE(listener.heard.empty());
  }
  Convert(Var("z", kSInt32Type), kSInt8Type);
  ASSERT_FALSE(listener.heard.empty());
  // The report is a warning, not an error, and its info names the source type before the target
  // type.
  EXPECT_FALSE(Last().error);
  EXPECT_EQ(Last().info, (Info{{"OriginalType", "Int32"}, {"NewType", "Int8"}}));
}

TEST_F(ConversionsTest, ConstantsConvertByValue) {
  // For constants the value decides, not the type: 3.0 becomes an Int32 silently while 3.5 warns.
  // Integers wrap, so 300 as UInt8 is 300 - 256 = 44 and 250 as Int8 is 250 - 256 = -6. Reals are
  // cut toward zero, so -3.7 gives -3. 16777217 is 2^24 + 1, one bit too long for a Single, and
  // becomes 16777216. Currency is kept as ten-thousandths: 15000 is 1.5 and loses its half, while
  // 20000 is exactly 2.
  const struct {
    SemBase* constant;
    MainType to;
    const char* converted;
    std::vector<int32_t> warnings;
  } cases[] = {
      {Int32(300), kUInt8Type, "44:UInt8", {5}},
      {Int32(-1), kUInt32Type, "4294967295:UInt32", {6}},
      {Literal(4294967295, kUInt32Type), kSInt32Type, "-1:Int32", {6}},
      {Double(3.0), kSInt32Type, "3:Int32", {}},
      {Double(3.5), kSInt32Type, "3:Int32", {5}},
      {Double(-3.7), kSInt32Type, "-3:Int32", {5}},
      {Int32(-6), kSInt64Type, "-6:Int64", {}},
      {Literal(250, kUInt8Type), kSInt8Type, "-6:Int8", {6}},
      {Int32(16777217), kReal32Type, "16777216.0:Single", {5}},
      {Int32(7), kReal64Type, "7.0:Double", {}},
      {Typed(ConstantValue(int64_t{15000}), kCurrencyType), kSInt32Type, "1:Int32", {5}},
      {Typed(ConstantValue(int64_t{20000}), kCurrencyType), kReal64Type, "2.0:Double", {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.converted);
    listener.heard.clear();
    EXPECT_EQ(Convert(each.constant, each.to), each.converted);
    EXPECT_EQ(Codes(), each.warnings);
  }
}

TEST_F(ConversionsTest, TinyRealsStayNonZeroInASingle) {
  SemCode* code = NewCode();
  // 1e-25 is far above the smallest normal Single, about 1.2e-38, so folding must not turn it into
  // zero. EXPECT_FLOAT_EQ compares by units in the last place, so a zero would fail.
  SemBase* tiny = CompileRefAs(Double(1e-25), Type(kReal32Type), code);
  ASSERT_TRUE(tiny->IsConstant());
  EXPECT_FLOAT_EQ(tiny->GetValue().Real32(), 1e-25F);
}

TEST_F(ConversionsTest, ConstantsBecomeCurrencyAtRunTime) {
  listener.heard.clear();
  // Unlike the other targets, Currency is not folded, and the constant appears as the operand of a
  // Cvt. The warning follows from the types, since 1.5 itself would fit exactly.
  EXPECT_EQ(Convert(Double(1.5), kCurrencyType), "  Cvt 1.5 -> t1:Currency\n");
  EXPECT_EQ(Codes(), std::vector<int32_t>{5});
}

TEST_F(ConversionsTest, AValueOfTheTypeIsItself) {
  SemBase* value = Var("s", kStringType);
  SemCode* code = NewCode();
  // The very same object must come back and the block must stay empty, so converting a value that
  // already has the type costs nothing.
  EXPECT_EQ(CompileRefAs(value, Type(kStringType), code), value);
  EXPECT_EQ(code->Code()->begin(), code->Code()->end());
}

TEST_F(ConversionsTest, ReferencesAreReadWithTheLocksTheirTypeNeeds) {
  EXPECT_EQ(Convert(Var("r", Type(kSInt32Type).AsReference()), kSInt32Type),
            "  Peek r:Int32 -> t1:Int32\n");
  // A String is counted: the old content of t1 is released before the Peek overwrites it, and the
  // new content can be locked only after the Peek has put it there. An Int32 needs the Peek alone.
  EXPECT_EQ(Convert(Var("p", Type(kStringType).AsReference()), kStringType),
            "  Unlock t1:String\n  Peek p:String -> t1:String\n  Lock t1:String\n");
}

TEST_F(ConversionsTest, NilConvertsOnlyToTypesHeldByPointer) {
  const IRDataType nilType(kNilType);
  for (MainType target : {kObjectType, kPtrType, kExternalCStringType, kExternalPStringType,
                          kWindowPtrType, kExternalWStringType, kCFStringRefType}) {
    SemCode* code = NewCode();
    SemBase* nil = NewSemValue(context.GetTypedLiteral(ConstantValue::Nil(), nilType), nullptr);
    SemBase* converted = CompileRefAs(nil, Type(target), code);
    // Nil stays a constant and merely takes on the target type, so no code has to run for it.
    EXPECT_TRUE(converted->IsConstant());
    EXPECT_EQ(converted->GetType().GetMainType(), target);
  }
  EXPECT_TRUE(listener.heard.empty());
  // String is refused although the external string types above accept Nil. Three targets give
  // three errors, checked together below.
  for (MainType target : {kStringType, kOSTypeType, kSInt32Type}) {
    SemBase* nil = NewSemValue(context.GetTypedLiteral(ConstantValue::Nil(), nilType), nullptr);
    CompileRefAs(nil, Type(target), NewCode());
  }
  EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 2, 2}));
  // A Variant takes Nil as it takes any value.
  SemCode* code = NewCode();
  SemBase* nil = NewSemValue(context.GetTypedLiteral(ConstantValue::Nil(), nilType), nullptr);
  // Nil is stored directly: neither a boxing routine nor a Lock is involved.
  CompileRefAs(nil, Type(kVariantType), code);
  EXPECT_EQ(Tac(code), "  Unlock t1:Variant\n  Store Nil -> t1:Variant\n");
}

TEST_F(ConversionsTest, TextsAndNumbersAndBooleansDoNotMixImplicitly) {
  Convert(Var("s", kStringType), kSInt32Type);
  // In this report the target comes first and the source second, the reverse of the order in the
  // warning about lost digits.
  EXPECT_EQ(Last().info, (Info{{"FirstType", "Int32"}, {"SecondType", "String"}}));
  Convert(Var("i", kSInt32Type), kStringType);
  Convert(Var("i", kSInt32Type), kBooleanType);
  // A Boolean constant is refused just as a variable is; it is not folded to a number.
  Convert(Boolean(true), kSInt32Type);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 2, 2, 2}));
}

TEST_F(ConversionsTest, ExplicitBooleansGoThroughAVariant) {
  // There is no direct Cvt between Boolean and number. The Boolean is boxed into t1 and then read
  // back from the Variant as an Int32.
  EXPECT_EQ(Convert(Var("b", kBooleanType), kSInt32Type, kExplicit),
            "  Unlock t1:Variant\n  PushParam b:Boolean\n  Intrinsic 112 -> "
            "t1:Variant\n  PushParam t1:Variant\n  Intrinsic 72 -> t2:Int32\n");
  // The Int16 is widened to Int32 before boxing, so three temporaries appear: the Variant, the
  // widened number and the Boolean.
  const std::string toBoolean = Convert(Var("i", kSInt16Type), kBooleanType, kExplicit);
  EXPECT_EQ(toBoolean,
            "  Unlock t1:Variant\n  Cvt i:Int16 -> t2:Int32\n  PushParam t2:Int32\n  Intrinsic "
            "103 -> t1:Variant\n  PushParam t1:Variant\n  Intrinsic 81 "
            "-> t3:Boolean\n");
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ConversionsTest, ExternalStringsConvertThroughTheHost) {
  EXPECT_EQ(Convert(Var("s", kStringType), kExternalCStringType),
            "  PushParam s:String\n  Intrinsic 43 -> t1:CString\n");
  // The resulting String is counted, so its temporary is unlocked before the call fills it. The
  // CString temporary above gets no Unlock.
  EXPECT_EQ(Convert(Var("w", kExternalWStringType), kStringType),
            "  Unlock t1:String\n  PushParam w:WString\n  Intrinsic 49 -> "
            "t1:String\n");
}

TEST_F(ConversionsTest, EnumerationsConvertOnlyExplicitly) {
  EnumSymbol colours{KORVstring("Colours")};
  colours.SetLinkName(KORVstring("Colours"));
  // An enumeration is an Int32 with a symbol attached. Comparing main types alone would let a
  // plain Int32 through, and the implicit conversion below must fail with 2.
  const IRDataType colour(kSInt32Type, &colours);
  SemCode* code = NewCode();
  CompileRefAs(Var("i", kSInt32Type), colour, code);
  EXPECT_EQ(Codes(), std::vector<int32_t>{2});
  listener.heard.clear();
  EXPECT_EQ(Convert(Var("c", colour), kSInt8Type, kExplicit), "  Cvt c:Colours -> t1:Int8\n");
  // 300 wraps to 44 as it does implicitly, but without warning 5.
  EXPECT_EQ(Convert(Int32(300), kSInt8Type, kExplicit), "44:Int8");
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ConversionsTest, ObjectsConvertToAncestorsAndImplementedInterfaces) {
  ClassSymbol base{KORVstring("Base")};
  ClassSymbol derived{KORVstring("Derived")};
  InterfaceSymbol shape{KORVstring("Shape")};
  derived.SetSuperclass(IRDataType(kObjectType, &base));
  derived.AddInterface(IRDataType(kObjectType, &shape));
  const IRDataType baseType(kObjectType, &base);
  const IRDataType derivedType(kObjectType, &derived);
  const IRDataType shapeType(kObjectType, &shape);
  SemBase* object = Var("d", derivedType);
  // The last target is Object without a class, which accepts an object of any class.
  for (const IRDataType& target : {baseType, shapeType, IRDataType(kObjectType)}) {
    SemCode* code = NewCode();
    // Converting to an ancestor or an interface changes just the static view, so the same value
    // comes back and no code is emitted.
    EXPECT_EQ(CompileRefAs(object, target, code), object);
    EXPECT_EQ(Tac(code), "");
  }
  EXPECT_TRUE(listener.heard.empty());
  // The way down from Base to Derived is not implicit, since a Base need not be a Derived.
  CompileRefAs(Var("b", baseType), derivedType, NewCode());
  EXPECT_EQ(Codes(), std::vector<int32_t>{2});
  bool needs = false;
  // The target is the first argument and the source the second. needs becomes true because the
  // types differ, even though CompileRefAs emitted nothing for this pair.
  EXPECT_TRUE(CanConvert(baseType, derivedType, &needs, kImplicit));
  EXPECT_TRUE(needs);
  EXPECT_FALSE(CanConvert(derivedType, baseType, nullptr, kImplicit));
}

TEST(CanConvert, AnswersAsTheCascadeConverts) {
  const IRDataType int32(kSInt32Type);
  const IRDataType int16(kSInt16Type);
  bool needs = false;
  // The target comes first throughout. A reference as target accepts only its own type, since the
  // callee writes through it, while a reference as source is read and then converted like a value.
  // needs is false just when the types already agree, and callers with no interest in it may pass
  // null.
  EXPECT_FALSE(CanConvert(int32.AsReference(), int16, &needs, kImplicit));
  EXPECT_TRUE(CanConvert(int32.AsReference(), int32, &needs, kImplicit));
  EXPECT_TRUE(CanConvert(int32, int16.AsReference(), &needs, kImplicit));
  EXPECT_TRUE(needs);
  EXPECT_TRUE(CanConvert(int32, int32, &needs, kImplicit));
  EXPECT_FALSE(needs);
  EXPECT_FALSE(CanConvert(int32, IRDataType(kBooleanType), nullptr, kImplicit));
  EXPECT_TRUE(CanConvert(int32, IRDataType(kBooleanType), nullptr, kExplicit));
  EXPECT_TRUE(CanConvert(IRDataType(kVariantType), int32, nullptr, kImplicit));
  EXPECT_TRUE(CanConvert(IRDataType(kObjectType), IRDataType(kNilType), nullptr, kImplicit));
  EXPECT_FALSE(CanConvert(IRDataType(kStringType), IRDataType(kNilType), nullptr, kImplicit));
  EXPECT_TRUE(CanConvert(IRDataType(kStringType), IRDataType(kOSTypeType), nullptr, kImplicit));
}

TEST_F(ConversionsTest, WhatHasNoValueCannotBeConverted) {
  // This code runs but has no type, as a statement does, so there is no value to convert and error
  // 2 follows.
  SemCode* statement = NewSemCode(IRDataType(), nullptr);
  statement->AddLine(TacOpcode::Nop);
  CompileRefAs(statement, Type(kSInt32Type), NewCode());
  SemBase* name = NewSemIdentifier(KORVstring("x"));
  name->SetType(Type(kSInt32Type));
  // The identifier already has the target type, yet it is a name without a value behind it. The
  // matching type must not let it through, and it reports 142.
  CompileRefAs(name, Type(kSInt32Type), NewCode());
  EXPECT_EQ(Codes(), (std::vector<int32_t>{2, 142}));
}

TEST_F(ConversionsTest, CTypeConvertsExplicitlyIntoAResultOfItsOwn) {
  SemBase* type = NewSemIdentifier(KORVstring("Int8"));
  type->SetType(Type(kSInt8Type));
  // The converted t1 is copied into t2, so the result is a temporary separate from the one the
  // conversion made.
  EXPECT_EQ(Tac(CompileCType(Var("i", kSInt32Type), type)),
            "  Cvt i:Int32 -> t1:Int8\n  Store t1:Int8 -> t2:Int8\n");
  EXPECT_TRUE(listener.heard.empty());

  // A counted result takes a reference of its own, so that it is released once.
  SemBase* text = NewSemIdentifier(KORVstring("String"));
  text->SetType(Type(kStringType));
  // SwapLocks stands before the Store because it needs both values: after the Store the former
  // content of t2 would be gone.
  EXPECT_EQ(Tac(CompileCType(Var("v", kVariantType), text)),
            "  Unlock t1:String\n  PushParam v:Variant\n  Intrinsic 80 -> "
            "t1:String\n  SwapLocks t1:String, t2:String\n  Store t1:String -> t2:String\n");

  // A type known only by name cannot be converted to yet. The value comes back unchanged and
  // nothing is reported.
  SemBase* unresolved = NewSemIdentifier(KORVstring("Later"));
  unresolved->SetType(IRDataType(KORVstring("Later")));
  SemBase* value = Var("j", kSInt32Type);
  EXPECT_EQ(CompileCType(value, unresolved), value);
  EXPECT_TRUE(listener.heard.empty());

  // A missing value reports 1 and still yields a usable result, typed Int32 rather than the
  // requested Int8.
  SemBase* empty = CompileCType(nullptr, type);
  EXPECT_EQ(Codes(), std::vector<int32_t>{1});
  EXPECT_EQ(empty->GetType(), Type(kSInt32Type));
}

TEST_F(ConversionsTest, TypecastsReuseTheBitsOfEqualSizes) {
  const SourceRange range{3, 0, 3, 10};
  // A typecast keeps the bits, so both sides must be equally wide: Int32, UInt32 and Color form
  // one group, Int64, UInt64 and Ptr another. Crossing the groups reports 2, and so does Int32
  // with Double.
  const struct {
    MainType target;
    SemBase* argument;
    std::vector<int32_t> errors;
  } cases[] = {
      {kSInt32Type, Var("k", kColorType), {}},   {kUInt32Type, Int32(-2), {}},
      {kColorType, Var("i", kSInt32Type), {}},   {kSInt64Type, Var("p", kPtrType), {}},
      {kPtrType, Var("n", kUInt64Type), {}},     {kSInt64Type, Var("k", kColorType), {2}},
      {kSInt32Type, Var("p", kPtrType), {2}},    {kSInt16Type, Var("i", kSInt32Type), {2}},
      {kSInt32Type, Var("d", kReal64Type), {2}}, {kReal64Type, Var("i", kSInt32Type), {2}},
      {kColorType, Var("p", kPtrType), {2}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(std::string(IRDataType(each.target).ToString().View()));
    listener.heard.clear();
    SemBase* cast = CompileTypecast(Type(each.target), each.argument, range);
    // The result carries the target type even after an error, so the surrounding expression can go
    // on compiling.
    EXPECT_EQ(cast->GetType().GetMainType(), each.target);
    EXPECT_EQ(Codes(), each.errors);
  }
  listener.heard.clear();
  CompileTypecast(Type(kReal64Type), Var("i", kSInt32Type), range);
  EXPECT_EQ(Last().info, (Info{{"FirstType", "Ptr"}, {"SecondType", "Double"}}));
  // An object is copied into a temporary of its own, which is locked after the Store, once it
  // holds the object.
  EXPECT_EQ(Tac(CompileTypecast(Type(kObjectType), Var("o", kObjectType), range)),
            "  Unlock t1:Object\n  Store o:Object -> t1:Object\n  Lock t1:Object\n");
  listener.heard.clear();
  // A typecast takes exactly one argument: none reports 7 and two report 6, the codes that calls
  // use for too few and too many.
  CompileTypecast(Type(kSInt32Type), nullptr, range);
  CompileTypecast(Type(kSInt32Type), AppendSem(Int32(1), Int32(2)), range);
  EXPECT_EQ(Codes(), (std::vector<int32_t>{7, 6}));
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

TEST_F(ConversionsTest, ConversionMethodsOfTheSourceClassAreFound) {
  ClassSymbol source{KORVstring("Source")};
  const IRDataType sourceType(kObjectType, &source);
  source.AddMethod(testing::Method("Operator_Convert", {}, Type(kSInt32Type), true));
  // This overload has a written parameter, so it is no conversion of the object itself and must
  // not be found below.
  source.AddMethod(
      testing::Method("Operator_Convert", {{"x", Type(kSInt32Type)}}, Type(kSInt64Type), true));
  source.AddMethod(testing::Method("Operator_Convert", {}, Type(kStringType), true));
  // No method returns Double, but the one returning Int32 leads there by an implicit numeric
  // conversion. The String method does not, and the Int64 one is ruled out by its parameter, which
  // leaves a single candidate.
  const MethodList toDouble = LookupConversionOperator(Type(kReal64Type), sourceType);
  ASSERT_FALSE(IsEmpty(toDouble));
  ASSERT_EQ(toDouble->size(), 1U);
  EXPECT_EQ((*toDouble)[0]->GetReturnType(), Type(kSInt32Type));
  EXPECT_TRUE(CanConvert(Type(kStringType), sourceType, nullptr, kImplicit));
  // An Int32 does not become a Boolean implicitly, so the numeric method is no help here.
  EXPECT_FALSE(CanConvert(Type(kBooleanType), sourceType, nullptr, kImplicit));
  // The source here is a String, which has no class whose methods could be searched, so the list
  // is empty.
  EXPECT_TRUE(IsEmpty(LookupConversionOperator(Type(kSInt32Type), Type(kStringType))));
}

}  // namespace
}  // namespace korvel
