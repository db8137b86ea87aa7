// If, Select Case, While, Do, Exit, Continue and GoTo as the grammar calls them: the TAC they
// make, where their labels lie, and the mistakes they report.

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/core/context/SemBase.h"
#include "compiler/core/tac/TacLine.h"
#include "compiler/frontend/statements/Conditionals.h"
#include "compiler/frontend/statements/Jumps.h"
#include "compiler/frontend/statements/Loops.h"
#include "tests/compiler/core/context/CompileFixture.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests call the compile functions in the order in which the grammar would: one call opens a
// block on context.blocks and returns its head, the parts are compiled while it is open, and the
// closing call takes the head and returns the whole code. A count of zero afterwards shows that
// the block was closed. Label numbers in the expected text follow the order in which labels are
// drawn, not where they are printed.
class ControlFlowTest : public CompileFixture {
 protected:
  // A Boolean variable, as a condition or a Case test.
  SemBase* Flag(const char* name) {
    // A named symbol instead of a constant, so that each condition can be told from the others in
    // the printed TAC.
    return NewSemValue(context.GetSymbolRefOperand(IRDataType(kBooleanType), KORVstring(name)),
                       nullptr);
  }
  // A statement that stands for a body: it stores 1 into the variable named.
  SemBase* Body(const char* name) {
    SemCode* code = NewSemCode(IRDataType(), nullptr);
    code->Store(gOneOperand,
                context.GetSymbolRefOperand(IRDataType(kSInt32Type), KORVstring(name)));
    return code;
  }
  // A loop body as the statement block gives it: ending with the loop's continue label.
  SemBase* LoopBody(SemBase* statements) {
    // The label belongs to the innermost open loop, so this has to run after the loop's head is
    // compiled and before the call that closes it.
    context.blocks.AddContinueLabel(statements);
    return statements;
  }
  static std::string Tac(SemBase* code) { return PrintTac(*code->Code()); }
};

// With nothing to skip after the body, no Jump follows it, and the one label serves both the false
// condition and the end.
TEST_F(ControlFlowTest, AnIfWithoutOtherPartsJumpsOnlyToItsEnd) {
  SemBase* head = CompileIf(nullptr);
  EXPECT_EQ(Tac(CompileEndIf(Flag("c"), head, Body("x"), nullptr, nullptr)),
            "  IfEQI @c:Boolean, False -> L1\n"
            "  Store 1 -> @x:Int32\n"
            "L1:\n");
  EXPECT_EQ(context.blocks.Count(), 0U);
}

TEST_F(ControlFlowTest, ElseIfPartsJumpToTheEndOfTheirOwnIf) {
  // Each CompileIf draws its end label at once: L1 for the outer If, L2 for the inner. The parts
  // then draw theirs as they are compiled: L3 for the test of e, L4 for d, L5 for c2 and L6 for
  // c1. That is why L6 is printed before L5.
  SemBase* head = CompileIf(nullptr);
  SemBase* inner = CompileIf(nullptr);
  // The ElseIf is an argument, so it is compiled while the inner If is still the innermost block,
  // and its body ends in a jump to L2.
  SemBase* nested =
      CompileEndIf(Flag("d"), inner, Body("y"), CompileElseIf(Flag("e"), nullptr), nullptr);
  // Compiled after the inner If was closed, so this part jumps to L1. Called any earlier, it would
  // have found the inner If on top.
  SemBase* elseIf = CompileElseIf(Flag("c2"), nested);
  EXPECT_EQ(Tac(CompileEndIf(Flag("c1"), head, Body("x"), elseIf, Body("z"))),
            "  IfEQI @c1:Boolean, False -> L6\n"
            "  Store 1 -> @x:Int32\n"
            "  Jump -> L1\n"
            "L6:\n"
            "  IfEQI @c2:Boolean, False -> L5\n"
            "  IfEQI @d:Boolean, False -> L4\n"
            "  Store 1 -> @y:Int32\n"
            "  Jump -> L2\n"
            "L4:\n"
            "  IfEQI @e:Boolean, False -> L3\n"
            "  Jump -> L2\n"
            "L3:\n"
            "L2:\n"
            "  Jump -> L1\n"
            "L5:\n"
            "  Store 1 -> @z:Int32\n"
            "L1:\n");
  EXPECT_THAT(listener.Codes(), IsEmpty());
}

