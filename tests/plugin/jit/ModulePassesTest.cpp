// What the engine does to a module before translation, on modules written in LLVM's own text.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <llvm/Analysis/LoopInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/PassInstrumentation.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "plugin/jit/CountPairPass.h"
#include "plugin/jit/ModuleSetup.h"
#include "plugin/jit/Optimizer.h"
#include "plugin/jit/ReturnedExceptionPass.h"
#include "plugin/jit/StackCheckPass.h"
#include "plugin/jit/YieldThrottlePass.h"

namespace korvel {
namespace {

class ModulePassesTest : public ::testing::Test {
 protected:
  llvm::Module& Parse(const char* text) {
    llvm::SMDiagnostic error;
    module = llvm::parseAssemblyString(text, error, context);
    if (!module) {
      std::string message;
      llvm::raw_string_ostream stream(message);
      error.print("test", stream);
      ADD_FAILURE() << message;
      module = std::make_unique<llvm::Module>("empty", context);
    }
    return *module;
  }

  // A module of the text after the counting functions, whose bodies call the host's routines, so
  // that what stays in line shows.
  llvm::Module& ParseCounted(const char* text) {
    const std::string counted = std::string(R"(
    declare void @RuntimeLockObject(ptr)
    declare void @RuntimeUnlockObject(ptr)
    declare void @RuntimeLockString(ptr)
    declare void @RuntimeUnlockString(ptr)
    define internal void @"% counted RuntimeLockObject"(ptr %v) {
      call void @RuntimeLockObject(ptr %v)
      ret void
    }
    define internal void @"% counted RuntimeUnlockObject"(ptr %v) {
      call void @RuntimeUnlockObject(ptr %v)
      ret void
    }
    define internal void @"% counted RuntimeLockString"(ptr %v) {
      call void @RuntimeLockString(ptr %v)
      ret void
    }
    define internal void @"% counted RuntimeUnlockString"(ptr %v) {
      call void @RuntimeUnlockString(ptr %v)
      ret void
    }
)") + text;
    return Parse(counted.c_str());
  }

  void Throttle() {
    llvm::ModuleAnalysisManager analyses;
    YieldThrottlePass("KORVYieldToKV").run(*module, analyses);
    std::string report;
    llvm::raw_string_ostream stream(report);
    EXPECT_FALSE(llvm::verifyModule(*module, &stream)) << report;
  }

  void Count() {
    llvm::FunctionAnalysisManager functions;
    llvm::ModuleAnalysisManager modules;
    functions.registerPass([] { return llvm::DominatorTreeAnalysis(); });
    functions.registerPass([] { return llvm::LoopAnalysis(); });
    functions.registerPass([] { return llvm::PassInstrumentationAnalysis(); });
    modules.registerPass([] { return llvm::PassInstrumentationAnalysis(); });
    modules.registerPass([&] { return llvm::FunctionAnalysisManagerModuleProxy(functions); });
    functions.registerPass([&] { return llvm::ModuleAnalysisManagerFunctionProxy(modules); });
    CountPairPass().run(*module, modules);
  }

  // The names of the functions that the function calls or invokes, in order.
  static std::string Callees(const llvm::Function& function) {
    std::string names;
    for (const llvm::BasicBlock& block : function) {
      for (const llvm::Instruction& instruction : block) {
        if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) {
          names += (names.empty() ? "" : " ") + call->getCalledOperand()->getName().str();
        }
      }
    }
    return names;
  }

  // The instructions of stack checks in the function.
  static int Marks(const llvm::Function& function) {
    int marks = 0;
    for (const llvm::BasicBlock& block : function) {
      for (const llvm::Instruction& instruction : block) {
        const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
        if (call and call->isInlineAsm()) ++marks;
      }
    }
    return marks;
  }

  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> module;
};

TEST_F(ModulePassesTest, CallsAndInvokesOfTheYieldFunctionGoThroughTheThrottle) {
  llvm::Module& code = Parse(R"(
    declare void @KORVYieldToKV()
    declare i32 @personality(...)
    define void @loop() personality ptr @personality {
      call void @KORVYieldToKV()
      invoke void @KORVYieldToKV() to label %done unwind label %pad
    done:
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      ret void
    }
  )");
  Throttle();
  EXPECT_EQ(Callees(*code.getFunction("loop")), "__Yield __Yield");
  const llvm::Function* throttle = code.getFunction("__Yield");
  ASSERT_TRUE(throttle);
  EXPECT_TRUE(throttle->hasInternalLinkage());
  EXPECT_EQ(Callees(*throttle), "__YieldCheckClock");
  const llvm::Function* check = code.getFunction("__YieldCheckClock");
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->hasInternalLinkage());
  EXPECT_EQ(Callees(*check), "llvm.readcyclecounter KORVYieldToKV llvm.readcyclecounter");
  const llvm::GlobalVariable* deadline = code.getGlobalVariable("__gNextYieldTime", true);
  ASSERT_TRUE(deadline and deadline->hasInitializer());
  EXPECT_TRUE(deadline->getInitializer()->isNullValue());
  EXPECT_FALSE(deadline->isConstant());
  // The first call reads the cycle counter.
  const llvm::GlobalVariable* countdown = code.getGlobalVariable("__gYieldCountdown", true);
  ASSERT_TRUE(countdown and countdown->hasInitializer());
  EXPECT_TRUE(countdown->getInitializer()->isNullValue());
}

