// Hand-built programs run through the engine's translation: what compiled code reaches, and what
// it cannot.
#include "plugin/jit/ScriptJit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "compiler/backends/llvm/LLVMCodeStorage.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "host/ScriptHost.h"
#include "plugin/FrameworkEntries.h"
#include "plugin/ScriptClasses.h"
#include "plugin/ScriptCompile.h"
#include "tests/compiler/backends/llvm/TacProgram.h"

// Hand-builds small programs in three-address code, translates each to x86-64 with the LLVM
// generator, runs it in this process and checks what it left behind. A test fills the fixture's
// program, Translate generates and compiles it against the table from Bindings, and the test then
// enters it through RunMain, Main or Run. The host functions that the programs call report through
// globals, of which gCalls is cleared before each test. The plugin's entry point must have run
// before the first translation, which SetUpTestSuite sees to.
extern "C" void KORVPluginMain(korvel::HostResolver resolver);

// A routine that the process has and that no script may reach.
namespace {
// Stays 0 for the life of the process as long as no compiled program finds the routine below by
// its name.
int32_t gProcessOnlyCalls = 0;
}
// C linkage gives the symbol exactly the name that a program asks for, and the attributes keep it
// in the binary although nothing refers to it. If it were dropped or hidden, the test of unbound
// names would pass even with a lookup in the process.
extern "C" [[gnu::visibility("default"), gnu::used]] void KorvelProcessOnlyRoutine() {
  ++gProcessOnlyCalls;
}

namespace korvel {
namespace {

using Op = TacOpcode;
using ::testing::ElementsAre;
using ::testing::Pair;

// Keeps each diagnostic as its code and the value under "Name", copied so that it outlives the
// record. A record without that key leaves an empty name.
class Listener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    std::string name;
    for (const auto& [key, value] : record.GetInfo()) {
      if (key == KORVstring("Name")) name = std::string(value.View());
    }
    errors.emplace_back(record.GetCode(), name);
    return false;
  }
  std::vector<std::pair<int32_t, std::string>> errors;
};

// What the host entries of these tests saw.
struct Calls {
  std::vector<int32_t> recorded;
  std::vector<std::string> shown;
  int64_t yields = 0;
  int32_t handled = 0;
};
// Global because the host entries are plain functions, with no argument through which a fixture
// could reach them.
Calls gCalls;

void Record(int32_t value) { gCalls.recorded.push_back(value); }
void Show(StringRecord* text) { gCalls.shown.emplace_back(KORVstring(text).View()); }
void CountYield() { ++gCalls.yields; }
void Handled() { ++gCalls.handled; }
// A library call that takes longer than the interval between yields.
void Linger() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
// Runs the program again from inside its own run, once.
CompiledProgram* gNestedProgram = nullptr;
void Nest() {
  // The pointer is cleared before the run starts, so the inner run's own call of Nest finds null
  // and returns. Without that the program would nest without end.
  if (CompiledProgram* program = std::exchange(gNestedProgram, nullptr)) program->Run();
}
// What compiled code finds of its run.
ScriptEngine* gEngineSeen = nullptr;
bool gStackChecked = false;
// Takes its notes during the run, since the engine and the stack limit are both gone once
// RunScript returns.
void SeeRun() {
  gEngineSeen = CurrentEngine();
  gStackChecked = StackLimitScope::Limit() != 0;
}
int64_t gHostYields = 0;
// Counts yields made while a program is being translated, through mYield; CountYield counts those
// that the running program makes.
void HostYield() { ++gHostYields; }

// Raises a script exception from a host frame whose destructors must run.
struct Sentinel {
  // Points to a flag outside the frame, which can still be read after the unwinding has destroyed
  // the sentinel.
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};
bool gThrowerUnwound = false;
void Thrower() {
  Sentinel sentinel{&gThrowerUnwound};
  throw ScriptException(NewInstance("RuntimeException"));
}
// Raises again the exception that compiled code took, with the reference it holds.
void Rethrow(HostObject exception) { throw ScriptException(ObjectRef::Adopt(exception)); }

