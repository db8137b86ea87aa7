/*
 * Builds three-address instruction lines and checks the blocks that chain them. Lines are appended
 * with an opcode, three operand addresses and a source line number; blocks can then be spliced,
 * copied from line by line, iterated and printed. Operands are passed by address, so each test
 * declares them ahead of its blocks and they outlive the lines. The shared operands and names for
 * runtime intrinsics, which are looked up by number, are checked as well.
 */
#include "compiler/core/tac/TacLine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compiler/core/tac/IntrinsicOperands.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// A few operands of every kind that lines take.
struct Operands {
  TacConstantAddr one{1};
  // Labels are numeric constants: this one prints as L4 both where it is defined and where it is
  // jumped to.
  TacConstantAddr label{4};
  TacConstantAddr name{KORVstring("Greet")};
  // The storage class decides the printed prefix: stack storage prints its bare name, static
  // storage gets an at sign, and instance storage gets "self.".
  TacStorageAddr local{kStackDataStorage, IRDataType(kSInt32Type), KORVstring("x"), 4};
  TacStorageAddr global{kStaticDataStorage, IRDataType(kStringType), KORVstring("gName"), 0};
  TacStorageAddr field{kInstanceDataStorage, IRDataType(kReal64Type), KORVstring("mWidth"), 8};
};

std::vector<TacOpcode> Opcodes(const TacBlock& block) {
  std::vector<TacOpcode> opcodes;
  for (const TacLine& line : block) opcodes.push_back(line.opcode);
  return opcodes;
}

TEST(TacOpcodes, EveryNumberHasOneNamedOpcode) {
  std::set<std::string> names;
  for (int32_t number = 0; number < kQtyTacOpcodes; ++number) {
    const char* name = OpcodeName(static_cast<TacOpcode>(number));
    // Stops the test on a missing name, since building a std::string from a null pointer is
    // undefined behaviour.
    ASSERT_NE(name, nullptr) << number;
    names.insert(name);
  }
  // A set drops duplicates, so 50 entries mean 50 different names; two opcodes sharing a name
  // would lower the count.
  EXPECT_EQ(names.size(), 50U);
  EXPECT_STREQ(OpcodeName(TacOpcode::Store), "Store");
  EXPECT_STREQ(OpcodeName(TacOpcode::SetCallingConvention), "SetCallingConvention");
  EXPECT_EQ(static_cast<int32_t>(TacOpcode::HandleException), 46);
}

TEST(TacOpcodes, LinesAreCheckedAgainstTheirOperandContract) {
  Operands op;
  const struct {
    // The three operands stand in fixed places, with the shared nil operand marking an unused one.
    // Jump takes its label in the third place, so the same label in the first is refused. Store
    // needs a value first and storage last, so a constant as its destination is refused. Enter
    // takes a name and then a number, and two names do not fit. The second Add only spells out the
    // trailing line number and next pointer.
    TacLine line;
    bool fits;
  } cases[] = {
      {{TacOpcode::Store, &op.one, nilTacAddr, &op.local}, true},
      {{TacOpcode::Store, &op.one, nilTacAddr, &op.one}, false},
      {{TacOpcode::Store, nilTacAddr, nilTacAddr, &op.local}, false},
      {{TacOpcode::Add, &op.local, &op.one, &op.field}, true},
      {{TacOpcode::Add, &op.local, &op.one, &op.field, 0, nullptr}, true},
      {{TacOpcode::Jump, nilTacAddr, nilTacAddr, &op.label}, true},
      {{TacOpcode::Jump, &op.label, nilTacAddr, nilTacAddr}, false},
      {{TacOpcode::Call, &op.name, nilTacAddr, nilTacAddr}, true},
      {{TacOpcode::Call, &op.local, nilTacAddr, nilTacAddr}, false},
      {{TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr}, true},
      {{TacOpcode::Enter, &op.name, &op.one, nilTacAddr}, true},
      {{TacOpcode::Enter, &op.name, &op.name, nilTacAddr}, false},
      {{TacOpcode::HandleException, nilTacAddr, nilTacAddr, nilTacAddr}, true},
      {{TacOpcode::Nop, &op.one, nilTacAddr, nilTacAddr}, false},
  };
  for (const auto& each : cases) {
    // The printed line is attached to a failure, because the table entries carry no description of
    // their own.
    EXPECT_EQ(MeetsOperandContract(each.line), each.fits) << PrintTacLine(each.line);
  }
}

