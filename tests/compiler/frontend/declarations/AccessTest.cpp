// Who may use the Protected and Private members of a class, over declarations that the
// declaration pass has resolved.

#include "compiler/frontend/declarations/Access.h"

#include <gtest/gtest.h>

#include <memory>

#include "compiler/core/context/SrcContext.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "tests/compiler/miner/MinerTestSupport.h"

namespace korvel {
namespace {

constexpr const char* kClasses =
    "Class A\n"
    "  Protected Sub P()\n  End Sub\n"
    "  Private Sub Q()\n  End Sub\n"
    "  Sub R()\n  End Sub\n"
    "End Class\n"
    "Class B\n"
    "  Inherits A\n"
    "  Protected Sub P()\n  End Sub\n"
    "End Class\n"
    "Class C\n"
    "  Inherits B\n"
    "End Class\n";

class AccessTest : public ::testing::Test {
 protected:
  AccessTest() : global(Resolve(kClasses)) {
    context.blocks.Enter(global.get());
    a = FindClass(*global, "A");
    b = FindClass(*global, "B");
    c = FindClass(*global, "C");
  }

  // Whether code in the class (none: module code) may call the method through the target.
  bool MayCall(ClassSymbol* from, ClassSymbol* target, ClassSymbol* owner, const char* method) {
    if (from) context.blocks.Enter(from);
    const bool allowed = CurrentlyHasPermissionToAccessFunction(target, FindMethod(*owner, method));
    if (from) context.blocks.Leave(from);
    return allowed;
  }

  std::unique_ptr<GlobalSymbolTable> global;
  SrcContext context{HostBuildTarget()};
  ClassSymbol* a = nullptr;
  ClassSymbol* b = nullptr;
  ClassSymbol* c = nullptr;
};

TEST_F(AccessTest, ScopesDecideWhoMayCall) {
  ASSERT_TRUE(a and b and c);
  const struct {
    ClassSymbol* from;
    ClassSymbol* target;
    ClassSymbol* owner;
    const char* method;
    bool allowed;
  } cases[] = {
      {nullptr, a, a, "R", true},  // public, even from module code
      {nullptr, a, a, "P", false},
      {a, a, a, "Q", true},  // private, in its own class
      {b, a, a, "Q", false},
      // B's P overrides A's, so A declared it first, and C descends from A.
      {c, b, b, "P", true},
      // A itself is no descendant of A.
      {a, b, b, "P", false},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(MayCall(each.from, each.target, each.owner, each.method), each.allowed)
        << (each.from ? std::string(each.from->Name().View()) : "module") << " " << each.method;
  }
  // The climb goes on while a superclass itself declares a method in the slot.
  EXPECT_EQ(ClassFunctionFirstDeclaredIn(c, FindMethod(*b, "P")), a);
  EXPECT_EQ(ClassFunctionFirstDeclaredIn(c, FindMethod(*a, "R")), c);
}

}  // namespace
}  // namespace korvel