TEST_F(ControlFlowTest, MissingConditionsAreReportedAndAnIfWithoutOneStaysOpen) {
  SemBase* head = CompileIf(nullptr);
  // An ElseIf without a condition gives no code at all; its body is dropped as well.
  EXPECT_EQ(Tac(CompileElseIf(nullptr, Body("x"))), "");
  // The head comes back as it was and the block isn't left, so the kIfBlock checked next is still
  // the one opened above.
  EXPECT_EQ(CompileEndIf(nullptr, head, Body("y"), nullptr, nullptr), head);
  EXPECT_EQ(context.blocks.Innermost().GetBlockType(), kIfBlock);
  EXPECT_THAT(listener.Codes(), ElementsAre(147, 72));
}

TEST_F(ControlFlowTest, TheDebugPragmaPutsAHookBeforeEachStatementHead) {
  // The hook, Intrinsic 146, comes before the condition is tested, so it runs whether or not the
  // body does.
  context.mPragmas.mDebug = true;
  EXPECT_EQ(Tac(CompileSingleLineIf(Flag("c"), Body("x"), nullptr)),
            "  Intrinsic 146\n"
            "  IfEQI @c:Boolean, False -> L1\n"
            "  Store 1 -> @x:Int32\n"
            "L1:\n");
}

TEST_F(ControlFlowTest, SelectTestsEachCaseInTurnAndRunsOneBody) {
  SemBase* selector = Flag("s");
  // L1, the end of the Select, is drawn here; each Case then draws the label of the test after it,
  // L2 and L3.
  SemBase* head = CompileSelectCase(selector);
  EXPECT_EQ(PeekSelectExpr(), selector);  // a plain variable is read by each test
  // OpenCaseBlock is an argument, so the case's block is open before CompileCase runs and closes
  // it.
  SemBase* cases = CompileCase(Flag("t1"), OpenCaseBlock(), Body("a"));
  // A Case without a body still needs its jump to L1, or a match on t2 would fall into the Case
  // Else.
  cases = ConcatenateCode(cases, CompileCase(Flag("t2"), OpenCaseBlock(), nullptr));
  cases = ConcatenateCode(cases, CompileCaseElse(OpenCaseBlock(), Body("b")));
  EXPECT_EQ(Tac(CompileEndSelect(head, cases)),
            "  IfEQI @t1:Boolean, False -> L2\n"
            "  Store 1 -> @a:Int32\n"
            "  Jump -> L1\n"
            "L2:\n"
            "  IfEQI @t2:Boolean, False -> L3\n"
            "  Jump -> L1\n"
            "L3:\n"
            "  Store 1 -> @b:Int32\n"
            "  Jump -> L1\n"
            "L1:\n");
  EXPECT_EQ(context.blocks.Count(), 0U);
  EXPECT_THAT(listener.Codes(), IsEmpty());
}

TEST_F(ControlFlowTest, SelectMistakes) {
  // After Case Else, a Case's every comparison and a second Case Else are refused.
  SemBase* head = CompileSelectCase(Flag("s"));
  CompileCaseElse(OpenCaseBlock(), nullptr);
  // Asking for the selector after Case Else is itself the mistake: it reports 90 and gives an
  // expression without a type. The three codes come from the two peeks and the second Case Else.
  SemBase* test = PeekSelectExpr();
  EXPECT_TRUE(test->GetType().IsNoType());
  PeekSelectExpr();
  CompileCaseElse(OpenCaseBlock(), nullptr);
  CompileEndSelect(head, nullptr);
  EXPECT_THAT(listener.Codes(), ElementsAre(90, 90, 90));
  listener.heard.clear();

  // "Select Case ()" and "Select Case (1, 2)" have no one selector; the cases still compile.
  SemBase* pair = AppendSem(NewSemValue(gOneOperand, nullptr), NewSemValue(gZeroOperand, nullptr));
  // The cast is needed because a braced list must have one element type, and a bare nullptr would
  // bring its own.
  for (SemBase* selector : {static_cast<SemBase*>(nullptr), pair}) {
    SemBase* select = CompileSelectCase(selector);
    // An Int32 stands in for the missing selector, so the tests of the cases have something to
    // compare with and add no errors: one code 1 for each round.
    EXPECT_EQ(PeekSelectExpr()->GetType(), IRDataType(kSInt32Type));
    CompileEndSelect(select, CompileCase(Flag("t"), OpenCaseBlock(), nullptr));
  }
  EXPECT_THAT(listener.Codes(), ElementsAre(1, 1));
  EXPECT_EQ(context.blocks.Count(), 0U);
}