// Each function that yields counts in a copy of its own, which it takes from memory on entry and
// hands back around every other call and at its return.
TEST_F(ModulePassesTest, AFunctionThatYieldsHandsItsCountOverAroundCallsAndAtItsReturn) {
  llvm::Module& code = Parse(R"(
    declare void @KORVYieldToKV()
    declare void @Other()
    declare void @llvm.trap()
    declare i32 @personality(...)
    define void @loop(i1 %again) personality ptr @personality {
    entry:
      br label %round
    round:
      call void @KORVYieldToKV()
      call void @Other()
      br i1 %again, label %invoking, label %done
    invoking:
      invoke void @Other() to label %done unwind label %pad
    done:
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      call void @llvm.trap()
      unreachable
    }
  )");
  Throttle();
  const llvm::GlobalVariable* count = code.getGlobalVariable("__gYieldCountdown", true);
  const auto accesses = [count](const llvm::Instruction* instruction) {
    if (const auto* load = llvm::dyn_cast<llvm::LoadInst>(instruction)) {
      return load->getPointerOperand() == count ? "load" : "";
    }
    if (const auto* store = llvm::dyn_cast<llvm::StoreInst>(instruction)) {
      return store->getPointerOperand() == count ? "store" : "";
    }
    return "";
  };
  std::string seen;
  for (const llvm::BasicBlock& block : *code.getFunction("loop")) {
    for (const llvm::Instruction& instruction : block) {
      if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) {
        seen += " " + call->getCalledOperand()->getName().str();
      } else if (llvm::isa<llvm::ReturnInst>(instruction)) {
        seen += " ret";
      } else if (*accesses(&instruction)) {
        seen += std::string(" ") + accesses(&instruction);
      }
    }
  }
  // The invoke's normal edge, shared with another path, gets a block of its own for the load.
  EXPECT_EQ(seen, " load __Yield store Other load store Other load store ret llvm.trap");
  EXPECT_TRUE(code.getFunction("__Yield")->hasFnAttribute(llvm::Attribute::AlwaysInline));
}

TEST_F(ModulePassesTest, AModuleWithoutTheYieldFunctionIsLeftAsItIs) {
  llvm::Module& code = Parse(R"(
    define void @loop() {
      ret void
    }
  )");
  Throttle();
  EXPECT_EQ(code.getFunction("__Yield"), nullptr);
  EXPECT_EQ(code.getGlobalVariable("__gNextYieldTime", true), nullptr);
}

TEST_F(ModulePassesTest, MainStartsByResettingTheVariablesAndKeepsItsSlotsInItsEntry) {
  llvm::Module& code = Parse(R"(
    @counter = internal global i32 7
    @record = internal global <{ [4004 x i8] }> zeroinitializer
    @pair = internal global [2 x i32] [i32 3, i32 4]
    @table = internal constant [2 x i32] [i32 1, i32 2]
    @external = external global i32
    define ptr @"% main"() {
      %slot = alloca i32
      store i32 1, ptr %slot
      ret ptr null
    }
  )");
  BuildInitGlobals(code);
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(code, &stream)) << report;

  const llvm::BasicBlock& entry = code.getFunction("% main")->getEntryBlock();
  EXPECT_EQ(entry.getName(), "init_globals");
  // Aggregates are filled or copied by a call, never stored as one value.
  std::string stored;
  bool slotInEntry = false;
  for (const llvm::Instruction& instruction : entry) {
    if (llvm::isa<llvm::AllocaInst>(instruction)) slotInEntry = true;
    if (const auto* store = llvm::dyn_cast<llvm::StoreInst>(&instruction)) {
      stored += " store " + store->getPointerOperand()->getName().str();
    }
    if (const auto* fill = llvm::dyn_cast<llvm::MemSetInst>(&instruction)) {
      stored += " fill " + fill->getDest()->getName().str();
    }
    if (const auto* copy = llvm::dyn_cast<llvm::MemCpyInst>(&instruction)) {
      const auto* source = llvm::cast<llvm::GlobalVariable>(copy->getSource());
      EXPECT_TRUE(source->isConstant());
      EXPECT_EQ(source->getInitializer(), code.getGlobalVariable("pair", true)->getInitializer());
      stored += " copy " + copy->getDest()->getName().str();
    }
  }
  EXPECT_EQ(stored, " store counter fill record copy pair");
  EXPECT_TRUE(slotInEntry);
}

TEST_F(ModulePassesTest, OnlyMainStaysVisibleAndUndefinedNamesAreTheUsedOnes) {
  llvm::Module& code = Parse(R"(
    @text = external global i32
    declare void @Used()
    declare void @Unused()
    declare void @llvm.trap()
    define void @Helper() {
      call void @Used()
      call void @llvm.trap()
      ret void
    }
    define ptr @"% main"() {
      %value = load i32, ptr @text
      ret ptr null
    }
  )");
  MakeFunctionsPrivate(code);
  EXPECT_TRUE(code.getFunction("Helper")->hasPrivateLinkage());
  EXPECT_TRUE(code.getFunction("% main")->hasExternalLinkage());
  EXPECT_EQ(UndefinedNames(code), (std::vector<std::string>{"Used", "text"}));
}

