// The module as the engine receives it: its string constants, its globals, and the bodies of
// "% initialize" and "% finalize".
#include <string>
#include <vector>

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>

#include "tests/compiler/backends/llvm/BackendTest.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using Op = TacOpcode;

// Texts are told apart by case, and a repeated text adds no second constant, even from another
// function: three uses of "hello" and one of "Hello" give two constants.
TEST(ModuleTest, EachTextHasOneStringConstantAndTheEmptyTextIsNil) {
  TacProgram program;
  program.Enter("Texts%%");
  TacAddr* text = program.Local(kStringType);
  program.Emit(Op::Store, program.Text("hello"), nilTacAddr, text);
  program.Emit(Op::Store, program.Text("hello"), nilTacAddr, text);
  program.Emit(Op::Store, program.Text("Hello"), nilTacAddr, text);
  program.Emit(Op::Leave);
  program.Enter("Hello%s%");
  program.Emit(Op::Leave, program.Text("hello"));
  program.Enter("Nothing%s%");
  program.Emit(Op::Leave, program.Text(""));

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  std::vector<std::string> texts;
  for (const auto& constant : code->StringConstants()) texts.emplace_back(constant.mText.View());
  // "Hello" is expected first although the program uses "hello" first, so the order of the
  // constants is not that of their use.
  EXPECT_EQ(texts, (std::vector<std::string>{"Hello", "hello"}));

  TestJit jit(*code, StubRoutines());
  StringRecord* hello = nullptr;
  for (const auto& constant : code->StringConstants()) {
    if (constant.mText.View() == "hello") hello = constant.mText.Record();
  }
  // Compares addresses, not characters: the generated function must return the very record that
  // the storage holds for the constant.
  EXPECT_EQ(jit.Function<StringRecord*()>("Hello%s%")(), hello);
  EXPECT_EQ(jit.Function<StringRecord*()>("Nothing%s%")(), nullptr);
}

TEST(ModuleTest, GlobalsAreZeroAndMembersLieBehindTheObjectHeader) {
  TacProgram program;
  // Count(o): o.count += 1 as a member; the total in a global; answers both.
  program.Enter("Count%i8%o");
  TacAddr* self = program.Local(kObjectType);
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, self);
  // Members are addressed from 24 bytes into the object. The member at offset 4 thus lies at byte
  // 28, which is element 7 of the int32_t array below; the array's 32 bytes just hold it.
  program.Emit(Op::SetSelf, self, program.Int(24));
  TacAddr* count = program.Member(kSInt32Type, 4);
  TacAddr* total = program.Global(kSInt64Type, "Module.total");
  program.Emit(Op::Add, count, program.Int(1), count);
  program.Emit(Op::Add, total, program.Int64(100), total);
  TacAddr* wide = program.Local(kSInt64Type);
  TacAddr* answer = program.Local(kSInt64Type);
  program.Emit(Op::Cvt, count, nilTacAddr, wide);
  program.Emit(Op::Add, total, wide, answer);
  program.Emit(Op::Leave, answer);

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  TestJit jit(*code, StubRoutines());
  int32_t object[8] = {};
  auto* countUp = jit.Function<int64_t(void*)>("Count%i8%o");
  // The first call makes count 1 and total 100, answering 101. The second makes them 2 and 200,
  // answering 202, which shows that both the member and the global last between calls.
  EXPECT_EQ(countUp(object), 101);
  EXPECT_EQ(countUp(object), 202);
  EXPECT_EQ(object[7], 2);
}

TEST(ModuleTest, VariablesOfOtherTypesCanShareAnOffset) {
  RecordingHandler failures;
  TacProgram program;
  program.Enter("Shared%f8%");
  TacAddr* whole = program.Local(kSInt32Type);
  // real occupies the same storage as whole. The integer 3 must be converted into sum before 0.5
  // is stored, since that store overwrites it; then 3 + 0.5 gives 3.5.
  TacAddr* real = program.LocalAt(kReal64Type, whole);
  TacAddr* sum = program.Local(kReal64Type);
  program.Emit(Op::Store, program.Int(3), nilTacAddr, whole);
  program.Emit(Op::Cvt, whole, nilTacAddr, sum);
  program.Emit(Op::Store, program.Real(0.5), nilTacAddr, real);
  program.Emit(Op::Add, sum, real, sum);
  program.Emit(Op::Leave, sum);
  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  EXPECT_TRUE(failures.calls.empty());
  TestJit jit(*code, StubRoutines());
  EXPECT_EQ(jit.Function<double()>("Shared%f8%")(), 3.5);
}

