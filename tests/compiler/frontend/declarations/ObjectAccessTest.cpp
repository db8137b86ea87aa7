// The Nil test before an object is used.

#include "compiler/frontend/declarations/ObjectAccess.h"

#include <gtest/gtest.h>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/symbols/Scopes.h"
#include "tests/compiler/frontend/Compilation.h"

namespace korvel {
namespace {

// A value that needs no test comes back as the same node, so pointer equality is enough to show
// that no code was added.
TEST(ObjectAccessTest, AnObjectIsTestedForNilUnlessThePragmaIsOff) {
  testing::FailureLog failures;
  SrcContext context(HostBuildTarget());
  SemBase* name = NewSemIdentifier(KORVstring("thing"));
  name->SetType(IRDataType(kObjectType));
  SemBase* object = NewSemValue(AddSymbol(name, 0)->SymbolTacAddr(), nullptr);
  SemBase* text = NewSemValue(context.GetStringLiteral(KORVstring("a")), nullptr);

  EXPECT_EQ(CheckForNilObject(text), text);
  SemBase* checked = CheckForNilObject(object);
  ASSERT_NE(checked, object);
  // The tested object is a new node that carries the test as code but keeps the object's address.
  EXPECT_EQ(checked->GetAddr(), object->GetAddr());
  const std::vector<std::string> lines =
      testing::FunctionLines(PrintTac(*checked->Code()), "IfNEI");
  // A non-nil object branches over Intrinsic 128 to the label; Nil falls through into it.
  EXPECT_TRUE(testing::InOrder(lines, {"IfNEI", "Intrinsic 128", ":"}))
      << PrintTac(*checked->Code());

  context.mPragmas.mNilObjectChecking = false;
  EXPECT_EQ(CheckForNilObject(object), object);
}

}  // namespace
}  // namespace korvel