TEST_F(ModulePassesTest, ARaiseReachesTheHandlerOfADirectCallerWithoutAThrow) {
  llvm::Module& code = Parse(R"(
    declare void @RuntimeRaiseException(ptr)
    declare ptr @__kv_take_current_exception(ptr)
    declare i32 @personality(...)
    @table = global ptr @inner
    define private i32 @inner(ptr %failure) {
      call void @RuntimeRaiseException(ptr %failure)
      ret i32 1
    }
    define i32 @outer(ptr %failure) personality ptr @personality {
      %result = invoke i32 @inner(ptr %failure) to label %done unwind label %pad
    done:
      ret i32 %result
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      %thrown = extractvalue { ptr, i32 } %caught, 0
      %taken = call ptr @__kv_take_current_exception(ptr %thrown)
      ret i32 0
    }
  )");
  llvm::ModuleAnalysisManager analyses;
  ReturnedExceptionPass().run(code, analyses);
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(code, &stream)) << report;
  EXPECT_EQ(Callees(*code.getFunction("outer")), "inner.raising __kv_take_current_exception");
  // Only a nil object still goes to the routine; the table keeps a function that throws.
  EXPECT_EQ(Callees(*code.getFunction("inner.raising")), "RuntimeLockObject RuntimeRaiseException");
  EXPECT_EQ(Callees(*code.getFunction("inner")), "inner.raising RuntimeReraiseException");
}

// The functions that raise get their twins in the module's order, whatever their addresses, so
// that a script compiles to the same code on every run.
TEST_F(ModulePassesTest, TwinsOfRaisingFunctionsFollowTheModulesOrder) {
  std::string text = R"(
    declare void @RuntimeRaiseException(ptr)
)";
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    text += std::string("    define private void @") + name + R"((ptr %failure) {
      call void @RuntimeRaiseException(ptr %failure)
      ret void
    }
)";
  }
  llvm::Module& code = Parse(text.c_str());
  // The first functions made go last, so that the order of addresses is not the module's.
  for (const char* name : {"c", "b", "a"}) {
    llvm::Function* function = code.getFunction(name);
    function->removeFromParent();
    code.getFunctionList().push_back(function);
  }
  llvm::ModuleAnalysisManager analyses;
  ReturnedExceptionPass().run(code, analyses);
  std::string twins;
  for (const llvm::Function& function : code) {
    if (function.getName().ends_with(".raising")) twins += function.getName().str() + " ";
  }
  EXPECT_EQ(twins, "d.raising e.raising f.raising c.raising b.raising a.raising ");
}

// In a loop that yields, the throttle's stores around calls must not hide the handler from the
// pass that carries raises: the whole pipeline still lets the raise reach it without a throw.
TEST_F(ModulePassesTest, ARaiseReachesTheHandlerOfACallerThatYieldsWithoutAThrow) {
  llvm::Module& code = Parse(R"(
    declare void @RuntimeRaiseException(ptr)
    declare ptr @__kv_take_current_exception(ptr)
    declare void @KORVYieldToKV()
    declare i32 @personality(...)
    define private i32 @inner(ptr %failure) noinline {
      call void @RuntimeRaiseException(ptr %failure)
      ret i32 1
    }
    define i32 @outer(ptr %failure, i32 %rounds) personality ptr @personality {
    entry:
      br label %loop
    loop:
      %round = phi i32 [ 0, %entry ], [ %next, %latch ]
      %result = invoke i32 @inner(ptr %failure) to label %latch unwind label %pad
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      %thrown = extractvalue { ptr, i32 } %caught, 0
      %taken = call ptr @__kv_take_current_exception(ptr %thrown)
      br label %latch
    latch:
      call void @KORVYieldToKV()
      %next = add i32 %round, 1
      %more = icmp slt i32 %next, %rounds
      br i1 %more, label %loop, label %done
    done:
      ret i32 0
    }
  )");
  OptimizeModule(code, true, nullptr, nullptr);
  const std::string callees = Callees(*code.getFunction("outer"));
  EXPECT_NE(callees.find("inner.raising"), std::string::npos) << callees;
  EXPECT_EQ(callees.find("RuntimeReraiseException"), std::string::npos) << callees;
}

// The functions that the module defines and that are marked to be left unoptimised, in order.
std::string Unoptimized(const llvm::Module& module) {
  std::string names;
  for (const llvm::Function& function : module) {
    if (function.hasOptNone() and function.hasFnAttribute(llvm::Attribute::NoInline)) {
      names += (names.empty() ? "" : " ") + function.getName().str();
    }
  }
  return names;
}

TEST_F(ModulePassesTest, OnlyCodeThatRunsAtMostOnceInARunIsLeftUnoptimized) {
  // once is called from main alone, and nested from once alone; twice has two calls, looping
  // has a loop, so what they call may run many times; listed is in a table.
  llvm::Module& code = Parse(R"(
    @table = global ptr @listed
    define void @nested() {
      ret void
    }
    define void @once() {
      call void @nested()
      ret void
    }
    define void @underTwice() {
      ret void
    }
    define void @twice() {
      call void @underTwice()
      ret void
    }
    define void @underLooping() {
      ret void
    }
    define void @looping(i1 %again) {
    entry:
      br label %body
    body:
      call void @underLooping()
      br i1 %again, label %body, label %done
    done:
      ret void
    }
    define void @listed() {
      ret void
    }
    define ptr @"% main"() {
      call void @once()
      call void @twice()
      call void @twice()
      call void @looping(i1 true)
      call void @listed()
      ret ptr null
    }
  )");
  EXPECT_FALSE(LeaveRunOnceCodeUnoptimized(code));
  EXPECT_EQ(Unoptimized(code), "nested once % main");
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(code, &stream)) << report;
}

TEST_F(ModulePassesTest, AModuleWhoseCodeAllRunsOnceHasNothingToOptimise) {
  llvm::Module& once = Parse(R"(
    declare void @Print()
    define void @"% initialize"() {
      ret void
    }
    define ptr @"% main"() {
      call void @"% initialize"()
      call void @Print()
      ret ptr null
    }
  )");
  EXPECT_TRUE(LeaveRunOnceCodeUnoptimized(once));
  // A loop in main makes all of it worth optimising.
  llvm::Module& looping = Parse(R"(
    define ptr @"% main"(i1 %again) {
    entry:
      br label %body
    body:
      br i1 %again, label %body, label %done
    done:
      ret ptr null
    }
  )");
  EXPECT_FALSE(LeaveRunOnceCodeUnoptimized(looping));
  EXPECT_EQ(Unoptimized(looping), "");
}