// The parameter is the level that Translate hands to CompiledProgram::Create.
class JitTest : public ::testing::TestWithParam<int32_t> {
 protected:
  static void SetUpTestSuite() {
    // The static local limits the plugin's entry point to one call per process, even if the suite
    // is set up again.
    static const bool loaded = [] {
      KORVPluginMain(HostResolve);
      return true;
    }();
    (void)loaded;
  }
  void SetUp() override { gCalls = {}; }

  JitBindings Bindings() const {
    JitBindings bindings = EngineJitBindings(*MakeHostEntryMap());
    // The cast drops the signature, so the arguments that a program passes must be matched to the
    // C++ function by hand.
    const auto entry = [](auto function) { return reinterpret_cast<const void*>(function); };
    bindings.mEntries.insert(bindings.mEntries.end(), {{"Record", entry(&Record)},
                                                       {"Show", entry(&Show)},
                                                       {"KORVYieldToKV", entry(&CountYield)},
                                                       {"Handled", entry(&Handled)},
                                                       {"Linger", entry(&Linger)},
                                                       {"Nest", entry(&Nest)},
                                                       {"SeeRun", entry(&SeeRun)},
                                                       {"Thrower", entry(&Thrower)},
                                                       {"Rethrow", entry(&Rethrow)}});
    // Translation has no host to yield to by default; the test of that yielding sets the callback
    // itself.
    bindings.mYield = nullptr;
    return bindings;
  }

  // The program as generated for this machine; it must pass the verifier.
  std::unique_ptr<CompiledProgram> Translate(const JitBindings& bindings) {
    std::unique_ptr<CodeGenerator> generator =
        NewLLVMCodeGenerator(BuildTarget(kX86_64, 2), JitDataLayout());
    generator->SetIntrinsicNames(IntrinsicNames());
    SmartRef<CodeStorage> storage =
        generator->Generate(KORVstring("Test"), &program.Block(),
                            SmartRef<LocalTableRegistry>(std::make_unique<LocalTableRegistry>()));
    // An EXPECT, because ASSERT needs a function that returns void; the check after it ends the
    // method instead.
    EXPECT_TRUE(storage.IsValid() and storage->IsLLVM());
    if (!storage.IsValid()) return nullptr;
    // Gives null when the compile fails, and the listener then holds the reason.
    return CompiledProgram::Create(storage.As<LLVMCodeStorage>(), GetParam(), bindings, &listener);
  }

  void* RunMain(const JitBindings& bindings) {
    // Owns the compiled code until the method returns, after main has finished. The result
    // outlives the program, so callers just compare it with null.
    std::unique_ptr<CompiledProgram> translated = Translate(bindings);
    EXPECT_TRUE(translated);
    CompiledProgram::MainFunction main = translated ? translated->Main() : nullptr;
    EXPECT_TRUE(main);
    return main ? main() : nullptr;
  }

  void Intrinsic(Intrinsic routine, const std::vector<TacAddr*>& arguments = {}) {
    for (TacAddr* argument : arguments) program.Emit(Op::PushParam, argument);
    program.Emit(Op::Intrinsic, IntrinsicTacAddr(routine));
  }

  // The main program: for i = 1 to rounds: yield; then the calls, in order.
  void YieldingLoop(int32_t rounds, const std::vector<const char*>& calls = {}) {
    TacAddr* i = program.Local(kSInt32Type);
    TacAddr* loop = program.NewLabel();
    program.Enter("% main");
    program.Emit(Op::Store, program.Int(0), nilTacAddr, i);
    program.Emit(Op::Label, loop);
    Intrinsic(Intrinsic::KORVYieldToKV);
    for (const char* name : calls) program.Call(name, {});
    program.Emit(Op::Add, i, program.Int(1), i);
    // The test stands at the bottom, so the body runs at least once, even for 0 rounds. With
    // rounds = 3, i is 1, 2 and 3 at the test and the loop ends after three yields.
    program.Emit(Op::IfLTI, i, program.Int(rounds), loop);
    program.Emit(Op::Leave, program.Nil(kObjectType));
  }

