/*
 * Checks how CodeGenerator walks a block of TAC lines, and which arithmetic classes and lock
 * routines it picks for a type. For the walk, RecordingGenerator logs hooks and handlers as
 * strings, while ProgressListener logs what the delegate is told and can stop the walk. The
 * fixture joins both to a block that Line fills and Generate runs, and the tests then compare the
 * logs. The class and lock tests call the generator directly, without a walk.
 */
#include "compiler/backends/CodeGenerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;

// Writes down what the walk does, and can abort in the handler of one line.
class RecordingGenerator final : public CodeGenerator {
 public:
  RecordingGenerator() : CodeGenerator(BuildTarget(kX86_64, 2)) {}

  void BeginInstruction(const TacLine& line) override { events.push_back("begin " + Name(line)); }
  void EndInstruction(const TacLine& line) override { events.push_back("end " + Name(line)); }

// Opcodes.def expands this for its opcodes, so each handler logs its own name. On the line chosen
// by abortAt it logs again after AbortCodeGen, which shows that the abort returns to the handler
// instead of unwinding it.
#define TAC_OPCODE(name, ...)                      \
  void tac_##name(const TacLine& line) override {  \
    events.push_back(#name);                       \
    if (&line == abortAt) {                        \
      AbortCodeGen(ErrorCode::JumpToMissingLabel); \
      events.push_back("after abort");             \
    }                                              \
  }
#include "compiler/core/tac/Opcodes.def"

  using CodeGenerator::BinaryArithClass;
  using CodeGenerator::LockFunction;
  using CodeGenerator::SwapLocksFunction;
  using CodeGenerator::UnlockFunction;

  static std::string Name(const TacLine& line) {
    // A number from kQtyTacOpcodes up has no name to look up, and the hooks are called for such a
    // line too.
    return static_cast<int32_t>(line.opcode) < kQtyTacOpcodes ? OpcodeName(line.opcode) : "?";
  }

  std::vector<std::string> events;
  // Compared by address, so one particular line aborts even when others have the same opcode.
  const TacLine* abortAt = nullptr;
};

class ProgressListener final : public ErrorListener {
 public:
  bool CodeGenProgress(int32_t index, int32_t total) override {
    progress.push_back(std::to_string(index) + "/" + std::to_string(total));
    // Answering true asks the generator to stop after this line.
    return index == stopAfter;
  }
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record.GetCode());
    return false;
  }

  std::vector<std::string> progress;
  std::vector<int32_t> errors;
  // Indexes count from 0, so -1 matches none and the walk runs to its end.
  int32_t stopAfter = -1;
};

class CodeGeneratorTest : public ::testing::Test {
 protected:
  void Line(TacOpcode opcode) { block.AddLine(opcode, nilTacAddr, nilTacAddr, nilTacAddr, 0); }
  // The result must be invalid after a full walk and after a stopped one alike, so the tests judge
  // a walk by the logs.
  void Generate() { EXPECT_FALSE(generator.Generate({}, &block, symbols).IsValid()); }

  TacBlock block;
  RecordingGenerator generator;
  ProgressListener listener;
  SmartRef<LocalTableRegistry> symbols{std::make_unique<LocalTableRegistry>()};
};

TEST_F(CodeGeneratorTest, AnEmptyProgramDispatchesNothing) {
  generator.SetDelegate(&listener);
  Generate();
  EXPECT_TRUE(generator.events.empty());
  EXPECT_TRUE(listener.progress.empty());
}

TEST_F(CodeGeneratorTest, EachLineGoesToItsHandlerBetweenTheHooks) {
  Line(TacOpcode::Nop);
  Line(TacOpcode::BitOr);
  Line(TacOpcode::SetCallingConvention);
  Generate();
  EXPECT_THAT(generator.events, ElementsAre("begin Nop", "Nop", "end Nop", "begin BitOr", "BitOr",
                                            "end BitOr", "begin SetCallingConvention",
                                            "SetCallingConvention", "end SetCallingConvention"));
}

TEST_F(CodeGeneratorTest, TheDelegateIsAskedAfterEachLineAndCanStopTheWalk) {
  for (int i = 0; i < 4; ++i) Line(TacOpcode::Nop);
  listener.stopAfter = 1;
  generator.SetDelegate(&listener);
  Generate();
  EXPECT_THAT(listener.progress, ElementsAre("0/4", "1/4"));
  // Two lines with three events each: the line at which the delegate says stop is finished, and
  // the third is not begun.
  EXPECT_EQ(generator.events.size(), 6U);
  EXPECT_TRUE(generator.Stopped());
}

TEST_F(CodeGeneratorTest, AnAbortFinishesItsLineAndTellsTheDelegate) {
  Line(TacOpcode::Nop);
  Line(TacOpcode::Jump);
  Line(TacOpcode::Nop);
  // The second line, the Jump at index 1.
  generator.abortAt = block.Head()->next;
  generator.SetDelegate(&listener);
  Generate();
  EXPECT_THAT(generator.events, ElementsAre("begin Nop", "Nop", "end Nop", "begin Jump", "Jump",
                                            "after abort", "end Jump"));
  // The aborted line still reports its progress as 1/3. There is no 2/3, because the walk ends
  // before the last line.
  EXPECT_THAT(listener.progress, ElementsAre("0/3", "1/3"));
  EXPECT_THAT(listener.errors, ElementsAre(static_cast<int32_t>(ErrorCode::JumpToMissingLabel)));
}