// A check is the code generator's: the function's attribute, which the prologue acts on, and an
// empty instruction that may raise, which inlining copies into the callers.
TEST_F(ModulePassesTest, OnlyTheFirstStackCheckOfAFunctionThatMakesCallsStays) {
  llvm::Module& code = Parse(R"(
    declare void @RaiseOutOfBoundsException()
    declare void @Work()
    declare i32 @personality(...)
    define void @leaf(i1 %outside) "split-stack" personality ptr @personality {
    entry:
      invoke void asm sideeffect unwind "", ""() to label %body unwind label %pad
    body:
      br i1 %outside, label %raise, label %done
    raise:
      call void @RaiseOutOfBoundsException() noreturn
      unreachable
    done:
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      ret void
    }
    define void @large() "split-stack" {
      %slots = alloca [8192 x i8]
      call void asm sideeffect unwind "", ""()
      store i8 0, ptr %slots
      ret void
    }
    define void @caller(i32 %rounds) "split-stack" personality ptr @personality {
    entry:
      call void asm sideeffect unwind "", ""()
      br label %loop
    loop:
      %round = phi i32 [ 0, %entry ], [ %next, %inlined ]
      invoke void asm sideeffect unwind "", ""() to label %inlined unwind label %pad
    inlined:
      call void @Work()
      %next = add i32 %round, 1
      %more = icmp slt i32 %next, %rounds
      br i1 %more, label %loop, label %done
    done:
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      ret void
    }
  )");
  llvm::FunctionAnalysisManager analyses;
  analyses.registerPass([] { return llvm::DominatorTreeAnalysis(); });
  analyses.registerPass([] { return llvm::PassInstrumentationAnalysis(); });
  for (llvm::Function& function : code) {
    if (!function.isDeclaration()) StackCheckPass().run(function, analyses);
  }
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(code, &stream)) << report;
  // A raise that never returns is no call that a recursion could go through.
  EXPECT_EQ(Callees(*code.getFunction("leaf")), "RaiseOutOfBoundsException");
  EXPECT_FALSE(code.getFunction("leaf")->hasFnAttribute(kStackCheckAttribute));
  // A large frame needs its check even without calls.
  EXPECT_EQ(Callees(*code.getFunction("large")), "");
  EXPECT_EQ(Marks(*code.getFunction("large")), 1);
  EXPECT_EQ(Marks(*code.getFunction("caller")), 1);
  EXPECT_TRUE(code.getFunction("caller")->hasFnAttribute(kStackCheckAttribute));
  const auto* first =
      llvm::cast<llvm::CallBase>(code.getFunction("caller")->getEntryBlock().getFirstNonPHI());
  EXPECT_TRUE(first->isInlineAsm());
}

// A function called in a loop and inlined there leaves no check in the loop.
TEST_F(ModulePassesTest, AnInlinedCalleeLeavesNoStackCheckBehind) {
  llvm::Module& code = Parse(R"(
    declare void @Work()
    define private double @weight(double %x) "split-stack" {
      call void asm sideeffect unwind "", ""()
      %half = fmul double %x, 5.0e-1
      ret double %half
    }
    define double @sum(ptr %values, i32 %count) "split-stack" {
    entry:
      call void asm sideeffect unwind "", ""()
      call void @Work()
      br label %loop
    loop:
      %i = phi i32 [ 0, %entry ], [ %next, %loop ]
      %total = phi double [ 0.0, %entry ], [ %added, %loop ]
      %at = getelementptr double, ptr %values, i32 %i
      %value = load double, ptr %at
      %weighed = call double @weight(double %value)
      %added = fadd double %total, %weighed
      %next = add i32 %i, 1
      %more = icmp slt i32 %next, %count
      br i1 %more, label %loop, label %done
    done:
      ret double %added
    }
  )");
  OptimizeModule(code, true, nullptr, nullptr);
  EXPECT_EQ(Marks(*code.getFunction("sum")), 1);
}

// A function with a loop goes in line in a caller's loop while the caller stays within the budget,
// and stays a call outside the caller's loops; a function without a loop goes in line everywhere.
TEST_F(ModulePassesTest, AFunctionWithALoopGoesInLineOnlyInACallersLoopWithinTheBudget) {
  // A function of a loop whose body has the number of additions.
  const auto looping = [](const std::string& name, unsigned additions) {
    std::string body;
    std::string last = "%i";
    for (unsigned n = 0; n < additions; ++n) {
      body +=
          "      %a" + std::to_string(n) + " = add i32 " + last + ", " + std::to_string(n) + "\n";
      last = "%a" + std::to_string(n);
    }
    return "define private i32 @" + name + R"((i32 %count) {
    entry:
      br label %loop
    loop:
      %i = phi i32 [ 0, %entry ], [ %next, %loop ]
      %total = phi i32 [ 0, %entry ], [ %added, %loop ]
)" + body + "      %added = add i32 %total, " +
           last + R"(
      %next = add i32 %i, 1
      %more = icmp slt i32 %next, %count
      br i1 %more, label %loop, label %done
    done:
      ret i32 %added
    }
)";
  };
  const std::string text =
      looping("small", 1) + looping("once", 1) + looping("large", kInlinedLoopsBudget) + R"(
    declare void @Work(i32)
    define private i32 @twice(i32 %x) {
      %y = shl i32 %x, 1
      ret i32 %y
    }
    define void @report(i32 %rounds) {
    entry:
      %first = call i32 @once(i32 %rounds)
      call void @Work(i32 %first)
      br label %loop
    loop:
      %r = phi i32 [ 0, %entry ], [ %next, %loop ]
      %small = call i32 @small(i32 %r)
      %large = call i32 @large(i32 %r)
      %twice = call i32 @twice(i32 %small)
      call void @Work(i32 %twice)
      call void @Work(i32 %large)
      %next = add i32 %r, 1
      %more = icmp slt i32 %next, %rounds
      br i1 %more, label %loop, label %done
    done:
      ret void
    }
  )";
  llvm::Module& code = Parse(text.c_str());
  OptimizeModule(code, true, nullptr, nullptr);
  const std::string callees = Callees(*code.getFunction("report"));
  EXPECT_TRUE(callees.starts_with("once Work ")) << callees;
  EXPECT_NE(callees.find("large"), std::string::npos) << callees;
  EXPECT_EQ(callees.find("small"), std::string::npos) << callees;
  EXPECT_EQ(callees.find("twice"), std::string::npos) << callees;
}