TEST(TacBlock, SplicesInConstantTimeAndEmptiesTheSource) {
  Operands op;
  TacBlock target;
  TacBlock source;
  TacBlock empty;
  // Splicing an empty block into an empty one must leave the target empty, with no stale head or
  // tail.
  target.Splice(empty);
  EXPECT_TRUE(target.IsEmpty());

  source.AddLine(TacOpcode::Zero, nilTacAddr, nilTacAddr, &op.local, 1);
  source.AddLine(TacOpcode::Store, &op.one, nilTacAddr, &op.local, 2);
  // The addresses are kept so that the checks after the splice can show that the lines themselves
  // moved and were not copied.
  const TacLine* head = source.Head();
  const TacLine* tail = source.Tail();
  target.Splice(source);
  EXPECT_EQ(target.Head(), head);
  EXPECT_EQ(target.Tail(), tail);
  EXPECT_TRUE(source.IsEmpty());
  // The tail must be cleared together with the head. A stale tail would make the next AddLine on
  // the source append to a line that now belongs to the target.
  EXPECT_EQ(source.Tail(), nullptr);

  source.AddLine(TacOpcode::Nop, nilTacAddr, nilTacAddr, nilTacAddr, 3);
  target.Splice(source);
  target.Splice(empty);
  EXPECT_EQ(Opcodes(target),
            (std::vector<TacOpcode>{TacOpcode::Zero, TacOpcode::Store, TacOpcode::Nop}));
  EXPECT_EQ(target.Tail()->line, 3);
}

TEST(TacBlock, ACopiedLineIsIndependentOfItsSource) {
  Operands op;
  TacBlock source;
  TacBlock target;
  source.AddLine(TacOpcode::Store, &op.one, nilTacAddr, &op.local, 5);
  source.AddLine(TacOpcode::Negate, &op.local, nilTacAddr, &op.local, 6);
  // The copy carries over opcode, operands and line number, but it is a new line with its own
  // link, so the source keeps both of its lines.
  target.AddLineCopy(*source.Tail());
  ASSERT_NE(target.Head(), source.Tail());
  EXPECT_EQ(target.Head()->next, nullptr);
  EXPECT_EQ(target.Head()->line, 6);
  EXPECT_EQ(Opcodes(source), (std::vector<TacOpcode>{TacOpcode::Store, TacOpcode::Negate}));
}

TEST(TacBlock, ANullOperandAddsNoLine) {
  RecordingHandler failures;
  Operands op;
  TacBlock block;
  // A null pointer is not the same as the shared nil operand: nil says that the place is unused,
  // while null is reported and the line is dropped. The two calls try it in the second and third
  // places.
  block.AddLine(TacOpcode::Store, &op.one, nullptr, &op.local, 0);
  block.AddLine(TacOpcode::Store, &op.one, nilTacAddr, nullptr, 0);
  EXPECT_TRUE(block.IsEmpty());
  EXPECT_EQ(failures.calls.size(), 2U);
}

TEST(TacBlockIterator, StepsFromTheHeadAndStopsAtTheEnd) {
  Operands op;
  TacBlock block;
  TacBlockIterator onEmpty(&block);
  EXPECT_FALSE(onEmpty.Next());
  // Asking again after the end stays false and does not restart the walk.
  EXPECT_FALSE(onEmpty.Next());

  block.AddLine(TacOpcode::BeginTry, nilTacAddr, nilTacAddr, nilTacAddr, 0);
  block.AddLine(TacOpcode::EndTry, nilTacAddr, nilTacAddr, nilTacAddr, 0);
  TacBlockIterator walk(&block);
  // A new iterator stands before the head, so Current is null until the first Next.
  EXPECT_EQ(walk.Current(), nullptr);
  ASSERT_TRUE(walk.Next());
  EXPECT_EQ(walk.Current()->opcode, TacOpcode::BeginTry);
  // A copy takes over the position and then moves alone: it reaches EndTry and the end while the
  // first iterator stays on BeginTry.
  TacBlockIterator copy = walk;
  ASSERT_TRUE(copy.Next());
  EXPECT_EQ(copy.Current()->opcode, TacOpcode::EndTry);
  EXPECT_FALSE(copy.Next());
  EXPECT_EQ(walk.Current()->opcode, TacOpcode::BeginTry);
}

