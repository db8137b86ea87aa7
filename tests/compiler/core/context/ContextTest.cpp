#include "compiler/core/context/SrcContext.h"

#include <gtest/gtest.h>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/symbols/ConstantSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/types/IRDataType.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

TEST(SrcContext, IsTheCurrentContextForItsLifetime) {
  // Holds only if no earlier test in the process left a context alive.
  EXPECT_EQ(gContext, nullptr);
  {
    SrcContext context(HostBuildTarget());
    EXPECT_EQ(gContext, &context);
    EXPECT_NE(context.mSymbols, nullptr);
    EXPECT_NE(context.mCode, nullptr);
    EXPECT_EQ(context.blocks.Count(), 0U);
    {
      RecordingHandler failures;
      // Reported as a failure, and the first context stays current. The check after this scope
      // shows that destroying the second does not clear gContext either.
      SrcContext second(HostBuildTarget());
      EXPECT_EQ(gContext, &context);
      EXPECT_EQ(failures.calls.size(), 1U);
    }
    EXPECT_EQ(gContext, &context);
    context.mCode->AddLine(TacOpcode::Nop);
    EXPECT_FALSE(context.mCode->Code()->IsEmpty());
  }
  EXPECT_EQ(gContext, nullptr);
  SrcContext again(HostBuildTarget());
  EXPECT_EQ(gContext, &again);
}

TEST(SrcContext, SetsThePointerSizeFromItsTarget) {
  {
    // The scope ends this context before the next is made, because only then can the next become
    // current.
    SrcContext context(BuildTarget(kI386, 0));
    EXPECT_EQ(IRDataType(kStringType).StorageSize(), 4);
  }
  SrcContext context(BuildTarget(kX86_64, 2));
  EXPECT_EQ(IRDataType(kStringType).StorageSize(), 8);
  EXPECT_EQ(TargetPointerSize(), 8);
  // The pointer size is global and outlives the context, so it is set back to the host's for the
  // tests that follow.
  SetTargetPointerSize(HostBuildTarget());
}

using SrcContextTest = CompileFixture;

TEST_F(SrcContextTest, StorageOperandsAreSharedByLinkName) {
  const IRDataType type(kSInt32Type);
  TacAddr* member = context.GetSymbolRefOperand(type, KORVstring("C.mCount"), 16);
  // Same operand, not just an equal one: the pointers are compared, and the name matches in any
  // letter case.
  EXPECT_EQ(context.GetSymbolRefOperand(type, KORVstring("c.mcount"), 16), member);
  EXPECT_EQ(member->GetStorageClass(), kInstanceDataStorage);
  EXPECT_EQ(member->StorageOffset(), 16);
  // Without an offset, the same name gives a static operand of its own instead of the member found
  // above.
  TacAddr* global = context.GetSymbolRefOperand(type, KORVstring("C.mCount"));
  EXPECT_NE(global, member);
  EXPECT_EQ(global->GetStorageClass(), kStaticDataStorage);
  EXPECT_EQ(global->StorageOffset(), 0);
  EXPECT_EQ(context.GetSymbolRefOperand(type, KORVstring("C.MCOUNT")), global);
}