// A loop of a few rounds whose body has a loop of its own stays a loop at the fullest level: a copy
// of the inner loop for each round would make the function many times its size, for every later
// pass and the code generator to work through, and run no faster.
TEST_F(ModulePassesTest, ALoopOfAFewRoundsAroundAnotherLoopStaysALoop) {
  llvm::Module& code = Parse(R"(
    @values = private constant [13 x i32] [i32 1000, i32 900, i32 500, i32 400, i32 100, i32 90,
                                           i32 50, i32 40, i32 10, i32 9, i32 5, i32 4, i32 1]
    @letters = private constant [13 x i32] [i32 1, i32 2, i32 1, i32 2, i32 1, i32 2, i32 1,
                                            i32 2, i32 1, i32 2, i32 1, i32 2, i32 1]
    define i32 @length(i32 %n) {
    entry:
      br label %round
    round:
      %i = phi i64 [ 0, %entry ], [ %next, %taken ]
      %rest = phi i32 [ %n, %entry ], [ %left, %taken ]
      %length = phi i32 [ 0, %entry ], [ %grown, %taken ]
      %value.at = getelementptr [13 x i32], ptr @values, i64 0, i64 %i
      %value = load i32, ptr %value.at
      %letters.at = getelementptr [13 x i32], ptr @letters, i64 0, i64 %i
      %count = load i32, ptr %letters.at
      br label %take
    take:
      %r = phi i32 [ %rest, %round ], [ %less, %step ]
      %l = phi i32 [ %length, %round ], [ %more, %step ]
      %fits = icmp sge i32 %r, %value
      br i1 %fits, label %step, label %taken
    step:
      %less = sub i32 %r, %value
      %more = add i32 %l, %count
      br label %take
    taken:
      %left = phi i32 [ %r, %take ]
      %grown = phi i32 [ %l, %take ]
      %next = add i64 %i, 1
      %again = icmp ult i64 %next, 13
      br i1 %again, label %round, label %done
    done:
      ret i32 %grown
    }
  )");
  OptimizeModule(code, true, nullptr, nullptr);
  llvm::Function& length = *code.getFunction("length");
  const llvm::DominatorTree dominators(length);
  const llvm::LoopInfo loops(dominators);
  EXPECT_EQ(loops.getLoopsInPreorder().size(), 2u);
}

// At the fullest level a test in a loop of what the loop does not change is made once, before a
// copy of the loop for each of its ways.
TEST_F(ModulePassesTest, ALoopTestsWhatItDoesNotChangeOnceBeforeIt) {
  llvm::Module& code = Parse(R"(
    declare void @Up(i32)
    declare void @Down(i32)
    define void @walk(i32 %count, i1 %up) {
    entry:
      br label %loop
    loop:
      %i = phi i32 [ 0, %entry ], [ %next, %joined ]
      br i1 %up, label %rising, label %falling
    rising:
      call void @Up(i32 %i)
      br label %joined
    falling:
      call void @Down(i32 %i)
      br label %joined
    joined:
      %next = add i32 %i, 1
      %more = icmp slt i32 %next, %count
      br i1 %more, label %loop, label %done
    done:
      ret void
    }
  )");
  OptimizeModule(code, true, nullptr, nullptr);
  llvm::Function& walk = *code.getFunction("walk");
  const llvm::DominatorTree dominators(walk);
  const llvm::LoopInfo loops(dominators);
  std::multiset<std::string> calls;
  for (const llvm::Loop* loop : loops) {
    std::string names;
    for (const llvm::BasicBlock* block : loop->blocks()) {
      for (const llvm::Instruction& instruction : *block) {
        if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) {
          names += call->getCalledOperand()->getName().str();
        }
      }
    }
    calls.insert(names);
  }
  EXPECT_EQ(calls, (std::multiset<std::string>{"Down", "Up"}));
}

// No time goes on noting the functions that an indirect call may reach: nothing reads the note.
TEST_F(ModulePassesTest, AnIndirectCallCarriesNoNoteOfItsCallees) {
  llvm::Module& code = Parse(R"(
    declare void @Work(i32)
    define private void @left() {
      call void @Work(i32 1)
      ret void
    }
    define private void @right() {
      call void @Work(i32 2)
      ret void
    }
    define void @either(i1 %which) {
      %callee = select i1 %which, ptr @left, ptr @right
      call void %callee()
      ret void
    }
  )");
  OptimizeModule(code, true, nullptr, nullptr);
  for (const llvm::Instruction& instruction : llvm::instructions(*code.getFunction("either"))) {
    EXPECT_EQ(instruction.getMetadata(llvm::LLVMContext::MD_callees), nullptr)
        << instruction.getOpcodeName();
  }
}