TEST_F(CodeGeneratorTest, AnAbortWithoutDelegateIsAFailureAndStopsAllTheSame) {
  // Has to exist before the walk, so that the failed check is recorded here.
  RecordingHandler failures;
  Line(TacOpcode::Jump);
  Line(TacOpcode::Nop);
  generator.abortAt = block.Head();
  Generate();
  // The error has no delegate to go to, so the check on mDelegate fails and its condition is what
  // gets recorded.
  EXPECT_THAT(failures.TakeConditions(), ElementsAre("mDelegate"));
  // The four events are begin, the handler, "after abort" and end, all of the Jump; the Nop after
  // it is not reached.
  EXPECT_EQ(generator.events.size(), 4U);
}

TEST_F(CodeGeneratorTest, AnUnknownOpcodeIsAFailureBetweenTheHooks) {
  RecordingHandler failures;
  auto* line = new TacLine;
  // A number that names no opcode.
  // NOLINTNEXTLINE(clang-analyzer-optin.core.EnumCastOutOfRange)
  line->opcode = static_cast<TacOpcode>(50);
  line->line = 41;
  block.Append(line);
  Generate();
  ASSERT_EQ(failures.calls.size(), 1U);
  // The message counts source lines from 1, so the stored 41 reads as 42.
  EXPECT_THAT(failures.calls[0].message, ::testing::HasSubstr("\nSource Line: 42"));
  // Only the begin and end hooks ran, since no handler belongs to the number.
  EXPECT_EQ(generator.events.size(), 2U);
}

TEST(ArithmeticClassTest, FollowsTheOperandTypes) {
  using enum ArithmeticClass;
  // Integers narrower than 32 bits compute in a 32-bit class of their signedness. Booleans, colors
  // and pointers count as unsigned 32-bit, currency has a class of its own, and both real types
  // share kFloat.
  const std::pair<MainType, ArithmeticClass> cases[] = {
      {kSInt8Type, kSigned32},     {kSInt32Type, kSigned32},   {kUInt16Type, kUnsigned32},
      {kBooleanType, kUnsigned32}, {kColorType, kUnsigned32},  {kPtrType, kUnsigned32},
      {kSInt64Type, kSigned64},    {kUInt64Type, kUnsigned64}, {kCurrencyType, kCurrency},
      {kReal32Type, kFloat},       {kReal64Type, kFloat}};
  for (const auto& [type, expected] : cases) {
    EXPECT_EQ(CodeGenerator::ArithClass(IRDataType(type)), expected) << type;
  }
}

TEST(ArithmeticClassTest, MixedSignednessComputesSignedAndOtherMixturesFail) {
  RecordingHandler failures;
  RecordingGenerator generator;
  // Builds a line with two constant operands of the given types. Both values are 0, so only the
  // types can make a difference.
  const auto classOf = [&](MainType a, MainType b) {
    TacConstantAddr first(ConstantValue(0), IRDataType(a));
    TacConstantAddr second(ConstantValue(0), IRDataType(b));
    TacLine line;
    line.opA = &first;
    line.opB = &second;
    return generator.BinaryArithClass(line);
  };
  EXPECT_EQ(classOf(kSInt32Type, kUInt32Type), ArithmeticClass::kSigned32);
  EXPECT_EQ(classOf(kUInt64Type, kSInt64Type), ArithmeticClass::kSigned64);
  // Checked before the mismatched pair, to show that mixing signedness at one width, in either
  // order, reports nothing.
  EXPECT_TRUE(failures.calls.empty());
  // Different widths report a failure but still give a class, here that of the first operand.
  EXPECT_EQ(classOf(kSInt32Type, kSInt64Type), ArithmeticClass::kSigned32);
  ASSERT_EQ(failures.calls.size(), 1U);
  EXPECT_EQ(failures.calls[0].message, "Int32 doesn't match Int64");
}

TEST(LockRoutinesTest, ComeFromTheMainType) {
  RecordingGenerator generator;
  struct Case {
    MainType type;
    Intrinsic lock, unlock, swap;
  };
  // Each row holds the three routines expected for one type. Strings, arrays, external wide
  // strings and CFStrings each have a set of their own, so a mix-up between kinds shows.
  const Case cases[] = {{kStringType, Intrinsic::RuntimeLockString, Intrinsic::RuntimeUnlockString,
                         Intrinsic::RuntimeLockUnlockStrings},
                        {kArrayType, Intrinsic::RuntimeLockObject, Intrinsic::RuntimeUnlockObject,
                         Intrinsic::RuntimeLockUnlockObjects},
                        {kExternalWStringType, Intrinsic::LockWString, Intrinsic::UnlockWString,
                         Intrinsic::SwapWStringLocks},
                        {kCFStringRefType, Intrinsic::LockCFString, Intrinsic::UnlockCFString,
                         Intrinsic::SwapCFStringLocks}};
  for (const Case& c : cases) {
    EXPECT_EQ(generator.LockFunction(c.type), c.lock);
    EXPECT_EQ(generator.UnlockFunction(c.type), c.unlock);
    EXPECT_EQ(generator.SwapLocksFunction(c.type), c.swap);
  }
  // Created only after the table has been checked, so the single failure counted below comes from
  // the color type, which has no lock routine and gets Intrinsic::None.
  RecordingHandler failures;
  EXPECT_EQ(generator.LockFunction(kColorType), Intrinsic::None);
  ASSERT_EQ(failures.calls.size(), 1U);
  EXPECT_EQ(failures.calls[0].message, "Unknown type passed to lock: 14");
}

}  // namespace
}  // namespace korvel
