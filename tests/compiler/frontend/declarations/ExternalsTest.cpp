// Declare statements as the compiler checks and declares them, and Objective-C messages, which
// only the IA-32 target sends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using testing::FunctionLines;
using testing::InOrder;
using ::testing::IsEmpty;

using Errors = std::vector<std::pair<int32_t, int32_t>>;  // code and line

TEST(ExternalsTest, DeclaresAreCheckedAsTheyAreWritten) {
  const struct {
    std::string text;
    Errors errors;
  } cases[] = {
      {"Declare Function f Lib \"m\" (s As String) As String", {{51, 0}, {51, 0}}},
      {"Declare Function f Lib \"plugin:m\" (s As String) As String", {}},
      {"Declare Sub f Lib \"m\" (ByRef s As String, o As Object, a() As Integer)",
       {{51, 0}, {50, 0}, {49, 0}}},
      {"Declare Sub f Lib 3 ()", {{64, 0}, {165, 0}}},
      {R"(Declare Sub f Lib "m" Nickname "g" ())", {{1, 0}}},
      {R"(Declare Sub f Lib "m" () Inline68k("4E75"))", {}},
      {"Sub S()\n  Declare Function f Lib \"m\" Selector \"g\" () As Integer\nEnd Sub", {{166, 1}}},
      {"Class C\n  Const f = 1\n  Declare Sub f Lib \"m\" ()\nEnd Class", {{22, 2}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
  // Inline68k is accepted, with a warning that it is obsolete.
  EXPECT_EQ(Compile("Declare Sub f Lib \"m\" () Inline68k(\"4E75\")").warnings, Errors({{1, 0}}));
}

// A Declare in a method body is declared there: by its alias, with its library, with its
// defaults; a soft one is found at run time, and a plain one after it is called directly.
TEST(ExternalsTest, ALocalDeclareIsCalledAsDeclared) {
  const testing::Compilation compiled = Compile(
      "Sub S()\n"
      "  Soft Declare Function Found Lib \"libm\" Alias \"cbrt\" (x As Double = 8) As Double\n"
      "  Declare Function Plain Lib \"libm\" Alias \"\" (x As Double) As Double\n"
      "  Dim y As Double = Found() + Plain(1)\n"
      "End Sub");
  EXPECT_THAT(compiled.errors, IsEmpty());
  const std::vector<std::string> lines = FunctionLines(compiled.tac, "Enter \"S");
  EXPECT_TRUE(
      InOrder(lines, {"PushParam \"cbrt\"", "PushParam \"libm\"", "Intrinsic 63", "Intrinsic 129",
                      "PushParam 8.0", "CallPtr", "Call \"Plain\", \"libm\""}))
      << compiled.tac;
}

const char* const kMessage =
    "Declare Function Length Lib \"Cocoa\" Selector \"length\" (text As Ptr) As Integer\n"
    "Dim n As Integer = Length(Nil)\n";

const char* const kKorvelModule =
    "Module Korvel\n"
    "  Structure _objc_exception_data_i386\n"
    "    buffer(17) As Int32\n"
    "    pointers(3) As Ptr\n"
    "  End Structure\n"
    "End Module\n";

TEST(ExternalsTest, AMessageIsSentInsideAnObjectiveCExceptionFrame) {
  testing::Options ia32;
  ia32.target = BuildTarget(kI386, 2);
  const testing::Compilation compiled = Compile(std::string(kKorvelModule) + kMessage, ia32);
  EXPECT_THAT(compiled.errors, IsEmpty());
  EXPECT_THAT(compiled.failures, IsEmpty());
  const std::vector<std::string> lines = FunctionLines(compiled.tac, "Enter \"% main");
  EXPECT_TRUE(InOrder(
      lines,
      {"Call \"objc_exception_try_enter\"", "Call \"_setjmp\"", "IfNEI", "PushParam \"length\"",
       "Call \"sel_registerName\"", "Call \"objc_msgSend\", \"Cocoa\"", "Jump",
       "Call \"objc_exception_extract\"", "Intrinsic 163", "Call \"objc_exception_try_exit\""}))
      << compiled.tac;
}

// The frame's type is the source's to declare: without it the message is an undefined name. So it
// is on a target whose runtime has no such frame, whatever the source declares.
TEST(ExternalsTest, AMessageNeedsTheModuleThatDeclaresItsFrame) {
  // The main program's own Declare is declared where it stands, as one in a method is.
  testing::Options ia32;
  ia32.target = BuildTarget(kI386, 2);
  const testing::Compilation withoutModule = Compile(kMessage, ia32);
  EXPECT_EQ(withoutModule.errors, Errors({{11, 1}}));
  EXPECT_THAT(withoutModule.failures, IsEmpty());

  const testing::Compilation otherTarget = Compile(std::string(kKorvelModule) + kMessage);
  EXPECT_EQ(otherTarget.errors, Errors({{11, 7}}));
  EXPECT_THAT(otherTarget.failures, IsEmpty());
}

// A member that names a type reads from a Ptr, or writes through it; the last offset given is the
// one used, and the access must be used as what it is.
TEST(ExternalsTest, PtrAccessIsCheckedAsItIsUsed) {
  const struct {
    std::string line;
    Errors errors;
    const char* access;  // what the line of the access shows: address and offset
  } cases[] = {
      {"n = p.Int32", {}, "Peek @p:Ptr ->"},
      {"n = p.Int32(4, 8)", {{6, 2}}, "Peek @p:Ptr, 8 ->"},
      {"p.Int32", {{31, 2}}, "Peek"},
      {"p.Int16(2) = n", {}, ", 2 -> @p:Ptr"},
  };
  for (const auto& each : cases) {
    const std::string text = "Dim p As Ptr\nDim n As Int32\n" + each.line;
    const testing::Compilation compiled = Compile(text);
    EXPECT_EQ(compiled.errors, each.errors) << each.line;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.line;
    EXPECT_TRUE(InOrder(FunctionLines(compiled.tac, "Enter \"% main"), {each.access}))
        << compiled.tac;
  }
  testing::Options sandbox;
  sandbox.sandbox = true;
  EXPECT_EQ(Compile("Dim p As Ptr\nDim n As Int32 = p.Int32", sandbox).errors, Errors({{133, 1}}));
}

}  // namespace
}  // namespace korvel