// A variable that main alone uses and always sets before reading it, as one declared in a block of
// main, lives in a register; one that a method also reads stays a variable.
TEST_F(ModulePassesTest, AVariableOfMainAloneLeavesMemory) {
  llvm::Module& code = Parse(R"(
    @acc = internal global double 0.0
    @shared = internal global double 0.0
    declare void @Work()
    define double @method() {
      %value = load double, ptr @shared
      ret double %value
    }
    define ptr @"% main"(i32 %rounds) {
    entry:
      store double 0.0, ptr @acc
      br label %loop
    loop:
      %i = phi i32 [ 0, %entry ], [ %next, %loop ]
      %old = load double, ptr @acc
      %added = fadd double %old, 1.0
      store double %added, ptr @acc
      call void @Work()
      %next = add i32 %i, 1
      %more = icmp slt i32 %next, %rounds
      br i1 %more, label %loop, label %done
    done:
      %last = load double, ptr @acc
      store double %last, ptr @shared
      ret ptr null
    }
  )");
  MarkMainNonRecursive(code);
  OptimizeModule(code, true, nullptr, nullptr);
  EXPECT_EQ(code.getGlobalVariable("acc", true), nullptr);
  EXPECT_NE(code.getGlobalVariable("shared", true), nullptr);
}

// Main as the code generator writes it: its statements' calls unwind to one handler around it all.
TEST_F(ModulePassesTest, MainsStatementsMoveToABodyThatMainInvokesOnce) {
  constexpr const char* kMain = R"(
    declare void @Work()
    declare ptr @Take(ptr)
    declare i32 @personality(...)
    @exception = internal global ptr null
    define ptr @"% main"() personality ptr @personality {
    entry:
      invoke void @Work() to label %second unwind label %handler
    second:
      invoke void @Work() to label %end unwind label %handler
    end:
      br label %after
    handler:
      %pad = landingpad { ptr, i32 } catch ptr null
      %raised = extractvalue { ptr, i32 } %pad, 0
      %taken = call ptr @Take(ptr %raised)
      store ptr %taken, ptr @exception
      br label %after
    after:
      call void @Work()
      %answer = load ptr, ptr @exception
      ret ptr %answer
    }
  )";
  llvm::Module& code = Parse(kMain);
  ASSERT_TRUE(SplitMainAtItsHandler(code));
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(code, &stream)) << report;
  const llvm::Function* body = code.getFunction(kMainBodyName);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(Callees(*body), "Work Work");
  for (const llvm::BasicBlock& block : *body) {
    EXPECT_FALSE(llvm::isa<llvm::InvokeInst>(block.getTerminator()));
  }
  // The block that the second invoke had to itself joins the one before it.
  EXPECT_EQ(body->getEntryBlock().getTerminator()->getSuccessor(0)->getName(), "end");
  EXPECT_EQ(Callees(*code.getFunction(kMainName)), "% main body Take Work");

  // A value of the statements that main's end reads keeps them in main.
  llvm::Module& sharing = Parse(R"(
    declare void @Work()
    declare i32 @personality(...)
    define ptr @"% main"() personality ptr @personality {
    entry:
      %made = alloca ptr
      invoke void @Work() to label %after unwind label %handler
    handler:
      %pad = landingpad { ptr, i32 } catch ptr null
      br label %after
    after:
      %answer = load ptr, ptr %made
      ret ptr %answer
    }
  )");
  EXPECT_FALSE(SplitMainAtItsHandler(sharing));
  EXPECT_EQ(sharing.getFunction(kMainBodyName), nullptr);
}