// A While loop on c whose body exits and then continues: its top, continue and exit labels, and
// the yield that background tasks add before the jump back.
std::string ExitAndContinueLoop(const std::string& top, const std::string& next,
                                const std::string& exit, bool yield) {
  // The continue label lies ahead of the yield, so a Continue passes through it as well, while an
  // Exit goes past both to the end.
  return "L" + top + ":\n" + "  IfEQI @c:Boolean, False -> L" + exit + "\n" + "  Jump -> L" + exit +
         "\n" + "  Jump -> L" + next + "\n" + "L" + next + ":\n" +
         (yield ? "  Intrinsic 145\n" : "") + "  Jump -> L" + top + "\n" + "L" + exit + ":\n";
}

TEST_F(ControlFlowTest, ExitAndContinueJumpToTheLabelsOfTheInnermostLoop) {
  // Both rounds share one label counter. The first uses labels up to 3 and the second goes on from
  // there, so the expected text can't hold fixed numbers.
  for (const bool yield : {true, false}) {
    context.mPragmas.mBackgroundTasks = yield;
    SemBase* head = CompileWhileLoop(nullptr);
    // Read while the loop is open, since CompileWend leaves the block.
    const TacAddr* exit = context.blocks.Innermost().GetExitAddr();
    const TacAddr* next = context.blocks.Innermost().GetContinueAddr();
    SemBase* body =
        ConcatenateCode(CompileExit(kAnyBlock, nullptr), CompileContinue(kWhileBlock, nullptr));
    const std::string e = std::to_string(exit->GetValue().SInt32());
    const std::string c = std::to_string(next->GetValue().SInt32());
    // The top label is worked out from the continue label: 2 means the first round, with its top
    // at 3; otherwise it is the second, with its top at 6.
    const std::string top = std::to_string(c == "2" ? 3 : 6);
    EXPECT_EQ(Tac(CompileWend(Flag("c"), head, LoopBody(body))),
              ExitAndContinueLoop(top, c, e, yield));
  }
  EXPECT_EQ(context.blocks.Count(), 0U);
  EXPECT_THAT(listener.Codes(), IsEmpty());
}

TEST_F(ControlFlowTest, DoTestsItsUntilClausesAtTheTopAndTheBottom) {
  // Otherwise the yield would be expected in the loop too.
  context.mPragmas.mBackgroundTasks = false;
  SemBase* head = CompileDoLoop(nullptr);
  // The two tests are opposite: at the top a condition that is not False leaves the loop through
  // L1, at the bottom a False one goes back to L3 and anything else falls out to L1.
  EXPECT_EQ(Tac(CompileLoopUntil(Flag("first"), head, LoopBody(Body("x")), Flag("last"))),
            "L3:\n"
            "  IfNEI @first:Boolean, False -> L1\n"
            "  Store 1 -> @x:Int32\n"
            "L2:\n"
            "  IfEQI @last:Boolean, False -> L3\n"
            "L1:\n");
  head = CompileDoLoop(nullptr);
  // Without clauses the loop never ends by itself, yet its exit label L4 is still placed for an
  // Exit to reach. L5 doesn't appear, because only LoopBody places the continue label and no body
  // is given.
  EXPECT_EQ(Tac(CompileLoopUntil(nullptr, head, nullptr, nullptr)),
            "L6:\n"
            "  Jump -> L6\n"
            "L4:\n");
}