  TacProgram program;
  Listener listener;
};

INSTANTIATE_TEST_SUITE_P(Levels, JitTest, ::testing::Values(0, 1, 2));

TEST_P(JitTest, AnEmptyMainReturnsNil) {
  program.Enter("% main");
  program.Emit(Op::Leave, program.Nil(kObjectType));
  EXPECT_EQ(RunMain(Bindings()), nullptr);
  EXPECT_TRUE(listener.errors.empty());
}

TEST_P(JitTest, MainCallsBoundHostEntriesWithItsStringConstants) {
  program.Enter("% main");
  program.Call("Record", {program.Int(42)});
  program.Call("Show", {program.Text("hello")});
  program.Call("Show", {program.Text("hello")});
  program.Emit(Op::Leave, program.Nil(kObjectType));
  EXPECT_EQ(RunMain(Bindings()), nullptr);
  EXPECT_THAT(gCalls.recorded, ElementsAre(42));
  EXPECT_THAT(gCalls.shown, ElementsAre("hello", "hello"));
}

TEST_P(JitTest, EveryRunStartsFromTheGlobalsInitialValues) {
  // g := g + 1, each run seeing g at 0 first.
  TacAddr* global = program.Global(kSInt32Type, "counter");
  program.Enter("% main");
  program.Emit(Op::Add, global, program.Int(1), global);
  program.Call("Record", {global});
  program.Emit(Op::Leave, program.Nil(kObjectType));
  std::unique_ptr<CompiledProgram> translated = Translate(Bindings());
  ASSERT_TRUE(translated and translated->Main());
  translated->Main()();
  translated->Main()();
  // Main is entered directly here, so the reset is main's own work. Without it the second run
  // would go from 1 to 2 and record 2.
  EXPECT_THAT(gCalls.recorded, ElementsAre(1, 1));
}

TEST_P(JitTest, ARunNestedInTheSameProgramStartsAfreshAndGivesTheOuterRunItsGlobalsBack) {
  // g := g + 1; Nest; g := g * 2; Record g
  TacAddr* global = program.Global(kSInt32Type, "counter");
  program.Enter("% main");
  program.Emit(Op::Add, global, program.Int(1), global);
  program.Call("Nest", {});
  program.Emit(Op::Mul, global, program.Int(2), global);
  program.Call("Record", {global});
  program.Emit(Op::Leave, program.Nil(kObjectType));
  std::unique_ptr<CompiledProgram> translated = Translate(Bindings());
  ASSERT_TRUE(translated);
  gNestedProgram = translated.get();
  EXPECT_EQ(translated->Run(), nullptr);
  // The outer run sets g to 1, then the inner run starts from 0, adds 1, doubles and records 2.
  // The outer run gets its 1 back and records 2 as well; had it kept the inner run's 2, it would
  // record 4.
  EXPECT_THAT(gCalls.recorded, ElementsAre(2, 2));
}

TEST_P(JitTest, ANameThatIsNotBoundFailsTheCompileAndIsNeverLookedUpInTheProcess) {
  struct Case {
    const char* name;
    bool boundToNull;
  };
  for (const Case& unbound : {Case{"KorvelProcessOnlyRoutine", false}, Case{"Missing", true}}) {
    SCOPED_TRACE(unbound.name);
    // Both cases share one fixture, so the program and the errors of the first must go before the
    // second.
    program = TacProgram();
    listener.errors.clear();
    program.Enter("% main");
    program.Call("Record", {program.Int(1)});
    program.Call(unbound.name, {});
    program.Emit(Op::Leave, program.Nil(kObjectType));
    JitBindings bindings = Bindings();
    // A name that is in the table with a null address counts as unbound too.
    if (unbound.boundToNull) bindings.mEntries.emplace_back(unbound.name, nullptr);
    EXPECT_EQ(Translate(bindings), nullptr);
    EXPECT_THAT(listener.errors,
                ElementsAre(Pair(static_cast<int32_t>(ErrorCode::BackendFailed), unbound.name)));
  }
  EXPECT_EQ(gProcessOnlyCalls, 0);
  EXPECT_TRUE(gCalls.recorded.empty());
}

