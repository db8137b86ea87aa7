/*
 * Tests how the block stack gives out exit and continue labels, finds the block that an exit or
 * continue refers to, and keeps the selector of a Select Case. Tests enter blocks by hand, then
 * look at the innermost one or search outwards from it. Errors in the user's program arrive in the
 * fixture's listener, while misuse by the compiler itself goes to a RecordingHandler set up in the
 * test.
 */
#include "compiler/core/context/BlockStack.h"

#include <gtest/gtest.h>

#include "compiler/core/context/SemBase.h"
#include "tests/compiler/core/context/CompileFixture.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using Info = std::vector<std::pair<std::string, std::string>>;

class BlockStackTest : public CompileFixture {
 protected:
  // Bound to a member of the base class, which is built before this one.
  BlockStack& blocks = context.blocks;

  SemBase* Name(const char* text) { return NewSemIdentifier(KORVstring(text)); }

  // The one diagnostic heard since the last call, which must be error 104.
  Info TakeNotFound() {
    EXPECT_EQ(listener.heard.size(), 1U);
    // A fatal ASSERT needs a function that returns void, so the count is tested again here to keep
    // heard[0] from being read when nothing was heard.
    if (listener.heard.size() != 1) return {};
    EXPECT_EQ(listener.heard[0].code, static_cast<int32_t>(ErrorCode::CouldntFindMatchingLoop));
    Info info = listener.heard[0].info;
    // Emptied so that the next call again expects exactly one entry; some tests provoke several
    // errors in turn.
    listener.heard.clear();
    return info;
  }
};

TEST_F(BlockStackTest, LoopsGetAnExitLabelAndThenAContinueLabel) {
  blocks.Enter(kWhileBlock, nullptr);
  const BlockContext& loop = blocks.Innermost();
  // The labels are compared with each other, not with fixed numbers, so the test holds wherever
  // the counter stands: with exit label 1, the continue label is 2.
  EXPECT_EQ(loop.GetExitAddr()->GetValue().SInt32() + 1,
            loop.GetContinueAddr()->GetValue().SInt32());
  blocks.Enter(kIfBlock, nullptr);
  // An If block can be left but not continued, so it has one label. The Try block below has
  // neither, yet counts as the third block.
  EXPECT_NE(blocks.Innermost().GetExitAddr(), nilTacAddr);
  EXPECT_EQ(blocks.Innermost().GetContinueAddr(), nilTacAddr);
  blocks.Enter(kTryBlock, nullptr);
  EXPECT_EQ(blocks.Innermost().GetExitAddr(), nilTacAddr);
  EXPECT_EQ(blocks.Count(), 3U);
}

TEST_F(BlockStackTest, ExitAndContinueFindTheInnermostFittingBlock) {
  blocks.Enter(kDoBlock, nullptr);
  TacAddr* doContinue = blocks.Innermost().GetContinueAddr();
  blocks.Enter(kWhileBlock, nullptr);
  TacAddr* whileExit = blocks.Innermost().GetExitAddr();
  blocks.Enter(kForBlock, Name("i"));
  TacAddr* forExit = blocks.Innermost().GetExitAddr();
  blocks.Enter(kIfBlock, nullptr);

  // The blocks are Do, While, For and If, from the outside in. The If has an exit label of its
  // own, but a search for kAnyBlock passes over it to the For loop.
  EXPECT_EQ(blocks.FindExitAddr(kAnyBlock, nullptr), forExit);
  EXPECT_EQ(blocks.FindExitAddr(kWhileBlock, nullptr), whileExit);
  EXPECT_EQ(blocks.FindContinueAddr(kDoBlock, nullptr), doContinue);
  EXPECT_EQ(blocks.FindContinueAddr(kAnyBlock, nullptr),
            blocks.FindContinueAddr(kForBlock, nullptr));
  EXPECT_TRUE(listener.heard.empty());
}

TEST_F(BlockStackTest, ANamedExitFindsTheLoopOfThatVariableInAnyLetterCase) {
  blocks.Enter(kForBlock, Name("J"));
  TacAddr* outer = blocks.Innermost().GetExitAddr();
  blocks.Enter(kForBlock, Name("i"));
  // The loop over i is nearer, so getting the outer label shows that the variable decides, not the
  // depth.
  EXPECT_EQ(blocks.FindExitAddr(kForBlock, Name("j")), outer);
  EXPECT_EQ(blocks.FindContinueAddr(kForBlock, Name("j")),
            blocks.FindContinueAddr(kForBlock, Name("J")));

  // Two For loops are open, but neither is over k. The search does not fall back to the nearest
  // one; it gives nilTacAddr and an error that names type and variable together.
  EXPECT_EQ(blocks.FindExitAddr(kForBlock, Name("k")), nilTacAddr);
  EXPECT_EQ(TakeNotFound(), (Info{{"BlockType", "For k"}, {"Reason", "exit"}}));
  EXPECT_EQ(blocks.FindContinueAddr(kForBlock, Name("k")), nilTacAddr);
  EXPECT_EQ(TakeNotFound(), (Info{{"BlockType", "For k"}, {"Reason", "continue"}}));
}

