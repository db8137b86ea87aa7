// Try, Catch, Finally and Raise as whole scripts compile them: the order of the handler lines that
// the back ends read, what a handler does with its exception, and the mistakes reported.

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

using Codes = std::vector<std::pair<int32_t, int32_t>>;  // code and line

// The script declares the exception classes itself, as the engine does for every script.
const std::string kClasses =
    "Class RuntimeException\nDim Message As String\nEnd Class\n"
    "Class Refusal\nInherits RuntimeException\nEnd Class\n"
    "Class Plain\nEnd Class\n";

std::vector<std::string> Lines(const std::string& body) {
  const testing::Compilation compiled = Compile(kClasses + "Sub Work()\n" + body + "End Sub");
  EXPECT_THAT(compiled.errors, IsEmpty()) << body;
  EXPECT_THAT(compiled.failures, IsEmpty()) << body;
  return FunctionLines(compiled.tac, "Enter \"Work");
}

TEST(ExceptionsTest, TheHandlersOfATryFollowItsStatementsBeforeItsEnd) {
  const std::vector<std::string> lines =
      Lines("Dim n As Integer\nTry\nn = 1\nCatch\nn = 2\nFinally\nn = 3\nEnd Try\nn = 4\n");
  // Ordinary flow jumps over the Catch and passes through the Finally, which raises again what it
  // caught.
  EXPECT_TRUE(InOrder(lines, {"BeginTry", "Store 1", "HandleException -> L", "Store 2", "L", "Zero",
                              "HandleException Work", "Store 3", "IfEQI", "Zero", "Intrinsic 132",
                              "L", "EndTry", "Store 4"}))
      << ::testing::PrintToString(lines);
}

TEST(ExceptionsTest, AHandlerWithAVariableTakesTheExceptionOverAndLetsItGoAtItsEnd) {
  const std::vector<std::string> lines =
      Lines("Try\nCatch e As Refusal\nDim n As Integer = 1\nEnd Try\n");
  // The variable lets go of what a jump out of the handler left in it; a rejected exception
  // leaves the variable empty as it is raised again.
  EXPECT_TRUE(InOrder(
      lines, {"HandleException Work", "Unlock Work.e", "-> Work.e", "IfNEI", "Zero -> Work.e",
              "Intrinsic 132", "L", "Store 1", "Unlock Work.e", "L", "EndTry"}))
      << ::testing::PrintToString(lines);
}

TEST(ExceptionsTest, HandlersAndRaisesOfWhatIsNoExceptionAreReportedAndStillCompiled) {
  const struct {
    const char* body;
    Codes errors;
  } cases[] = {
      {"Try\nCatch e As Plain\nEnd Try\n", {{35, 10}}},
      {"Try\nCatch e As Integer\nEnd Try\n", {{35, 10}}},
      {"Try\nCatch e As Refusal\nCatch f As RuntimeException\nEnd Try\n", {}},
      {"Dim p As Plain\nTry\nRaise p\nCatch\nEnd Try\n", {{2, 11}}},
      {"Try\nRaise 3\nFinally\nEnd Try\n", {{2, 10}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled =
        Compile(kClasses + "Sub Work()\n" + each.body + "End Sub");
    EXPECT_EQ(compiled.errors, each.errors) << each.body;
    EXPECT_NE(compiled.tac.find("HandleException"), std::string::npos) << each.body;
  }
}

}  // namespace
}  // namespace korvel