TEST(TacBlock, ManyLinesAreFreedWithoutDeepRecursion) {
  TacBlock block;
  // A million lines make a destructor that recursed along the links use one stack frame per line,
  // enough to exhaust a usual stack. The blocks are freed when the test returns, so reaching the
  // end without a crash is part of the check.
  for (int32_t line = 0; line < 1000000; ++line) {
    block.AddLine(TacOpcode::Nop, nilTacAddr, nilTacAddr, nilTacAddr, line);
  }
  EXPECT_EQ(block.Tail()->line, 999999);
}

TEST(PrintTac, ShowsOneInstructionPerLine) {
  Operands op;
  TacBlock block;
  block.AddLine(TacOpcode::Enter, &op.name, &op.one, nilTacAddr, 0);
  block.AddLine(TacOpcode::Add, &op.local, &op.one, &op.field, 1);
  block.AddLine(TacOpcode::IfEQI, &op.local, gFalseOperand, &op.label, 1);
  block.AddLine(TacOpcode::PushParam, &op.global, nilTacAddr, nilTacAddr, 2);
  block.AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(Intrinsic::RuntimeNilObject), nilTacAddr,
                nilTacAddr, 2);
  block.AddLine(TacOpcode::Label, &op.label, nilTacAddr, nilTacAddr, 3);
  block.AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr, 3);
  // Instructions are indented by two spaces and labels are not. Nil operands are left out, the
  // third operand follows an arrow, and storage shows its type after a colon. The source line
  // numbers given above do not appear in the text.
  EXPECT_EQ(PrintTac(block),
            "  Enter \"Greet\", 1\n"
            "  Add x:Int32, 1 -> self.mWidth:Double\n"
            "  IfEQI x:Int32, False -> L4\n"
            "  PushParam @gName:String\n"
            "  Intrinsic 128\n"
            "L4:\n"
            "  Leave\n");
}

TEST(IntrinsicTacAddr, IsOneSharedOperandPerRoutine) {
  TacAddr* addition = IntrinsicTacAddr(Intrinsic::RuntimeAddString);
  // The same routine gives the same address on repeated calls, so operands for intrinsics can be
  // compared by pointer.
  EXPECT_EQ(IntrinsicTacAddr(Intrinsic::RuntimeAddString), addition);
  EXPECT_EQ(addition->GetValue().SInt32(), 41);
  EXPECT_EQ(addition->GetType(), IRDataType(kSInt32Type));
  EXPECT_NE(IntrinsicTacAddr(Intrinsic::RuntimeInit), addition);

  RecordingHandler failures;
  // Numbers outside the table are what is refused.
  // NOLINTBEGIN(clang-analyzer-optin.core.EnumCastOutOfRange)
  EXPECT_EQ(IntrinsicTacAddr(static_cast<Intrinsic>(kQtyIntrinsics)), nullptr);
  // The count is the first number past the end and -1 lies just before the start, so both limits
  // of the range are tried. Each returns null and is reported.
  EXPECT_EQ(IntrinsicTacAddr(static_cast<Intrinsic>(-1)), nullptr);
  // NOLINTEND(clang-analyzer-optin.core.EnumCastOutOfRange)
  EXPECT_EQ(failures.calls.size(), 2U);
}

TEST(IntrinsicNames, HoldsEveryLinkNameByNumber) {
  const SimpleVector<KORVstring>& names = IntrinsicNames();
  // Stops the test if the size differs, because the checks below index up to 169 directly.
  ASSERT_EQ(names.size(), 170U);
  // Number 0 has an empty name, which is why the loop over the names starts at 1.
  EXPECT_TRUE(names[0].IsEmpty());
  EXPECT_EQ(names[1].View(), "RuntimeInit");
  EXPECT_EQ(names[145].View(), "KORVYieldToKV");
  EXPECT_EQ(names[165].View(), "RuntimeRemoveEventHandler");
  EXPECT_EQ(names[166].View(), "RuntimeAppendString");
  EXPECT_EQ(names[169].View(), "RuntimeEndChain");
  for (uint32_t number = 1; number < names.size(); ++number) EXPECT_FALSE(names[number].IsEmpty());
  // Repeated calls return a reference to one and the same list, not a newly built one.
  EXPECT_EQ(&IntrinsicNames(), &names);
}

}  // namespace
}  // namespace korvel
