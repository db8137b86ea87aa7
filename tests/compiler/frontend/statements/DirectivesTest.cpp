// Pragmas, conditional compilation and the statements every line goes through.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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

using Codes = std::vector<std::pair<int32_t, int32_t>>;  // code and line

// A Return with a value outside every method is error 34: where one is reported shows which
// branch was compiled.
TEST(DirectivesTest, ConditionalCompilationCompilesOneBranch) {
  const struct {
    const char* text;
    // The whole list is compared in order, so an error from a branch that should have been skipped
    // fails the case too.
    Codes errors;
  } cases[] = {
      {"#If False\nReturn 1\n#ElseIf True\nReturn 1\n#Else\nReturn 1\n#EndIf", {{34, 3}}},
      {"#If True\nReturn 1\n#ElseIf True\nReturn 1\n#Else\nReturn 1\n#EndIf", {{34, 1}}},
      {"#If False\nReturn 1\n#Else\nReturn 1\n#EndIf", {{34, 3}}},
      {"#If False\n#If True\nReturn 1\n#EndIf\n#Else\nReturn 1\n#EndIf", {{34, 5}}},
      {"#If True Then Return 1\nReturn 2", {{34, 0}, {34, 1}}},
      {"#If False Then Return 1\nReturn 2", {{34, 1}}},
      {"#If True Then\nReturn 1\n#EndIf", {{34, 1}}},
      {"#If 1 Then\n#EndIf", {{45, 0}}},
      {"#If () Then\n#EndIf", {{1, 0}}},
      // An invalid condition leaves its block open without a branch.
      {"#If 1\n#ElseIf True\n#EndIf", {{45, 0}, {43, 1}}},
      {"#EndIf", {{44, 0}}},
      {"#Else", {{43, 0}}},
      {"#ElseIf True", {{43, 0}}},
      {"#If True Return 1\n", {{34, 0}, {86, 0}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
}

TEST(DirectivesTest, PragmasReportAsTheyAsk) {
  const struct {
    const char* text;
    Codes errors;
    Codes warnings;
  } cases[] = {
      {"#pragma Error \"not ready\"", {{150, 0}}, {}},
      {"#pragma Error", {{170, 0}}, {}},
      {"#pragma Warning", {{169, 0}}, {}},
      {"#pragma Warning \"check this\"", {}, {{8, 0}}},
      {"#pragma NoSuchSwitch", {}, {{4, 0}}},
      {"#pragma DisableAutoWaitCursor", {}, {{1, 0}}},
      {"Sub S()\n  #pragma Unused nothing\nEnd Sub", {{151, 1}}, {}},
      {"Sub S(a As Integer)\n  #pragma Unused a\nEnd Sub", {}, {}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_EQ(compiled.warnings, each.warnings) << each.text;
  }
  const testing::Compilation custom = Compile("#pragma Error \"not ready\"");
  ASSERT_EQ(custom.errorRecords.size(), 1U);
  EXPECT_EQ(std::string(custom.errorRecords[0].GetInfo().at(1 - 1).second.View()), "not ready");
}

TEST(DirectivesTest, TheDebugPragmaHooksEveryStatement) {
  const std::vector<std::string> main =
      FunctionLines(Compile("#pragma Debug True\nBreak\nReturn").tac, "Enter \"% main\"");
  // Intrinsic 146 has to come twice, before 147 and again before the Jump of the Return, so a
  // single hook for the whole body would not pass.
  EXPECT_TRUE(InOrder(main, {"Intrinsic 146", "Intrinsic 147", "Intrinsic 146", "Jump"}));

  const std::vector<std::string> silent =
      FunctionLines(Compile("Break\n#pragma BreakOnExceptions On\nReturn").tac, "Enter \"% main\"");
  // The prefix covers every intrinsic from 140 to 149. That includes 145, which a While loop emits
  // at its continue label, so this script must stay free of loops.
  EXPECT_FALSE(testing::Contains(silent, "Intrinsic 14"));
  EXPECT_FALSE(testing::Contains(silent, "Intrinsic 149"));
}

TEST(DirectivesTest, BreakOnExceptionsIsRestoredAtTheEndOfTheMethod) {
  const testing::Compilation compiled =
      Compile("Sub S(t As String)\n  #pragma Debug True\n  #pragma BreakOnExceptions On\nEnd Sub");
  // The String argument gives the method something to release, and so its landing.
  const std::vector<std::string> lines = FunctionLines(compiled.tac, "Enter \"S%%s\"");
  // The second Intrinsic 149 has to stand after HandleException and before Leave. Ahead of the
  // landing, it would be missed when an exception ends the method.
  EXPECT_TRUE(InOrder(lines, {"PushParam 0", "Intrinsic 149", "HandleException", "PushParam 2",
                              "Intrinsic 149", "Leave"}))
      << compiled.tac;
}

// Paths are relative to the source root that the build passes in KORVEL_SOURCE_DIR. A file that
// cannot be opened yields an empty string.
std::string ReadScript(const char* path) {
  std::ifstream file(std::string(KORVEL_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(DirectivesTest, TheScriptOfConditionalCompilationParses) {
  const testing::Compilation compiled =
      Compile(ReadScript("tests/acceptance/basics/conditional_compilation.kv"));
  // Only the result of the grammar is checked here; reported errors are not compared.
  EXPECT_EQ(compiled.parseResult, kParseAccepted);
}

TEST(DirectivesTest, TheScriptOfBadDirectivesReportsEachMistakeAtItsLine) {
  const testing::Compilation compiled =
      Compile(ReadScript("tests/acceptance/diagnostics/bad_directives.kv"));
  // Line 5 names a variable, which the lookup of names decides.
  Codes expected = {{45, 3},   {43, 7},   {44, 8},   {150, 12}, {170, 13},
                    {169, 14}, {151, 15}, {139, 18}, {139, 22}};
  Codes found;
  for (const auto& error : compiled.errors) {
    if (error.second != 5) found.push_back(error);
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace korvel