// Counts of references as the code generator makes them: calls of the module's counting functions.
TEST_F(ModulePassesTest, ACountUpAndDownGoOnlyWhereNothingBetweenCanLetTheValueGo) {
  llvm::Module& code = ParseCounted(R"(
    declare void @Work()
    declare void @Keep(ptr)
    declare i32 @Measure() memory(read) nounwind
    declare i32 @personality(...)
    define void @storeBetween(ptr %p, ptr %field) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      store ptr %p, ptr %field
      %n = call i32 @Measure()
      call void @"% counted RuntimeLockObject"(ptr %field)
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define void @checkBetween(ptr %p) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void asm sideeffect unwind "", ""()
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define void @callBetween(ptr %p) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define void @otherReleased(ptr %p, ptr %q) {
      call void @"% counted RuntimeLockString"(ptr %p)
      call void @"% counted RuntimeUnlockString"(ptr %q)
      call void @"% counted RuntimeUnlockString"(ptr %p)
      ret void
    }
    define void @exceptionBetween(ptr %p) personality ptr @personality {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %p)
      invoke void @Work() to label %next unwind label %pad
    next:
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define void @heldByEntry(ptr %me, ptr %item, ptr %old) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %me)
      call void @"% counted RuntimeLockObject"(ptr %item)
      br label %body
    body:
      call void @"% counted RuntimeLockObject"(ptr %item)
      call void @"% counted RuntimeUnlockObject"(ptr %old)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      call void @"% counted RuntimeUnlockObject"(ptr %me)
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      ret void
    }
    define void @letGoFirst(ptr %item, ptr %old) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %item)
      br label %body
    body:
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      call void @"% counted RuntimeLockObject"(ptr %item)
      call void @"% counted RuntimeUnlockObject"(ptr %old)
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      ret void
    }
    define void @handedOver(ptr %item) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %item)
      br label %body
    body:
      call void @"% counted RuntimeLockObject"(ptr %item)
      call void @Keep(ptr %item)
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      ret void
    }
    define void @stringHeldByEntry(ptr %text, ptr %old) {
    entry:
      call void @"% counted RuntimeLockString"(ptr %text)
      br label %body
    body:
      call void @"% counted RuntimeLockString"(ptr %text)
      call void @"% counted RuntimeUnlockString"(ptr %old)
      call void @"% counted RuntimeUnlockString"(ptr %text)
      call void @"% counted RuntimeUnlockString"(ptr %text)
      ret void
    }
  )");
  Count();
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(code, &stream)) << report;
  const std::pair<const char*, const char*> kept[] = {
      // A store, a routine that only reads and another count up let nothing go.
      {"storeBetween", "Measure RuntimeLockObject"},
      // A stack check raises from the prologue, before any count.
      {"checkBetween", ""},
      // A call may let go of anything; a count down of another value may run a destructor.
      {"callBetween", "RuntimeLockObject Work RuntimeUnlockObject"},
      {"otherReleased", "RuntimeLockString RuntimeUnlockString RuntimeUnlockString"},
      // The count of a handler stays a call.
      {"exceptionBetween",
       "RuntimeLockObject Work RuntimeUnlockObject % counted RuntimeUnlockObject"},
      // The parameter's own reference holds the object across the inner pair...
      {"heldByEntry",
       "RuntimeLockObject RuntimeLockObject RuntimeUnlockObject Work RuntimeUnlockObject "
       "RuntimeUnlockObject"},
      // ...unless it has gone before, the callee may keep it, or it is a string.
      {"letGoFirst",
       "RuntimeLockObject RuntimeUnlockObject RuntimeLockObject RuntimeUnlockObject "
       "RuntimeUnlockObject"},
      {"handedOver",
       "RuntimeLockObject RuntimeLockObject Keep RuntimeUnlockObject RuntimeUnlockObject"},
      {"stringHeldByEntry",
       "RuntimeLockString RuntimeLockString RuntimeUnlockString RuntimeUnlockString "
       "RuntimeUnlockString"},
  };
  for (const auto& [function, callees] : kept) {
    EXPECT_EQ(Callees(*code.getFunction(function)), callees) << function;
  }
}

// Counts go in line where they run often: in loops, and in functions that a run may enter often,
// outside their handlers. Elsewhere they stay calls, which take less code; the inliner leaves them.
TEST_F(ModulePassesTest, OnlyCountsThatRunOftenGoInLine) {
  ParseCounted(R"(
    declare void @Work()
    declare i32 @personality(...)
    define internal void @report(ptr %p, i1 %again) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %p)
      br label %loop
    loop:
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @often(ptr %p)
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      br i1 %again, label %loop, label %exit
    exit:
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define internal void @often(ptr %field) personality ptr @personality {
    entry:
      %v = load ptr, ptr %field
      call void @"% counted RuntimeLockObject"(ptr %v)
      invoke void @Work() to label %next unwind label %pad
    next:
      call void @"% counted RuntimeUnlockObject"(ptr %v)
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      call void @"% counted RuntimeUnlockObject"(ptr %v)
      ret void
    }
    define internal void @tabled(ptr %p) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    @table = internal global ptr @tabled
    define ptr @"% main"(ptr %p) {
      call void @report(ptr %p, i1 true)
      call void @report(ptr %p, i1 false)
      call void @tabled(ptr %p)
      call void @"% counted RuntimeUnlockString"(ptr null)
      ret ptr null
    }
  )");
  Count();
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(*module, &stream)) << report;
  const std::pair<const char*, const char*> callees[] = {
      // Main and what main alone calls outside loops run a few times at most.
      {"% main", "report report tabled % counted RuntimeUnlockString"},
      {"report",
       "% counted RuntimeLockObject RuntimeLockObject often RuntimeUnlockObject "
       "% counted RuntimeUnlockObject"},
      // A function called in a loop, or through a table, may run often.
      {"often", "RuntimeLockObject Work RuntimeUnlockObject % counted RuntimeUnlockObject"},
      {"tabled", "RuntimeLockObject Work RuntimeUnlockObject"},
  };
  for (const auto& [function, names] : callees) {
    EXPECT_EQ(Callees(*module->getFunction(function)), names) << function;
  }
  EXPECT_TRUE(module->getFunction("% counted RuntimeUnlockObject")
                  ->hasFnAttribute(llvm::Attribute::NoInline));

  // A count of nil that stays a call does nothing, and goes.
  llvm::FunctionAnalysisManager analyses;
  NilCountPass().run(*module->getFunction("% main"), analyses);
  EXPECT_EQ(Callees(*module->getFunction("% main")), "report report tabled");
}

// The pipeline finds the pairs of a method whose body the code generator spreads over blocks that
// follow each other, and leaves no call of a counting function.
TEST_F(ModulePassesTest, AMethodWithoutCallsLosesTheCountOfItsObject) {
  llvm::Module& code = ParseCounted(R"(
    define i32 @method(ptr %me) {
    entry:
      %slot = alloca ptr
      store ptr %me, ptr %slot
      %self = load ptr, ptr %slot
      call void @"% counted RuntimeLockObject"(ptr %self)
      br label %body
    body:
      %field = getelementptr i8, ptr %self, i64 24
      %value = load i32, ptr %field
      br label %exit
    exit:
      %again = load ptr, ptr %slot
      call void @"% counted RuntimeUnlockObject"(ptr %again)
      ret i32 %value
    }
    define i32 @other(ptr %me) {
      %value = call i32 @method(ptr %me)
      call void @RuntimeUnlockObject(ptr %me)
      ret i32 %value
    }
  )");
  OptimizeModule(code, false, nullptr, nullptr);
  EXPECT_EQ(Callees(*code.getFunction("other")), "RuntimeUnlockObject");
}