TEST_F(SrcContextTest, InvokerStubsAreMadeOnceAndCommittedTogether) {
  SemCode* first = NewSemCode(IRDataType(), nullptr);
  // The Nop here and the BeginTry below mark the two stubs, so that their order can be read from
  // the ends of the global code.
  first->AddLine(TacOpcode::Nop);
  SemCode* second = NewSemCode(IRDataType(), nullptr);
  second->AddLine(TacOpcode::BeginTry);
  EXPECT_FALSE(context.HasInvokerStub(KORVstring("Invoke.A")));
  context.AddInvokerStub(first, KORVstring("Invoke.A"));
  context.AddInvokerStub(second, KORVstring("Invoke.B"));
  EXPECT_TRUE(context.HasInvokerStub(KORVstring("invoke.a")));
  // Stubs wait apart from the global code until CommitStubs appends them.
  EXPECT_TRUE(context.mCode->Code()->IsEmpty());

  RecordingHandler failures;
  // A second stub of the same name is an internal failure, so callers have to ask HasInvokerStub
  // first.
  context.AddInvokerStub(NewSemCode(IRDataType(), nullptr), KORVstring("Invoke.A"));
  EXPECT_EQ(failures.calls.size(), 1U);

  context.CommitStubs();
  const TacBlock& global = *context.mCode->Code();
  ASSERT_FALSE(global.IsEmpty());
  EXPECT_EQ(global.Head()->opcode, TacOpcode::Nop);
  EXPECT_EQ(global.Tail()->opcode, TacOpcode::BeginTry);
  context.CommitStubs();
  EXPECT_EQ(global.Tail()->opcode, TacOpcode::BeginTry);
}

TEST_F(SrcContextTest, PragmasLastUntilTheEndOfTheirMethod) {
  PragmaState start;
  start.mDebug = true;
  context.SetInitialPragmas(start);

  // Set before the push, so it belongs to the state that both the reset and the pop below go back
  // to.
  context.mPragmas.mBackgroundTasks = false;
  context.PushPragmas();
  context.mPragmas.mBoundsChecking = false;
  context.mPragmas.mCallingConvention = kStdCallCallingConvention;
  // Goes back to the state at the push, not to the initial one: mBoundsChecking is true again,
  // while mBackgroundTasks keeps the false set earlier.
  context.ResetPragmas();
  EXPECT_TRUE(context.mPragmas.mBoundsChecking);
  EXPECT_FALSE(context.mPragmas.mBackgroundTasks);
  context.mPragmas.mNilObjectChecking = false;
  context.PopPragmas();
  EXPECT_TRUE(context.mPragmas.mNilObjectChecking);
  EXPECT_FALSE(context.mPragmas.mBackgroundTasks);

  context.ResetPragmas();
  EXPECT_EQ(context.mPragmas, start);
}

TEST_F(SrcContextTest, ReportsTheSourceUnitsThatTheCompilationUsed) {
  GlobalSymbolTable global;
  UnitSymbol used{KORVstring("Used")};
  used.AddConstant(std::make_unique<ConstantSymbol>(KORVstring("kLimit")));
  UnitSymbol unused{KORVstring("Unused")};
  unused.AddConstant(std::make_unique<ConstantSymbol>(KORVstring("kOther")));
  global.MergeUnitSymbols(&used, KORVstring("used unit"));
  global.MergeUnitSymbols(&unused, KORVstring("unused unit"));

  StringMap<KORVstring> dependencies;
  // Merging a unit does not count as using it, so the list is still empty.
  context.CopyRootDependencyList(&dependencies);
  EXPECT_EQ(dependencies.Count(), 0U);
  context.blocks.Enter(&global);
  // Finding the constant marks its unit as used. The table had to be entered in the context first,
  // and the list then holds "Used" with the report text given at the merge, but not "Unused".
  ASSERT_NE(global.LookupConstant(KORVstring("KLIMIT")), nullptr);
  context.CopyRootDependencyList(&dependencies);
  KORVstring report;
  EXPECT_EQ(dependencies.Count(), 1U);
  EXPECT_TRUE(dependencies.GetEntry(KORVstring("Used"), report));
  EXPECT_EQ(report.View(), "used unit");
}

TEST(PragmaState, StartsWithTheChecksOn) {
  const PragmaState pragmas;
  EXPECT_TRUE(pragmas.mBoundsChecking && pragmas.mBackgroundTasks && pragmas.mNilObjectChecking &&
              pragmas.mStackOverflowChecking && pragmas.mLockRefCountedParameters);
  EXPECT_FALSE(pragmas.mDebug || pragmas.mBreakOnExceptions);
  EXPECT_EQ(pragmas.mCallingConvention, kCCallingConvention);
}

}  // namespace
}  // namespace korvel
