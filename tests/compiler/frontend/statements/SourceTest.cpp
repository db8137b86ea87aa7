// Calls, lookups and control flow compiled from source text through the whole front end: the
// errors they report, and the labels that loops and Exit and Continue share.

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(SourceTest, MistakesOfCallsNamesAndControlFlow) {
  const struct {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  } cases[] = {
      {"x = 1", {{11, 0}}},
      {"For i As Integer = 1 To 2\nNext\ni = 3", {{11, 2}}},
      {"Again:\nAgain:", {{22, 1}}},
      {"Select Case ()\nEnd Select", {{1, 0}}},
      {"For i As Integer = 1 To 2\nNext j", {{47, 1}}},
      {"Exit", {{104, 0}}},
      {"Sub S()\nEnd Sub\nS 1", {{6, 2}}},
      {"Sub S(a As Integer)\nEnd Sub\nS", {{7, 2}}},
      {"Function F() As Integer\nEnd Function\nF", {{31, 2}}},
      {"Sub S(ByRef a As Integer)\nEnd Sub\nS 3", {{21, 2}}},
      // No overload takes the Int16 variable by reference.
      {"Sub S(ByRef a As Integer)\nEnd Sub\nDim v As Int16\nS v", {{9, 3}}},
      {"Sub S(a As Double)\nEnd Sub\nSub S(a As Single)\nEnd Sub\nS 1", {{24, 4}}},
      {"Sub S(a As Integer)\nEnd Sub\nSub S(a As Double)\nEnd Sub\nS 1", {}},
      {"Sub S(ByRef a As Integer)\nEnd Sub\nDim v As Integer\nS v", {}},
      {"Dim s As Integer\nFor i As Integer = 3 DownTo 1 Step s\n  Exit For i\nNext", {}},
      {"Dim n As Integer\nDo\n  n = n + 1\nLoop Until n > 3", {}},
      {"Dim s As String\nSelect Case s\nCase \"a\", \"b\"\nElse\nEnd Select", {}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = testing::Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
}

TEST(SourceTest, ContinueAndExitJumpToTheLabelsOfTheirLoop) {
  const testing::Compilation compiled = testing::Compile(
      "Dim n As Integer\n"
      "While n < 10\n"
      "  n = n + 1\n"
      "  If n = 5 Then Continue\n"
      "  If n = 8 Then Exit While\n"
      "Wend");
  ASSERT_THAT(compiled.errors, IsEmpty());
  // The While block's labels are L2 (its exit) and L3 (its continue); the loop's top is made
  // when it closes.
  EXPECT_THAT(compiled.tac, HasSubstr("  Jump -> L3\n"));
  EXPECT_THAT(compiled.tac, HasSubstr("  Jump -> L2\n"));
  EXPECT_THAT(compiled.tac, HasSubstr("L3:\n  Intrinsic 145\n  Jump -> L6\nL2:\n"));
  EXPECT_THAT(compiled.tac, HasSubstr("L6:\n  LT @n:Int32, 10"));
}

TEST(SourceTest, AnOmittedOptionalArgumentIsItsDefault) {
  const testing::Compilation compiled = testing::Compile(
      "Sub S(a As Integer, Optional b As Integer = 2, Optional c As Integer = 3)\n"
      "End Sub\n"
      "S 1, 5");
  ASSERT_THAT(compiled.errors, IsEmpty());
  EXPECT_THAT(compiled.tac, HasSubstr("  PushParam 1\n  PushParam 5\n  PushParam 3\n  Call \"S%"));
}

}  // namespace
}  // namespace korvel