TEST_F(ControlFlowTest, ExitAndContinueWithoutTheirBlock) {
  SemBase* head = CompileWhileLoop(nullptr);
  // The open loop is a While, so neither Exit Do nor Exit For finds its block, and the While isn't
  // taken in their place.
  CompileExit(kDoBlock, nullptr);
  CompileExit(kForBlock, NewSemIdentifier(KORVstring("i")));
  CompileContinue(kSubBlock, nullptr);
  CompileWend(Flag("c"), head, nullptr);
  // The loop is closed by now, so even kAnyBlock finds nothing to continue or exit.
  CompileContinue(kAnyBlock, nullptr);
  CompileExit(kAnyBlock, nullptr);
  ASSERT_THAT(listener.Codes(), ElementsAre(104, 104, 103, 104, 104));
  using Info = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(listener.heard[0].info, (Info{{"BlockType", "Do"}, {"Reason", "exit"}}));
  // The variable named after Exit For becomes part of the block's description in the error.
  EXPECT_EQ(listener.heard[1].info, (Info{{"BlockType", "For i"}, {"Reason", "exit"}}));
  // Where no kind of block was named, the message speaks of a loop.
  EXPECT_EQ(listener.heard[3].info, (Info{{"BlockType", "loop"}, {"Reason", "continue"}}));
}

TEST_F(ControlFlowTest, ForEachOverNothingOrOverNoArray) {
  SemBase* head = CompileForEachLoop(NewSemIdentifier(KORVstring("x")), nullptr);
  // Closing a loop whose head was refused adds no second error and still leaves the block, as the
  // count at the end shows.
  CompileNextEachLoop(NewSemIdentifier(KORVstring("x")), nullptr, head, nullptr, nullptr);
  EXPECT_THAT(listener.Codes(), ElementsAre(1));
  SemBase* number = NewSemValue(gOneOperand, nullptr);
  head = CompileForEachLoop(NewSemIdentifier(KORVstring("x")), number);
  CompileNextEachLoop(NewSemIdentifier(KORVstring("x")), number, head, nullptr, nullptr);
  EXPECT_THAT(listener.Codes(), ElementsAre(1, 16));
  EXPECT_EQ(context.blocks.Count(), 0U);
}

TEST_F(ControlFlowTest, AWhileWithoutConditionStaysOpen) {
  SemBase* head = CompileWhileLoop(nullptr);
  // As with an If that lacks its condition, the head is returned and the block stays open.
  EXPECT_EQ(CompileWend(nullptr, head, Body("x")), head);
  EXPECT_EQ(context.blocks.Innermost().GetBlockType(), kWhileBlock);
  EXPECT_THAT(listener.Codes(), ElementsAre(158));
}

TEST_F(ControlFlowTest, NextNamingAnotherVariable) {
  // The names differ only in case, and the next call has no name after Next; both are accepted.
  CheckNextVariable(NewSemIdentifier(KORVstring("I")), NewSemIdentifier(KORVstring("i")));
  CheckNextVariable(nullptr, NewSemIdentifier(KORVstring("i")));
  EXPECT_THAT(listener.Codes(), IsEmpty());
  CheckNextVariable(NewSemIdentifier(KORVstring("j")), NewSemIdentifier(KORVstring("i")));
  ASSERT_THAT(listener.Codes(), ElementsAre(47));
  EXPECT_EQ(listener.heard[0].info, (std::vector<std::pair<std::string, std::string>>{
                                        {"TrailingVariable", "j"}, {"LoopVariable", "i"}}));
}

TEST_F(ControlFlowTest, GoToFindsItsLabelBeforeOrAfterAndALabelIsPlacedOnce) {
  SemBase* ahead = CompileGoTo(NewSemIdentifier(KORVstring("Again")));
  EXPECT_EQ(Tac(ahead), "  Jump -> L1\n");
  // The GoTo drew exactly one label for the name it didn't know yet, so the next free number is 2.
  EXPECT_EQ(NewLabel()->GetValue().SInt32(), 2);
  // The name is matched without regard to case and keeps the label the GoTo drew, although another
  // was drawn in between.
  EXPECT_EQ(Tac(CompileLabel(NewSemIdentifier(KORVstring("again")))), "L1:\n");
  EXPECT_EQ(Tac(CompileGoTo(NewSemIdentifier(KORVstring("AGAIN")))), "  Jump -> L1\n");
  EXPECT_THAT(listener.Codes(), IsEmpty());

  // A second placement gives no code, so L1 keeps its one position, and the error names the label
  // as this statement spells it.
  EXPECT_EQ(Tac(CompileLabel(NewSemIdentifier(KORVstring("Again")))), "");
  ASSERT_THAT(listener.Codes(), ElementsAre(22));
  EXPECT_EQ(listener.heard[0].info,
            (std::vector<std::pair<std::string, std::string>>{{"Name", "Again"}}));
}

}  // namespace
}  // namespace korvel