TEST_P(JitTest, ALongLoopReachesTheYieldEntry) {
  constexpr int32_t kRounds = 20'000'000;
  YieldingLoop(kRounds);
  EXPECT_EQ(RunMain(Bindings()), nullptr);
  if (GetParam() == 0) {
    EXPECT_EQ(gCalls.yields, kRounds);
  } else {
    // Throttled by the cycle counter: at once, then rarely.
    EXPECT_GE(gCalls.yields, 1);
    EXPECT_LT(gCalls.yields, kRounds / 1000);
  }
}

TEST_P(JitTest, YieldsInACalledFunctionAndItsCallerAreThrottledAsOne) {
  // Sub Tick: yield.
  constexpr int32_t kRounds = 5'000'000;
  program.Enter("Tick");
  Intrinsic(Intrinsic::KORVYieldToKV);
  program.Emit(Op::Leave);
  YieldingLoop(kRounds, {"Tick"});
  EXPECT_EQ(RunMain(Bindings()), nullptr);
  if (GetParam() == 0) {
    // Each round yields twice, once in the loop and once in Tick: 10,000,000 in all.
    EXPECT_EQ(gCalls.yields, 2 * kRounds);
  } else {
    EXPECT_GE(gCalls.yields, 1);
    EXPECT_LT(gCalls.yields, kRounds / 1000);
  }
}

TEST_P(JitTest, RoundsSlowerThanTheIntervalYieldAtLeastOncePerInterval) {
  constexpr int32_t kRounds = 10;
  YieldingLoop(kRounds, {"Linger"});
  EXPECT_EQ(RunMain(Bindings()), nullptr);
  // The interval is at most 170 ms on a processor of 1 GHz; the rounds take a second in all.
  EXPECT_GE(gCalls.yields, 5);
}

TEST_P(JitTest, TheHostIsYieldedToWhileAWorkerOptimisesAndTranslates) {
  program.Enter("% main");
  for (int32_t i = 0; i < 50; ++i) program.Call("Record", {program.Int(i)});
  program.Emit(Op::Leave, program.Nil(kObjectType));
  JitBindings bindings = Bindings();
  bindings.mYield = &HostYield;
  // The counter is not part of gCalls, so it still holds what the previous level counted.
  gHostYields = 0;
  EXPECT_TRUE(Translate(bindings));
  // At level 0 the host is not yielded to during translation.
  if (GetParam() == 0) {
    EXPECT_EQ(gHostYields, 0);
  } else {
    EXPECT_GT(gHostYields, 0);
  }
}

// Calls main from a host frame of its own, whose destructors must run too.
HostObject RunThrough(CompiledProgram::MainFunction main, bool* unwound) {
  Sentinel sentinel{unwound};
  return static_cast<HostObject>(main());
}