TEST_F(BlockStackTest, NothingToLeaveIsError104NamingWhatWasSought) {
  SetCurrentTokenLine(12);
  // The type sought, which of the two searches to make, and the BlockType text expected in the
  // error. A type with no wording of its own gives an empty text for exit and "loop" for continue.
  const struct {
    BlockType type;
    bool exit;
    const char* text;
  } cases[] = {
      {kAnyBlock, true, ""},
      {kIfBlock, true, "If"},
      {kSelectCase, true, "Select Case"},
      {kSubBlock, true, "Sub"},
      {kFunctionBlock, true, "Function"},
      {kForBlock, true, "For"},
      {kDoBlock, true, "Do"},
      {kWhileBlock, true, "While"},
      {kTryBlock, true, ""},
      {kAnyBlock, false, "loop"},
      {kForBlock, false, "For"},
      {kDoBlock, false, "Do"},
      {kWhileBlock, false, "While"},
      {kIfBlock, false, "loop"},
  };
  // Makes the stack non-empty without offering a target: a Try block has no labels, so even the
  // search for kTryBlock fails.
  blocks.Enter(kTryBlock, nullptr);
  for (const auto& each : cases) {
    TacAddr* target = each.exit ? blocks.FindExitAddr(each.type, nullptr)
                                : blocks.FindContinueAddr(each.type, nullptr);
    EXPECT_EQ(target, nilTacAddr);
    ASSERT_EQ(listener.heard.size(), 1U);
    // Read before TakeNotFound, which empties the list.
    EXPECT_EQ(listener.heard[0].range, SourceRange::Line(12));
    EXPECT_EQ(TakeNotFound(),
              (Info{{"BlockType", each.text}, {"Reason", each.exit ? "exit" : "continue"}}));
  }
}

TEST_F(BlockStackTest, LeavingTheWrongBlockIsError1AndStillLeavesIt) {
  SetCurrentTokenLine(3);
  blocks.Enter(kForBlock, nullptr);
  blocks.Enter(kIfBlock, nullptr);
  blocks.Leave(kIfBlock);
  EXPECT_TRUE(listener.heard.empty());
  // The If is already gone, so the innermost block is the For. Asking for an If is reported, and
  // the For is removed all the same, which brings the count to 0.
  blocks.Leave(kIfBlock);
  EXPECT_EQ(blocks.Count(), 0U);
  ASSERT_EQ(listener.Codes(), (std::vector<int32_t>{1}));
  EXPECT_EQ(listener.heard[0].range, SourceRange::Line(3));
}

TEST_F(BlockStackTest, TheSelectorBelongsToTheInnermostSelectCase) {
  SemBase* outer = Name("x");
  SemBase* inner = Name("y");
  blocks.Enter(kSelectCase, outer);
  blocks.Enter(kSelectCase, inner);
  blocks.Enter(kIfBlock, nullptr);
  EXPECT_EQ(blocks.TopSelectExpr(), inner);
  // Reaches past the If to the inner Select Case and clears that selector alone; the outer one is
  // still there once the inner block is left.
  blocks.ClearTopSelectExpr();
  EXPECT_EQ(blocks.TopSelectExpr(), nullptr);
  blocks.Leave(kIfBlock);
  blocks.Leave(kSelectCase);
  EXPECT_EQ(blocks.TopSelectExpr(), outer);
}

TEST_F(BlockStackTest, MisuseByTheCompilerIsAnInternalFailure) {
  RecordingHandler failures;
  // None of these three entries is accepted: a Sub is not a flow-control block, a Select Case
  // needs a selector, and an If must not have one.
  blocks.Enter(kSubBlock, nullptr);
  blocks.Enter(kSelectCase, nullptr);
  blocks.Enter(kIfBlock, Name("x"));
  EXPECT_EQ(blocks.Count(), 0U);
  blocks.Leave(kClassBlock);
  EXPECT_EQ(blocks.TopSelectExpr(), nullptr);
  blocks.Enter(kIfBlock, nullptr);
  EXPECT_EQ(blocks.Innermost().SelectExpr(), nullptr);
  // One failure per misuse: the three refused entries are calls 0 to 2, the Leave is 3,
  // TopSelectExpr on an empty stack is 4, and SelectExpr on an If is 5. Entering the If without an
  // expression adds none.
  ASSERT_EQ(failures.calls.size(), 6U);
  EXPECT_EQ(failures.calls[0].message, "illegal non-flow-control block entry");
  EXPECT_EQ(failures.calls[3].message, "illegal flow control block exit");
  EXPECT_EQ(failures.calls[5].condition, "kSelectCase == mBlockType");
}

TEST_F(BlockStackTest, TheContinueLabelIsPlacedAtTheEndOfTheLoopsBody) {
  blocks.Enter(kForBlock, Name("i"));
  SemCode* body = NewSemCode(IRDataType(), nullptr);
  blocks.AddContinueLabel(body);
  ASSERT_FALSE(body->Code()->IsEmpty());
  EXPECT_EQ(body->Code()->Head()->opcode, TacOpcode::Label);
  EXPECT_EQ(body->Code()->Head()->opA, blocks.Innermost().GetContinueAddr());

  blocks.Enter(kIfBlock, nullptr);
  SemCode* branch = NewSemCode(IRDataType(), nullptr);
  // An If has no continue label, so the code must stay as it was, even though a For loop with such
  // a label lies around it.
  blocks.AddContinueLabel(branch);
  EXPECT_TRUE(branch->Code()->IsEmpty());
}

}  // namespace
}  // namespace korvel
