/*
 * Pins the exact texts from which link names are built. TypeCode turns a type into a short code,
 * and MangledMethodName joins owner, marks, method name, result code and parameter codes, with
 * percent signs around the result. The last test covers the helpers that edit such a finished
 * text. A change to an expected string here means that symbols link under other names.
 */
#include "compiler/core/symbols/LinkNames.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/core/symbols/KnownNames.h"
#include "tests/compiler/core/symbols/Builders.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using testing::Method;
using testing::Text;

TEST(KnownNames, HoldTheirTextsOnce) {
  EXPECT_EQ(kKnownNameCount, 79U);
  EXPECT_EQ(Text(WellKnownName(KnownName::Main)), "% main");
  EXPECT_EQ(Text(WellKnownName(KnownName::Initialize)), "% initialize");
  EXPECT_EQ(Text(WellKnownName(KnownName::OperatorXOr)), "Operator_XOr");
  EXPECT_EQ(Text(WellKnownName(KnownName::WeakRef)), "WeakRef");
  // Equal addresses show that a name is one shared object, not a new string for each call.
  EXPECT_EQ(&WellKnownName(KnownName::Self), &WellKnownName(KnownName::Self));
  EXPECT_EQ(WellKnownName(KnownName::Lookup).Encoding(), kEncodingUTF8);
}

TEST(TypeCode, CodesEveryKindOfType) {
  ClassSymbol owner(KORVstring("C"));
  owner.SetLinkName(KORVstring("App.C"));
  EnumSymbol colours(KORVstring("Colours"));
  colours.SetLinkName(KORVstring("App.Colours"));
  colours.SetUnderlyingType(IRDataType(kUInt8Type));
  // Numbers in the codes are sizes in bytes, except after A, where the number counts dimensions: a
  // two-dimensional Int8 array is A2 followed by i1. Classes and enums carry their link name, not
  // their plain name, and an enum starts with the code of its underlying type. Types without a
  // code show their name after a question mark.
  const struct {
    IRDataType type;
    const char* code;
  } cases[] = {
      {IRDataType(kBooleanType), "b"},
      {IRDataType(kSInt32Type), "i4"},
      {IRDataType(kUInt64Type), "u8"},
      {IRDataType(kReal64Type), "f8"},
      {IRDataType(kCurrencyType), "e"},
      {IRDataType(kStringType), "s"},
      {IRDataType(kColorType), "c"},
      {IRDataType(kVariantType), "v"},
      {IRDataType(kPtrType), "p"},
      {IRDataType(kSInt8Type).AsArray(2), "A2i1"},
      {IRDataType(kReal64Type).AsReference(), "&f8"},
      {IRDataType(kExternalCStringType), "?<CString>"},
      {IRDataType(kNoType), "?<No Type>"},
      {owner.InstanceType(), "o<App.C>"},
      {colours.InstanceType(), "u1<App.Colours>"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(Text(TypeCode(each.type)), each.code);
  }
}

TEST(MangledMethodName, JoinsOwnerFlagsNameAndSignature) {
  ClassSymbol owner(KORVstring("C"));
  owner.SetLinkName(KORVstring("C"));
  auto add = Method("Add", {{"a", IRDataType(kSInt32Type)}, {"b", IRDataType(kReal64Type)}},
                    IRDataType(kStringType), true);
  // Parameter 0 is the instance, which stands before a and b, so the full name has three parameter
  // codes. MethodTypeSignature leaves out the instance as well as owner and name, and gives
  // %s%i4f8.
  add->GetParameter(0)->SetType(owner.InstanceType());
  EXPECT_EQ(Text(MangledMethodName(add.get(), KORVstring("C"))), "C.Add%s%o<C>i4f8");
  EXPECT_EQ(Text(MethodTypeSignature(add.get())), "%s%i4f8");

  auto run = Method("Run", {});
  run->AddAttribute(std::make_unique<Attribute>(WellKnownName(KnownName::Shared)));
  // With neither result nor parameters the percent signs are left out altogether. The setter below
  // has parameters but no result, so it keeps both signs with nothing between them.
  EXPECT_EQ(Text(MangledMethodName(run.get(), KORVstring("App"))), "App.!Run");

  auto setter =
      Method("Item", {{"items", IRDataType(kSInt32Type).AsArray(1), ParameterSymbol::kParamArray},
                      {"value", IRDataType(kStringType), ParameterSymbol::kAssigns}});
  EXPECT_EQ(Text(MangledMethodName(setter.get(), KORVstring())), "=*Item%%A1i4s");

  auto extension = Method("Twice", {{"n", IRDataType(kSInt32Type), ParameterSymbol::kExtends}},
                          IRDataType(kSInt32Type));
  EXPECT_EQ(Text(MangledMethodName(extension.get(), KORVstring())), "$Twice%i4%i4");

  auto aliased = Method("Alias", {});
  // An alias replaces the whole name, so the owner X does not appear; the link name of an external
  // method does the same.
  aliased->SetAlias(KORVstring("preset"));
  EXPECT_EQ(Text(MangledMethodName(aliased.get(), KORVstring("X"))), "preset");
  auto external = Method("Beep", {});
  external->SetExternal(true);
  external->SetLinkName(KORVstring("SysBeep"));
  EXPECT_EQ(Text(MangledMethodName(external.get(), KORVstring("X"))), "SysBeep");
}

TEST(MangledMethodName, KeepsALongNameWholeWithoutAFailure) {
  RecordingHandler failures;
  const std::string name(3000, 'x');
  auto method = Method(name.c_str(), {{"a", IRDataType(kSInt32Type)}});
  const std::string id = Text(MangledMethodName(method.get(), KORVstring("Owner")));
  EXPECT_EQ(id, "Owner." + name + "%%i4");
  EXPECT_TRUE(failures.calls.empty());
}

TEST(LinkNames, JoinNamesAndSignatureParts) {
  // A name without a signature gets one. If it has one, the result code goes between the two
  // percent signs and a parameter code goes at the end, so F%%i4 with a string result becomes
  // F%s%i4.
  EXPECT_EQ(Text(SetResultCode(KORVstring("__Lookup"), IRDataType(kPtrType))), "__Lookup%p%");
  EXPECT_EQ(Text(SetResultCode(KORVstring("F%%i4"), IRDataType(kStringType))), "F%s%i4");
  EXPECT_EQ(Text(SetResultCode(KORVstring("F"), IRDataType())), "F%%");
  EXPECT_EQ(Text(AppendParameterCode(KORVstring("X"), IRDataType(kSInt16Type))), "X%%i2");
  EXPECT_EQ(Text(AppendParameterCode(KORVstring("X%s%"), IRDataType(kSInt16Type))), "X%s%i2");
  EXPECT_EQ(Text(QualifiedName(KORVstring(), KORVstring("Name"))), "Name");
  EXPECT_EQ(Text(QualifiedName(KORVstring("A.B"), KORVstring("Name"))), "A.B.Name");
  EXPECT_EQ(Text(ColonJoinedName(KORVstring("a"), KORVstring("b"))), "a:b");
  EXPECT_EQ(Text(LookupFunctionName(KORVstring("App.C"))), "App.C.__Lookup%p%");
}

}  // namespace
}  // namespace korvel
