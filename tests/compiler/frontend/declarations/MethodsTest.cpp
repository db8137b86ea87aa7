// Method headers, parameters, prologues, epilogues and Return, seen in the code of whole texts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using ::testing::ElementsAre;
using testing::FunctionLines;
using testing::InOrder;
using ::testing::IsEmpty;
using ::testing::Pair;

TEST(MethodsTest, AMethodHasItsFixedShape) {
  const testing::Compilation compiled = Compile("Sub Twice(a As Integer, b As String)\nEnd Sub");
  const std::vector<std::string> lines = FunctionLines(compiled.tac, "Enter \"Twice%%i4s\"");
  // Arguments come last first; the String is locked once both are fetched; the finalisation
  // runs on the ordinary path and after an exception, which then goes on outward.
  EXPECT_TRUE(InOrder(
      lines, {"Enter \"Twice%%i4s\", 1", "GetParam -> Twice.b:String", "GetParam -> Twice.a:Int32",
              "Lock Twice.b", "Intrinsic 150", ":", "HandleException", "Intrinsic 132", "Leave"}))
      << compiled.tac;
  EXPECT_THAT(compiled.failures, IsEmpty());
}

TEST(MethodsTest, PragmasDecideTheLocksAndTheStackCheck) {
  PragmaState off;
  off.mLockRefCountedParameters = false;
  off.mStackOverflowChecking = false;
  testing::Options options;
  options.pragmas = off;
  const testing::Compilation compiled = Compile("Sub S(text As String)\nEnd Sub", options);
  const std::vector<std::string> lines = FunctionLines(compiled.tac, "Enter \"S%%s\"");
  ASSERT_FALSE(lines.empty()) << compiled.tac;
  // An argument that was not locked is not released either.
  EXPECT_FALSE(testing::Contains(lines, "Lock"));
  EXPECT_FALSE(testing::Contains(lines, "Intrinsic 150"));

  // A pragma inside a method lasts until the method ends.
  const testing::Compilation scoped =
      Compile("Sub First()\n#pragma StackOverflowChecking False\nEnd Sub\nSub Second()\nEnd Sub");
  EXPECT_FALSE(testing::Contains(FunctionLines(scoped.tac, "Enter \"First\""), "Intrinsic 150"));
  EXPECT_TRUE(testing::Contains(FunctionLines(scoped.tac, "Enter \"Second\""), "Intrinsic 150"));
}

TEST(MethodsTest, AFunctionReturnsItsResultVariableFromItsExitLabel) {
  const testing::Compilation compiled =
      Compile("Function F() As Integer\n  Return 1\nEnd Function");
  const std::vector<std::string> lines = FunctionLines(compiled.tac, "Enter \"F%i4%\"");
  ASSERT_FALSE(lines.empty()) << compiled.tac;
  std::string jump;
  for (const std::string& line : lines) {
    if (line.starts_with("Jump -> ")) jump = line.substr(8);
  }
  ASSERT_FALSE(jump.empty()) << compiled.tac;
  EXPECT_TRUE(InOrder(lines, {"Jump", jump + ":", "Leave F.Return:Int32"})) << compiled.tac;
  // With nothing to release, an exception passes through the function without a landing.
  EXPECT_FALSE(testing::Contains(lines, "HandleException")) << compiled.tac;
}

// An extension method of the type, and a method that calls it on a value of the type.
std::string ExtensionAndUse(const std::string& t) {
  return "Function Same(Extends x As " + t + ") As " + t + "\n  Return x\nEnd Function\n" +
         "Sub Use(v As " + t + ")\n  Dim w As " + t + " = v.Same\nEnd Sub";
}

