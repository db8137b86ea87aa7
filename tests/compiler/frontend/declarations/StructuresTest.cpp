// Structure declarations that no layout can hold, and the fields that a sandboxed script may not
// have: what the script is told, and which accessors the structure gets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

using testing::Compile;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::string InModule(const std::string& members) { return "Module M\n" + members + "End Module"; }

TEST(StructuresTest, AStructureThatCannotBeLaidOutIsRefused) {
  const struct {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> errors;  // code and line
  } cases[] = {
      // An array of itself would get no room, and its accessors would reach past the structure.
      {InModule("  Structure Chain\n    links(3) As Chain\n  End Structure\n"), {{118, 2}}},
      {InModule("  Structure A\n    b(1) As B\n  End Structure\n"
                "  Structure B\n    a As A\n  End Structure\n"),
       {{118, 2}, {118, 5}}},
      // More bytes than an Int32 counts.
      {InModule("  Structure Huge\n    cells(1000000000) As Int64\n  End Structure\n"), {{23, 1}}},
      {InModule("  Structure Fine\n    cells(1000) As Int64\n  End Structure\n"), {}},
  };
  for (const auto& each : cases) {
    const testing::Compilation compiled = Compile(each.text);
    EXPECT_EQ(compiled.errors, each.errors) << each.text;
    EXPECT_THAT(compiled.failures, IsEmpty()) << each.text;
  }
}

TEST(StructuresTest, AFieldThatHoldsItsStructureGetsNoAccessors) {
  const testing::Compilation compiled =
      Compile(InModule("  Structure Chain\n    links(3) As Chain\n    n As Int32\n"
                       "  End Structure\n"));
  EXPECT_THAT(compiled.tac, Not(HasSubstr("links.Get")));
  EXPECT_THAT(compiled.tac, Not(HasSubstr("links.EndianSwap")));
  EXPECT_THAT(compiled.tac, HasSubstr("Chain.EndianSwap"));
}

// A text field without a room of its own, and an element of a CString or PString array, is an
// address, which StringValue could aim anywhere in the host.
TEST(StructuresTest, ASandboxedScriptHasNoFieldsThatHoldAddresses) {
  const struct {
    const char* field;
    bool refused;
  } cases[] = {
      {"c As CString", true},      {"p As PString", true},      {"w As WString", true},
      {"cs(2) As CString", true},  {"ps(2) As PString", true},  {"c As CString * 8", false},
      {"p As PString * 8", false}, {"w As WString * 8", false}, {"n As Ptr", false},
  };
  for (const auto& each : cases) {
    const std::string text =
        InModule(std::string("  Structure S\n    ") + each.field + "\n  End Structure\n");
    testing::Options sandboxed;
    sandboxed.sandbox = true;
    using Errors = std::vector<std::pair<int32_t, int32_t>>;
    const Errors expected = each.refused ? Errors{{111, 2}} : Errors{};
    EXPECT_EQ(Compile(text, sandboxed).errors, expected) << each.field;
    EXPECT_THAT(Compile(text).errors, IsEmpty()) << each.field;
  }
}

}  // namespace
}  // namespace korvel
