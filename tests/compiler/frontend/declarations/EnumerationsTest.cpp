// Enumeration members whose values cannot be integer constants.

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

using Diagnostics = std::vector<std::pair<int32_t, int32_t>>;  // code and line

// Two members defined by each other, a fraction and a string are each refused. The last case shows
// that a hexadecimal constant is accepted and that a member after it needs no value.
TEST(EnumerationsTest, AMemberNeedsAnIntegerConstantThatDoesNotLeadBackToItself) {
  const struct {
    std::string members;
    Diagnostics errors;
  } cases[] = {
      {"    A = B\n    B = A\n", {{149, 2}, {149, 3}}},
      {"    A = 1.5\n", {{113, 2}}},
      {"    A = \"one\"\n", {{113, 2}}},
      {"    A = &hFF\n    B\n", {}},
  };
  for (const auto& each : cases) {
    const std::string text = "Module M\n  Enum E\n" + each.members + "  End Enum\nEnd Module";
    const testing::Compilation compiled = Compile(text);
    EXPECT_EQ(compiled.errors, each.errors) << each.members;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.members;
  }
}

}  // namespace
}  // namespace korvel