// A value of a plain type, real numbers among them, reaches an extension method through a dot.
TEST(MethodsTest, AnExtensionMethodIsAMemberOfEveryPlainType) {
  for (const char* type : {"Integer", "Int64", "Single", "Double", "String", "Boolean"}) {
    SCOPED_TRACE(type);
    const testing::Compilation compiled = Compile(ExtensionAndUse(type));
    EXPECT_THAT(compiled.errors, IsEmpty());
    EXPECT_TRUE(testing::Contains(FunctionLines(compiled.tac, "Enter \"Use%%"), "Call \"$Same%"))
        << compiled.tac;
    EXPECT_THAT(compiled.failures, IsEmpty());
  }
}

TEST(MethodsTest, HeadersAndParametersReportTheirMistakes) {
  const struct {
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  } cases[] = {
      {"Sub S(ByRef ByRef x As Integer)\nEnd Sub", {{75, 0}}},
      {"Sub S(ByVal ByRef x As Integer)\nEnd Sub", {{74, 0}}},
      {"Sub S(ByRef x As Integer = 5)\nEnd Sub", {{76, 0}}},
      {"Sub S(Optional ByRef x As Integer)\nEnd Sub", {{76, 0}}},
      {"Sub S(ParamArray x(,) As Integer)\nEnd Sub", {{85, 0}}},
      {"Sub S(x As Integer = \"a\")\nEnd Sub", {{10, 0}}},
      {"Sub S(x As Integer = 5)\nEnd Sub", {}},
      {"Sub S(ParamArray a As Integer, b As Integer)\nEnd Sub", {{82, 0}}},
      {"Sub S(Assigns a As Integer, b As Integer)\nEnd Sub", {{81, 0}}},
      {"Sub S(Assigns a As Integer, ParamArray b As Integer)\nEnd Sub", {{81, 0}}},
      {"Sub S(Assigns a As Integer, Assigns b As Integer)\nEnd Sub", {{83, 0}}},
      {"Sub S(a As Integer, Extends b As Integer)\nEnd Sub", {{80, 0}}},
      {"Sub S()\n  Return 1\nEnd Sub", {{34, 1}}},
      {"Function F() As Integer\n  Return\nEnd Function", {{73, 1}}},
      {"Sub Open() Handles Event\nEnd Sub", {{38, 0}}},
      {"Sub A()\nEnd Sub\nSub A()\nEnd Sub", {{93, 0}, {93, 2}}},
      // An alias that takes another method's link name makes one function of two.
      {"Sub A Alias \"B\"()\nEnd Sub\nSub B()\nEnd Sub", {{93, 0}, {93, 2}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
}

TEST(MethodsTest, AParameterWithRejectedOptionsKeepsItsDeclaredType) {
  const std::string tac = Compile("Sub S(ByRef ByRef x As Integer)\nEnd Sub").tac;
  EXPECT_TRUE(testing::Contains(FunctionLines(tac, "Enter \"S%%&i4\""), "GetParam -> S.x:Int32"));
  const std::string array = Compile("Sub S(ParamArray x As Integer)\nEnd Sub").tac;
  EXPECT_TRUE(
      testing::Contains(FunctionLines(array, "Enter \"*S%%A1i4\""), "GetParam -> S.x:Int32()"))
      << array;
}

TEST(MethodsTest, AConditionalBlockLeftOpenInAMethodYieldsNoMethod) {
  const testing::Compilation open = Compile("Sub S()\n  #If True\nEnd Sub\nReturn");
  EXPECT_THAT(open.errors, ElementsAre(Pair(139, 0)));
  EXPECT_TRUE(FunctionLines(open.tac, "Enter \"S\"").empty()) << open.tac;
  EXPECT_FALSE(FunctionLines(open.tac, "Enter \"% main\"").empty());

  // One that was open where the method began is not the method's to close.
  const testing::Compilation around = Compile("#If True\nSub S()\nEnd Sub\n#EndIf");
  EXPECT_THAT(around.errors, IsEmpty());
  EXPECT_FALSE(FunctionLines(around.tac, "Enter \"S\"").empty());
}

}  // namespace
}  // namespace korvel
