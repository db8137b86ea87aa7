/*
 * Tests the block stack, which tracks the declarations and control-flow blocks that are currently
 * open. Entering an owner chooses the block type from the owner's kind, lookups search from the
 * innermost block outward, and leaving an owner also closes what is still open inside it. Each
 * test works on the stack of the fixture's context, so its expectations rest on the order of the
 * Enter and Leave calls before them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "compiler/core/context/BlockStack.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/symbols/PropertySymbol.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// The global table, holding a class with a method, in which an If is open.
class OwnerBlockTest : public CompileFixture {
 protected:
  // The return type separates the two methods: sub has none and opens a kSubBlock, while function
  // opens a kFunctionBlock.
  OwnerBlockTest() { function.SetReturnType(IRDataType(kSInt32Type)); }

  BlockStack& blocks = context.blocks;
  GlobalSymbolTable global;
  ModuleSymbol module{KORVstring("M")};
  ClassSymbol widget{KORVstring("Widget")};
  MethodSymbol sub{KORVstring("Paint")};
  MethodSymbol function{KORVstring("Area")};
  PropertySymbol property{KORVstring("Size")};
};

TEST_F(OwnerBlockTest, TheOwnersKindChoosesTheBlock) {
  // The global table and a module share kModuleBlock, yet only the global table gets an exit
  // label, so the label depends on the owner and not on the block type alone.
  const struct {
    DeclarationSymbol* owner;
    BlockType type;
    bool exit;
  } cases[] = {
      {&global, kModuleBlock, true}, {&module, kModuleBlock, false},
      {&widget, kClassBlock, false}, {&property, kPropertyBlock, false},
      {&sub, kSubBlock, true},       {&function, kFunctionBlock, true},
  };
  for (const auto& each : cases) {
    blocks.Enter(each.owner);
    EXPECT_EQ(blocks.Innermost().GetBlockType(), each.type);
    EXPECT_EQ(blocks.Innermost().GetOwner(), each.owner);
    EXPECT_EQ(blocks.Innermost().GetExitAddr() != nilTacAddr, each.exit);
    EXPECT_EQ(blocks.Innermost().GetContinueAddr(), nilTacAddr);
  }
  EXPECT_EQ(blocks.Count(), 6U);
  EXPECT_TRUE(listener.heard.empty());

  RecordingHandler failures;
  GenericParameterSymbol parameter{KORVstring("T")};
  // A generic parameter opens no block: the count stays at 6 and the attempt is recorded as an
  // internal failure.
  blocks.Enter(&parameter);
  EXPECT_EQ(blocks.Count(), 6U);
  EXPECT_EQ(failures.calls.size(), 1U);
}

TEST_F(OwnerBlockTest, LookupsFindTheInnermostOwnerOfTheirKind) {
  blocks.Enter(&global);
  // With nothing else open, the global table also answers as the current module; once a real
  // module is entered, that one wins.
  EXPECT_EQ(blocks.CurrentModule(), &global);
  EXPECT_EQ(blocks.CurrentGlobalTable(), &global);
  EXPECT_EQ(blocks.CurrentClass(), nullptr);
  blocks.Enter(&module);
  blocks.Enter(&widget);
  blocks.Enter(&sub);
  // A For block has no owner, so the lookups below have to pass over a null owner before they
  // reach sub.
  blocks.Enter(kForBlock, nullptr);
  EXPECT_EQ(blocks.CurrentClass(), &widget);
  EXPECT_EQ(blocks.CurrentMethod(), &sub);
  EXPECT_EQ(blocks.CurrentModule(), &module);
  EXPECT_EQ(blocks.CurrentClassOrModule(), &widget);
  EXPECT_EQ(blocks.CurrentGlobalTable(), &global);
  // A class answers to kType as well as to its own kind, so comparing exact kinds would miss it.
  EXPECT_EQ(blocks.FindBlockOwner(Symbol::kType), &widget);
  EXPECT_TRUE(blocks.IsOwnerOnStack(&module));
  EXPECT_FALSE(blocks.IsOwnerOnStack(&function));
}

TEST_F(OwnerBlockTest, APlainExitLeavesTheMethodOutsideLoops) {
  blocks.Enter(&global);
  TacAddr* root = blocks.Innermost().GetExitAddr();
  // The root block has an exit label, but a plain exit may not use it: outside a method the result
  // is nil with error 104. Naming kModuleBlock does reach it.
  EXPECT_EQ(blocks.FindExitAddr(kAnyBlock, nullptr), nilTacAddr);
  EXPECT_EQ(listener.Codes(), (std::vector<int32_t>{104}));
  EXPECT_EQ(blocks.FindExitAddr(kModuleBlock, nullptr), root);

  blocks.Enter(&sub);
  TacAddr* method = blocks.Innermost().GetExitAddr();
  blocks.Enter(kIfBlock, nullptr);
  // The If block is no target for a plain exit, which goes on outward to the method's label.
  EXPECT_EQ(blocks.FindExitAddr(kAnyBlock, nullptr), method);
  EXPECT_EQ(blocks.FindExitAddr(kSubBlock, nullptr), method);
  EXPECT_EQ(listener.heard.size(), 1U);
}

TEST_F(OwnerBlockTest, LeavingAMethodClosesWhatIsStillOpenInsideIt) {
  SetCurrentTokenLine(20);
  blocks.Enter(&widget);
  blocks.Enter(&function);
  blocks.Enter(kIfBlock, nullptr);
  blocks.Enter(kWhileBlock, nullptr);
  // Closes the While, the If and the function, taking the count from 4 to 1. The two unclosed
  // blocks together draw a single error, placed on the current token's line.
  blocks.Leave(&function);
  EXPECT_EQ(blocks.Count(), 1U);
  EXPECT_EQ(blocks.Innermost().GetOwner(), &widget);
  ASSERT_EQ(listener.Codes(), (std::vector<int32_t>{1}));
  EXPECT_EQ(listener.heard[0].range, SourceRange::Line(20));

  // An owner that is not on the stack leaves the blocks untouched and adds one error.
  blocks.Leave(&sub);
  EXPECT_EQ(blocks.Count(), 1U);
  EXPECT_EQ(listener.heard.size(), 2U);
  blocks.Leave(&widget);
  EXPECT_EQ(blocks.Count(), 0U);
  EXPECT_EQ(listener.heard.size(), 2U);
}

TEST_F(OwnerBlockTest, ANameOfATypeHasItsInstanceType) {
  EXPECT_EQ(SemName::New(&widget)->GetType().GetMainType(), kObjectType);
  EXPECT_EQ(SemName::New(&widget)->GetType().Declaration(), &widget);
  EXPECT_TRUE(SemName::New(&sub)->GetType().IsNoType());
  EXPECT_EQ(SemName::New(&sub)->Clone()->IsName(), true);
  RecordingHandler failures;
  EXPECT_EQ(SemName::New(nullptr), nullptr);
  EXPECT_EQ(failures.calls.size(), 1U);
}

}  // namespace
}  // namespace korvel