// The functions that a module function calls, in order.
std::vector<std::string> Callees(const llvm::Function& function) {
  std::vector<std::string> names;
  for (const llvm::Instruction& instruction : llvm::instructions(function)) {
    if (const auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction)) {
      // Expects direct calls only, as getCalledFunction gives null for an indirect one. Invokes
      // are not CallInst and are left out.
      names.push_back(call->getCalledFunction()->getName().str());
    }
  }
  return names;
}

std::vector<int32_t> gRecorded;
void Record(int32_t number) { gRecorded.push_back(number); }

TEST(ModuleTest, TheInitializerRegistersBuiltInClassesAndCallsTheRecordedInitializers) {
  TacProgram program;
  program.Enter("% main");
  // The program calls both functions but gives neither a body; CreateInitializersAndFinalizers
  // fills them in below, before the module is run.
  program.Call("% initialize", {});
  program.Call("% finalize", {});
  program.Emit(Op::Leave);
  // Each tells the host its number when it runs.
  int32_t number = 0;
  // The position in this list is the number recorded: WeakRef 1, _VariantDouble 2, Second.Init 3,
  // First.Init 4, First.Exit 5. The order differs on purpose from the order of the calls expected
  // later.
  for (const char* name : {"WeakRef.__Lookup%p%", "_VariantDouble.__Lookup%p%", "Second.Init",
                           "First.Init", "First.Exit"}) {
    program.Enter(name);
    program.Emit(Op::PushParam, program.Int(++number));
    program.Emit(Op::Intrinsic, program.Int(static_cast<int32_t>(Intrinsic::RuntimeInit)));
    program.Emit(Op::Leave);
  }

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  code->mInitializerNames.SetEntry(KORVstring("First"), KORVstring("First.Init"));
  // No function of this name is in the module, so the initializer must leave the entry out rather
  // than call it.
  code->mInitializerNames.SetEntry(KORVstring("Missing"), KORVstring("Missing.Init"));
  code->mInitializerNames.SetEntry(KORVstring("Second"), KORVstring("Second.Init"));
  code->mFinalizerNames.SetEntry(KORVstring("First"), KORVstring("First.Exit"));
  // The second round must replace the bodies made by the first. If it added to them, each name
  // would appear twice in the lists.
  for (int round = 0; round < 2; ++round) {
    CreateInitializersAndFinalizers(code);
    const llvm::Module& module = *code->Module();
    EXPECT_EQ(Callees(*module.getFunction("% initialize")),
              (std::vector<std::string>{"_VariantDouble.__Lookup%p%", "WeakRef.__Lookup%p%",
                                        "First.Init", "Second.Init"}));
    EXPECT_EQ(Callees(*module.getFunction("% finalize")), (std::vector<std::string>{"First.Exit"}));
  }
  const std::string report = VerifierReport(*code->Module());
  EXPECT_TRUE(report.empty()) << report;

  std::map<std::string, void*> routines = StubRoutines();
  routines["RuntimeInit"] = reinterpret_cast<void*>(&Record);
  TestJit jit(*code, routines);
  gRecorded.clear();
  jit.Function<void()>("% main")();
  // Built-in classes register first (2, 1), then the recorded initializers run (4, 3), and the
  // finalizer comes last (5).
  EXPECT_EQ(gRecorded, (std::vector<int32_t>{2, 1, 4, 3, 5}));
}

TEST(ModuleTest, InternalFailuresAreReportedWithTheSourceLineAndGenerationGoesOn) {
  // Has to exist before the module is generated, so that it collects the failures reported
  // meanwhile.
  RecordingHandler failures;
  TacProgram program;
  // Emitted before any function is entered, so there is no argument left to fetch.
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, program.Local(kSInt32Type));
  program.Enter("Open%%");
  program.Emit(Op::Debugout);
  // Open has had no Leave, so this Enter arrives while a function is still being generated.
  program.Enter("Nested%%");
  program.Emit(Op::Leave);
  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  std::vector<std::string> messages;
  messages.reserve(failures.calls.size());
  for (const auto& call : failures.calls) messages.push_back(call.message);
  // The source lines follow the count of instructions emitted: GetParam is 1, the Enter of Open 2,
  // Debugout 3 and the Enter of Nested 4.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "All function arguments have already been fetched\nSource Line: 1",
                          "kOpDebugout not supported.\nSource Line: 3",
                          "Already in a function?\nSource Line: 4"}));
  // Despite three failures, the function entered last still reaches the module.
  EXPECT_NE(code->Module()->getFunction("Nested%%"), nullptr);
}

}  // namespace
}  // namespace korvel
