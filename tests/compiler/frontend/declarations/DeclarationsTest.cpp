// Constants, variables, types, modules and the scopes of members.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using ::testing::IsEmpty;

std::string Dimensions(int count) { return "(" + std::string(count - 1, ',') + ")"; }

TEST(DeclarationsTest, DeclarationsReportTheirMistakes) {
  const struct {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  } cases[] = {
      {"Dim Try As Integer", {{62, 0}}},
      {"Dim x As Nope", {{63, 0}}},
      {"Sub S()\n  Const c = 5\n  Const d As Integer = 5\nEnd Sub", {{1, 2}}},
      {"Sub S()\n  Const d As Object = 5\nEnd Sub", {{1, 1}, {148, 1}}},
      {"Module Outer\n  Module Inner\n    Sub S()\n    End Sub\n  End Module\nEnd Module",
       {{124, 2}}},
      {"Module Outer\n  Module Inner\n    Private Sub S()\n    End Sub\n  End Module\nEnd Module",
       {}},
      {"Module M\n  Sub S()\n  End Sub\nEnd Module", {}},
      {"Sub S(a" + Dimensions(255) + " As Integer)\nEnd Sub", {}},
      {"Sub S(a" + Dimensions(256) + " As Integer)\nEnd Sub", {{18, 0}}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
}

TEST(DeclarationsTest, AModuleMethodIsNamedForItsModule) {
  const testing::Compilation compiled =
      Compile("Module M\n  Sub S(a As Integer)\n  End Sub\nEnd Module");
  EXPECT_FALSE(testing::FunctionLines(compiled.tac, "Enter \"M.S%%i4\"").empty()) << compiled.tac;
}

}  // namespace
}  // namespace korvel
