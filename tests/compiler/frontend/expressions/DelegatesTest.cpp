#include "compiler/frontend/expressions/Delegates.h"

#include <gtest/gtest.h>

#include "compiler/core/symbols/MethodSymbol.h"
#include "tests/compiler/core/symbols/Builders.h"

namespace korvel {
namespace {

using testing::Method;
using testing::Text;

// The signature is what the run time compares when a delegate leaves a Variant, so its text is
// part of the contract: the written parameters' types, ByRef marked, without the implicit self.
TEST(DelegateTypeSignature, ListsTheWrittenParameterTypes) {
  const IRDataType int32(kSInt32Type);
  const IRDataType text(kStringType);
  const auto pick =
      Method("Pick", {{"a", int32}, {"b", text.AsReference()}}, IRDataType(kBooleanType), true);
  EXPECT_EQ(Text(DelegateTypeSignature(pick.get())), "( Int32, ByRef String ) as Boolean");
  EXPECT_EQ(Text(DelegateTypeSignature(Method("Tick", {}, {}, true).get())), "(  )");
}

}  // namespace
}  // namespace korvel
