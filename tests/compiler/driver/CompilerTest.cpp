/*
 * Drives the compiler's two entry steps by hand: CreateCompileContext builds a context from the
 * options, and GenerateProgram turns its three-address code into a CodeStorage. The tests put
 * lines straight into the context's code instead of parsing a source text, so a failure points at
 * the driver or a back end. The fixture starts from LLVM on x86-64, and tests of the machine-code
 * path change that before they create the context. While a context lives it is also the global
 * gContext, so a test holds one at a time.
 */
#include "compiler/driver/Compiler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "compiler/backends/CodeStorage.h"
#include "compiler/backends/MachineCodeGenerator.h"
#include "compiler/core/context/SemBase.h"
#include "compiler/core/context/SrcContext.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"

namespace korvel {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

class Listener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    // Only the number is kept, so a test can compare the reports with a plain list such as {200}.
    errors.push_back(record.GetCode());
    return false;
  }
  std::vector<int32_t> errors;
};

class CompilerTest : public ::testing::Test {
 protected:
  CompilerTest() {
    // LLVM and the 64-bit target belong together here: a test that switches mUseLLVM off must also
    // choose a 32-bit target, or generation ends the process.
    options.mUseLLVM = true;
    options.mBuildTarget = BuildTarget(kX86_64, 2);
    options.mIntrinsicNames = IntrinsicNames();
  }

  // "% main" that returns nil, as the global code of the context.
  static void AddMain(SrcContext& context) {
    TacBlock* code = context.mCode->Code();
    // The first operand of Enter names the function; the machine-code test finds the same "% main"
    // as the name of its only function.
    code->AddLine(TacOpcode::Enter, context.GetStringLiteral(KORVstring("% main")),
                  context.GetLiteral(0, kSInt32Type), nilTacAddr, 0);
    code->AddLine(TacOpcode::Leave,
                  context.GetTypedLiteral(ConstantValue::Nil(), IRDataType(kObjectType)),
                  nilTacAddr, nilTacAddr, 0);
  }

  CompileOptions options;
  GlobalSymbolTable symbols;
  Listener listener;
};

TEST_F(CompilerTest, TheContextTakesTheOptionsPoliciesAndBecomesCurrent) {
  options.SetErrorListener(&listener);
  options.mInitialPragmas.mDebug = true;
  options.mInitialPragmas.mBoundsChecking = false;
  options.mNoMainProgram = true;
  options.mSandbox = true;
  options.mAllowRuntimeDeclares = true;
  options.mForceDebug = true;
  std::unique_ptr<SrcContext> context = CreateCompileContext(options, KORVstring("Unit"));
  // The owner is the unique_ptr; gContext merely points at the same object.
  EXPECT_EQ(gContext, context.get());
  EXPECT_EQ(context->mErrorListener, &listener);
  EXPECT_EQ(context->mPragmas, options.mInitialPragmas);
  EXPECT_TRUE(context->mNoMainProgram and context->mSandbox and context->mAllowRuntimeDeclares and
              context->mForceDebug);
  EXPECT_EQ(context->mUnitName.View(), "Unit");
  EXPECT_EQ(context->mTarget, options.mBuildTarget);
  // Destroying the context must clear the global as well, or gContext would be left pointing at
  // freed memory.
  context.reset();
  EXPECT_EQ(gContext, nullptr);
}

TEST_F(CompilerTest, TheLLVMBackEndGetsTheGlobalCodeAndTheRecordedInitializers) {
  std::unique_ptr<SrcContext> context = CreateCompileContext(options, KORVstring("Unit"));
  AddMain(*context);
  // B goes in before A, so the expected order B, A shows that entry order is kept and the names
  // are not sorted.
  context->mInitializerNames.SetEntry(KORVstring("B"), KORVstring("B.init"));
  context->mInitializerNames.SetEntry(KORVstring("A"), KORVstring("A.init"));
  context->mFinalizerNames.SetEntry(KORVstring("B"), KORVstring("B.final"));
  SmartRef<CodeStorage> code = GenerateProgram(options, *context, symbols);
  ASSERT_TRUE(code.IsValid());
  EXPECT_TRUE(code->IsLLVM());
  // Flattens a name map into pairs in iteration order. NextValue moves on and fills in the value,
  // so Key must be read after it to belong to the same entry.
  const auto text = [](const StringMap<KORVstring>& names) {
    std::vector<std::pair<std::string, std::string>> texts;
    auto name = names.NewIterator();
    KORVstring function;
    while (name->NextValue(function)) texts.emplace_back(name->Key().View(), function.View());
    return texts;
  };
  EXPECT_THAT(text(code->mInitializerNames), ElementsAre(Pair("B", "B.init"), Pair("A", "A.init")));
  EXPECT_THAT(text(code->mFinalizerNames), ElementsAre(Pair("B", "B.final")));
}

