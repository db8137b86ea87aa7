/*
 * Checks that CheckDeprecation warns only about symbols with a deprecation attribute, names a
 * replacement when the attribute carries a value, and does not fail the compilation.
 */
#include <gtest/gtest.h>

#include <memory>

#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/Attributes.h"
#include "compiler/core/symbols/ConstantTerm.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "tests/compiler/core/context/CompileFixture.h"

namespace korvel {
namespace {

using Info = std::vector<std::pair<std::string, std::string>>;
using DeprecationTest = CompileFixture;

TEST_F(DeprecationTest, WarnsOnlyOfDeprecatedSymbols) {
  MethodSymbol plain{KORVstring("Plain")};
  MethodSymbol old{KORVstring("Old")};
  // The attribute's name is matched without regard to letter case: this one is lower case, the
  // others are capitalized.
  old.AddAttribute(std::make_unique<Attribute>(KORVstring("deprecated")));
  MethodSymbol replaced{KORVstring("Replaced")};
  replaced.AddAttribute(std::make_unique<Attribute>(
      KORVstring("Deprecated"), std::make_unique<LiteralConstantTerm>(
                                    ConstantValue(KORVstring("Newer")), IRDataType(kStringType))));
  // The replacement need not be a string; an Int32 value is turned into text, so 3 is reported as
  // "3".
  MethodSymbol numbered{KORVstring("Numbered")};
  numbered.AddAttribute(std::make_unique<Attribute>(
      KORVstring("Deprecated"),
      std::make_unique<LiteralConstantTerm>(ConstantValue(3), IRDataType(kSInt32Type))));

  CheckDeprecation(&plain, SourceRange::Line(1));
  EXPECT_TRUE(listener.heard.empty());
  CheckDeprecation(&old, SourceRange::Line(2));
  CheckDeprecation(&replaced, SourceRange::Line(3));
  CheckDeprecation(&numbered, SourceRange::Line(4));
  // Three warnings for four symbols, since plain draws none. Code 1 is the form without a
  // replacement, code 2 the form that adds the Replacement entry.
  ASSERT_EQ(listener.Codes(), (std::vector<int32_t>{1, 2, 2}));
  EXPECT_EQ(listener.heard[0].info, (Info{{"Name", "Old"}}));
  EXPECT_EQ(listener.heard[1].info, (Info{{"Name", "Replaced"}, {"Replacement", "Newer"}}));
  EXPECT_EQ(listener.heard[2].info, (Info{{"Name", "Numbered"}, {"Replacement", "3"}}));
  EXPECT_EQ(listener.heard[2].range, SourceRange::Line(4));
  EXPECT_FALSE(context.mErrorReported);
}

}  // namespace
}  // namespace korvel