// A direct call whose caller lets go of an argument right after it goes to a copy of the callee
// that leaves that parameter uncounted; the original stays for the host and for other callers.
TEST_F(ModulePassesTest, ACallerThatHoldsAnArgumentCallsACopyThatDoesNotCountIt) {
  ParseCounted(R"(
    declare void @Work()
    declare i32 @personality(...)
    define internal void @method(ptr %me, ptr %item) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %me)
      call void @"% counted RuntimeLockObject"(ptr %item)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %me)
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      ret void
    }
    declare void @Keep(ptr)
    define internal void @countsInALoop(ptr %me, i1 %again) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %me)
      br label %loop
    loop:
      call void @"% counted RuntimeLockObject"(ptr %me)
      call void @Keep(ptr %me)
      call void @"% counted RuntimeUnlockObject"(ptr %me)
      br i1 %again, label %loop, label %exit
    exit:
      call void @"% counted RuntimeUnlockObject"(ptr %me)
      ret void
    }
    define void @holds(ptr %p, ptr %q) personality ptr @personality {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %p)
      invoke void @method(ptr %p, ptr %q) to label %next unwind label %pad
    next:
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @countsInALoop(ptr %p, i1 true)
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    pad:
      %caught = landingpad { ptr, i32 } catch ptr null
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define void @countsATemporary(ptr %field) {
      %v = load ptr, ptr %field
      call void @"% counted RuntimeLockObject"(ptr %v)
      call void @method(ptr %v, ptr %v)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %v)
      ret void
    }
    define void @storesTheTemporary(ptr %field, ptr %other) {
      %v = load ptr, ptr %field
      call void @"% counted RuntimeLockObject"(ptr %v)
      store ptr %v, ptr %other
      call void @method(ptr %v, ptr %v)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %v)
      ret void
    }
    define void @passesItsOwn(ptr %p, ptr %q, ptr %field) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      store ptr %p, ptr %field
      call void @method(ptr %p, ptr %q)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    define void @letsItsOwnGo(ptr %p, ptr %q) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      call void @method(ptr %p, ptr %q)
      ret void
    }
    define void @letsGoLater(ptr %p, ptr %q) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @method(ptr %p, ptr %q)
      call void @Work()
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
    declare ptr @Fresh()
    define internal void @assigns(ptr %item, i1 %swap) {
    entry:
      call void @"% counted RuntimeLockObject"(ptr %item)
      br i1 %swap, label %new, label %exit
    new:
      %fresh = call ptr @Fresh()
      call void @"% counted RuntimeUnlockObject"(ptr %item)
      br label %exit
    exit:
      %held = phi ptr [ %item, %entry ], [ %fresh, %new ]
      call void @"% counted RuntimeUnlockObject"(ptr %held)
      ret void
    }
    define void @holdsWhatItPasses(ptr %p, i1 %swap) {
      call void @"% counted RuntimeLockObject"(ptr %p)
      call void @assigns(ptr %p, i1 %swap)
      call void @"% counted RuntimeUnlockObject"(ptr %p)
      ret void
    }
  )");
  Count();
  std::string report;
  llvm::raw_string_ostream stream(report);
  EXPECT_FALSE(llvm::verifyModule(*module, &stream)) << report;
  const llvm::Function* copy = module->getFunction("method.held");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Callees(*copy), "RuntimeLockObject Work RuntimeUnlockObject");
  EXPECT_EQ(Callees(*module->getFunction("method")),
            "RuntimeLockObject RuntimeLockObject Work RuntimeUnlockObject RuntimeUnlockObject");
  // Only the first caller lets go of the receiver straight after the call. The second callee
  // counts its parameter down more than once on a way through it.
  EXPECT_EQ(Callees(*module->getFunction("holds")),
            "RuntimeLockObject method.held RuntimeUnlockObject RuntimeLockObject countsInALoop "
            "RuntimeUnlockObject % counted RuntimeUnlockObject");
  // A count up right before the call holds the value as well as one right after.
  EXPECT_EQ(Callees(*module->getFunction("letsGoLater")),
            "RuntimeLockObject method.held Work RuntimeUnlockObject");
  EXPECT_EQ(module->getFunction("countsInALoop.held"), nullptr);
  // A function that assigns its parameter lets go of the argument at its end on some ways only,
  // through the value that the parameter then holds.
  EXPECT_EQ(module->getFunction("assigns.held"), nullptr);
  // A count up before the call holds a value that the function keeps to itself; a value that it
  // stores may lose that reference to whoever reaches the memory.
  // So does the caller's reference to its own parameter, until it lets go of it.
  EXPECT_EQ(Callees(*module->getFunction("passesItsOwn")),
            "RuntimeLockObject method.held Work RuntimeUnlockObject");
  EXPECT_EQ(Callees(*module->getFunction("letsItsOwnGo")),
            "RuntimeLockObject Work RuntimeUnlockObject method");
  const llvm::Function* both = nullptr;
  for (const llvm::Instruction& instruction : module->getFunction("countsATemporary")->front()) {
    const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
    if (call and call->getCalledFunction()->getName().starts_with("method")) {
      both = call->getCalledFunction();
    }
  }
  ASSERT_NE(both, nullptr);
  EXPECT_NE(both, module->getFunction("method"));
  EXPECT_EQ(Callees(*both), "Work");
  EXPECT_EQ(Callees(*module->getFunction("storesTheTemporary")),
            "RuntimeLockObject method Work RuntimeUnlockObject");
}

}  // namespace
}  // namespace korvel