TEST_F(CompilerTest, ACompilationWithAnErrorGeneratesNothing) {
  std::unique_ptr<SrcContext> context = CreateCompileContext(options, KORVstring("Unit"));
  AddMain(*context);
  // The code is complete, so the flag alone makes the result invalid.
  context->mErrorReported = true;
  EXPECT_FALSE(GenerateProgram(options, *context, symbols).IsValid());
}

TEST_F(CompilerTest, TheIA32BackEndRefusesAnotherMachine) {
  // The target stays x86-64 from the fixture, which makes the combination the unsupported one.
  options.mUseLLVM = false;
  // The context is created inside the death statement, which runs in a child process, so this
  // process never sets gContext.
  EXPECT_DEATH(
      {
        std::unique_ptr<SrcContext> context = CreateCompileContext(options, KORVstring("Unit"));
        GenerateProgram(options, *context, symbols);
      },
      "Unsupported target/codegenerator combination");
}

TEST_F(CompilerTest, A32BitTargetGetsMachineCodeWithTheListenerAttached) {
  options.mUseLLVM = false;
  options.mBuildTarget = BuildTarget(kI386, 2);
  options.mDebugSymbols = true;
  options.mNoMainProgram = true;
  std::unique_ptr<SrcContext> context = CreateCompileContext(options, KORVstring("Unit"));
  AddMain(*context);
  SmartRef<CodeStorage> code = GenerateProgram(options, *context, symbols);
  ASSERT_TRUE(code.IsValid());
  ASSERT_TRUE(code->IsMachineCode());
  // The cast relies on the IsMachineCode assertion above, which ends the test for another kind of
  // storage.
  const auto& machine = static_cast<const MachineCodeStorage&>(*code);
  EXPECT_EQ(machine.mUnitName.View(), "Unit");
  ASSERT_EQ(machine.mFunctions.size(), 1U);
  EXPECT_EQ(machine.mFunctions[0]->mName.View(), "% main");
  // On x86, 0x65 is the GS segment-override prefix and so comes ahead of the compare's opcode;
  // finding it at byte 0 shows that the check begins the function.
  EXPECT_EQ(machine.mFunctions[0]->Data()[0], 0x65) << "the stack check's CMP ESP, GS:[limit]";
}

// One call more than the generator holds imports for ends the compilation, and the listener that
// the driver gave the back end hears of it.
TEST_F(CompilerTest, TooManyImportsReachTheListenerAsCode200) {
  options.mUseLLVM = false;
  options.mBuildTarget = BuildTarget(kI386, 2);
  options.SetErrorListener(&listener);
  std::unique_ptr<SrcContext> context = CreateCompileContext(options, KORVstring("Unit"));
  TacBlock* code = context->mCode->Code();
  code->AddLine(TacOpcode::Enter, context->GetStringLiteral(KORVstring("% main")), nilTacAddr,
                nilTacAddr, 0);
  TacAddr* callee = context->GetStringLiteral(KORVstring("F"));
  // The bound is inclusive: with a limit of N the loop adds N + 1 calls. They share one callee, so
  // the limit counts calls and not distinct names.
  for (uint32_t call = 0; call <= MachineCodeGenerator::kMaxPendingImports; ++call) {
    code->AddLine(TacOpcode::Call, callee, nilTacAddr, nilTacAddr, 1);
  }
  code->AddLine(TacOpcode::Leave, nilTacAddr, nilTacAddr, nilTacAddr, 2);
  EXPECT_FALSE(GenerateProgram(options, *context, symbols).IsValid());
  // Comparing the whole list also shows that the failure is reported once, with no further errors
  // after it.
  EXPECT_EQ(listener.errors, std::vector<int32_t>{200});
}

}  // namespace
}  // namespace korvel