TEST_P(JitTest, AHostExceptionPassesThroughALandingPadToTheHostsCatch) {
  // Try: Thrower; Catch e: Handled; Rethrow e.
  TacAddr* caught = program.Local(kObjectType);
  program.Enter("% main");
  program.Emit(Op::BeginTry);
  program.Call("Thrower", {});
  program.Emit(Op::HandleException, caught);
  program.Call("Handled", {});
  // Raised inside the handler, so the exception leaves main and goes on through RunThrough to the
  // catch below.
  program.Call("Rethrow", {caught});
  program.Emit(Op::EndTry);
  program.Emit(Op::Leave, program.Nil(kObjectType));
  std::unique_ptr<CompiledProgram> translated = Translate(Bindings());
  ASSERT_TRUE(translated and translated->Main());

  bool outerUnwound = false;
  std::string caughtClass;
  try {
    RunThrough(translated->Main(), &outerUnwound);
  } catch (const ScriptException& exception) {
    caughtClass = ClassNameOf(exception.Exception());
  }
  EXPECT_EQ(caughtClass, "RuntimeException");
  // A second count would mean that the rethrow had landed in the same handler again.
  EXPECT_EQ(gCalls.handled, 1);
  EXPECT_TRUE(gThrowerUnwound);
  EXPECT_TRUE(outerUnwound);
}

TEST_P(JitTest, RunawayRecursionRaisesStackOverflowOnTheThreadThatRuns) {
  // Sub Recurse: Recurse; Record 0. Main calls it.
  program.Enter("Recurse");
  Intrinsic(Intrinsic::RuntimeCheckStack);
  program.Call("Recurse", {});
  // Work after the call keeps the recursion from being a tail call, which optimisation could turn
  // into a loop that never uses up the stack. It also shows that no level returned normally.
  program.Call("Record", {program.Int(0)});
  program.Emit(Op::Leave);
  program.Enter("% main");
  program.Call("Recurse", {});
  program.Emit(Op::Leave, program.Nil(kObjectType));
  std::unique_ptr<CompiledProgram> translated = Translate(Bindings());
  ASSERT_TRUE(translated and translated->Main());

  const auto run = [&] {
    // Made inside the lambda, so that the limit belongs to whichever thread runs it. Main is
    // entered directly here, so the test has to set the limit up itself.
    StackLimitScope stack;
    try {
      translated->Main()();
    } catch (const ScriptException& exception) {
      return ClassNameOf(exception.Exception());
    }
    return std::string("nothing");
  };
  EXPECT_EQ(run(), "StackOverflowException");
  std::string onAnotherThread;
  // Joined at once, because the thread writes to locals of this test that are read next.
  std::thread([&] { onAnotherThread = run(); }).join();
  EXPECT_EQ(onAnotherThread, "StackOverflowException");
  EXPECT_TRUE(gCalls.recorded.empty());
}

TEST_P(JitTest, ARunMakesItsEngineCurrentAndHandsWhatMainDidNotCatchToRuntimeError) {
  // SeeRun; Try: Thrower; Catch e: Return e.
  TacAddr* caught = program.Local(kObjectType);
  program.Enter("% main");
  program.Call("SeeRun", {});
  program.Emit(Op::BeginTry);
  program.Call("Thrower", {});
  program.Emit(Op::HandleException, caught);
  program.Emit(Op::EndTry);
  // Main returns the exception as its result instead of throwing it, and RunScript passes that
  // object on to the script's handler.
  program.Emit(Op::Leave, caught);
  std::unique_ptr<CompiledProgram> translated = Translate(Bindings());
  ASSERT_TRUE(translated);

  Script script("ZumiScript");
  std::string reported;
  script.OnRuntimeError([&](HostObject exception) { reported = ClassNameOf(exception); });
  ScriptEngine& engine = *GetScriptData(script.Object())->mEngine;
  // Cleared so that an engine seen at an earlier level cannot be taken for this one.
  gEngineSeen = nullptr;
  RunScript(engine, *translated);
  EXPECT_EQ(gEngineSeen, &engine);
  EXPECT_TRUE(gStackChecked);
  // The engine and the limit hold for the run alone; both are back to none on this thread
  // afterwards.
  EXPECT_EQ(CurrentEngine(), nullptr);
  EXPECT_EQ(StackLimitScope::Limit(), 0U);
  EXPECT_EQ(reported, "RuntimeException");
  EXPECT_EQ(script.State(), kStateAborted);
}

}  // namespace
}  // namespace korvel
