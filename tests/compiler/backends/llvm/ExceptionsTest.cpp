// Try regions: calls inside them unwind to the handler that the layout of the try statements
// gives, through landing pads that hand the exception over through the host's routine.
#include <cxxabi.h>

#include <string>
#include <vector>

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>

#include "tests/compiler/backends/llvm/BackendTest.h"

namespace korvel {
namespace {

using Op = TacOpcode;

// How the host raises a script's exception: a C++ throw of one type that holds the object.
struct ScriptException {
  void* object;
};

[[noreturn]] void Raise(void* object) { throw ScriptException{object}; }

// Receives the raw pointer that a landing pad gets from the unwinder. __cxa_begin_catch turns it
// into the address of the thrown ScriptException, and the object has to be read out before
// __cxa_end_catch, which may destroy the exception. The object's pointer itself passes through
// unchanged.
void* TakeCurrentException(void* thrown) {
  auto* exception = static_cast<ScriptException*>(abi::__cxa_begin_catch(thrown));
  void* object = exception->object;
  abi::__cxa_end_catch();
  return object;
}

std::vector<void*> gReleased;
void UnlockObject(void* object) { gReleased.push_back(object); }

std::map<std::string, void*> ExceptionRoutines() {
  std::map<std::string, void*> routines = StubRoutines();
  routines["RuntimeRaiseException"] = reinterpret_cast<void*>(&Raise);
  routines["RuntimeUnlockObject"] = reinterpret_cast<void*>(&UnlockObject);
  routines["__kv_take_current_exception"] = reinterpret_cast<void*>(&TakeCurrentException);
  return routines;
}

// Emits a raise of the object at the current point of the program. The exception leaves from the
// host's Raise, so whether it is caught here depends on the try region that encloses the emitted
// call.
void RaiseIt(TacProgram& program, TacAddr* object) {
  program.Emit(Op::PushParam, object);
  program.Emit(Op::Intrinsic, program.Int(static_cast<int32_t>(Intrinsic::RuntimeRaiseException)));
}

TacAddr* Param(TacProgram& program, TacAddr* variable) {
  program.Emit(Op::GetParam, nilTacAddr, nilTacAddr, variable);
  return variable;
}

TEST(ExceptionsTest, AHandlerCatchesWhatACalleeRaisesAndOrdinaryFlowPassesIt) {
  TacProgram program;
  program.Enter("Thrower%%o");
  RaiseIt(program, Param(program, program.Local(kObjectType)));
  program.Emit(Op::Leave);

  // Guarded(raise, thing): the exception caught, or nil.
  program.Enter("Guarded%o%bo");
  // Parameters are fetched from the last to the first, so thing comes before raise although the
  // signature has them the other way round.
  TacAddr* thing = Param(program, program.Local(kObjectType));
  TacAddr* raise = Param(program, program.Local(kBooleanType));
  TacAddr* caught = program.Local(kObjectType);
  TacAddr* skip = program.NewLabel();
  program.Emit(Op::BeginTry);
  // With raise false the jump passes over the call but lands on a label still inside the try, so
  // ordinary flow runs into HandleException from above and must go round the handler.
  program.Emit(Op::IfEQI, raise, program.Int(0, kBooleanType), skip);
  program.Call("Thrower%%o", {thing});
  program.Emit(Op::Label, skip);
  program.Emit(Op::HandleException, caught);
  program.Emit(Op::EndTry);
  // The program never clears caught itself, yet the unraised path has to answer nil here.
  program.Emit(Op::Leave, caught);

  AtEachLevel(program, ExceptionRoutines(), [&](TestJit& jit) {
    auto* guarded = jit.Function<void*(bool, void*)>("Guarded%o%bo");
    ASSERT_TRUE(guarded);
    // Only the address matters: the object is compared by identity and never read.
    int object = 0;
    EXPECT_EQ(guarded(true, &object), &object);
    EXPECT_EQ(guarded(false, &object), nullptr);
  });
}

TEST(ExceptionsTest, ARaiseInTheLastHandlerReachesTheEnclosingTry) {
  TacProgram program;
  program.Enter("Nested%o%o");
  TacAddr* thing = Param(program, program.Local(kObjectType));
  TacAddr* inner = program.Local(kObjectType);
  TacAddr* outer = program.Local(kObjectType);
  TacAddr* after = program.NewLabel();
  program.Emit(Op::Zero, nilTacAddr, nilTacAddr, outer);
  program.Emit(Op::BeginTry);
  program.Emit(Op::BeginTry);
  RaiseIt(program, thing);
  program.Emit(Op::HandleException, inner);
  // This raise stands after the inner HandleException, so the inner region no longer covers it and
  // the outer handler has to receive it.
  RaiseIt(program, inner);
  program.Emit(Op::EndTry);
  // A later try at the same depth as the inner one, which must not catch it.
  program.Emit(Op::BeginTry);
  // Having no variable, this handler would release what it caught. A raise that wrongly landed
  // here would therefore show up in gReleased as well as leave outer nil.
  program.Emit(Op::HandleException);
  program.Emit(Op::EndTry);
  program.Emit(Op::HandleException, outer, nilTacAddr, after);
  program.Emit(Op::Label, after);
  program.Emit(Op::EndTry);
  program.Emit(Op::Leave, outer);

  // A handler without a variable releases the exception.
  program.Enter("Dropped%%o");
  TacAddr* dropped = Param(program, program.Local(kObjectType));
  program.Emit(Op::BeginTry);
  RaiseIt(program, dropped);
  program.Emit(Op::HandleException);
  program.Emit(Op::EndTry);
  program.Emit(Op::Leave);

  AtEachLevel(program, ExceptionRoutines(), [&](TestJit& jit) {
    int object = 0;
    gReleased.clear();
    EXPECT_EQ(jit.Function<void*(void*)>("Nested%o%o")(&object), &object);
    // Both handlers that run keep the exception in a variable, so neither of them releases it.
    EXPECT_TRUE(gReleased.empty());
    jit.Function<void(void*)>("Dropped%%o")(&object);
    EXPECT_EQ(gReleased, std::vector<void*>{&object});
  });
}

// The names of the functions called, with "invoke " before those called by an invoke.
std::vector<std::string> Calls(const llvm::Function& function) {
  std::vector<std::string> calls;
  for (const llvm::Instruction& instruction : llvm::instructions(function)) {
    if (const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) {
      // Takes the name from the called operand, so LLVM intrinsics are listed too. The order is
      // that of the blocks in the function, not necessarily that of execution.
      const std::string name = call->getCalledOperand()->getName().str();
      calls.push_back(llvm::isa<llvm::InvokeInst>(call) ? "invoke " + name : name);
    }
  }
  return calls;
}

TEST(ExceptionsTest, OnlyCallsInsideATryThatMayThrowBecomeInvokes) {
  TacProgram program;
  program.Enter("Plain%%f8");
  TacAddr* x = Param(program, program.Local(kReal64Type));
  program.Call("Outside%%", {});
  program.Emit(Op::Leave);
  program.Enter("Guarded%%f8");
  TacAddr* y = Param(program, program.Local(kReal64Type));
  TacAddr* power = program.Local(kReal64Type);
  program.Call("Before%%", {});
  program.Emit(Op::BeginTry);
  // Pow lies inside the try but becomes an LLVM intrinsic that cannot unwind, so it has to stay a
  // plain call while Inside, next to it, becomes an invoke.
  program.Emit(Op::Pow, y, y, power);
  program.Call("Inside%%", {});
  program.Emit(Op::HandleException);
  program.Call("InHandler%%", {});
  program.Emit(Op::EndTry);
  program.Call("After%%", {});
  program.Emit(Op::Leave);
  (void)x;

  SmartRef<LLVMCodeStorage> code = GenerateModule(program);
  ASSERT_TRUE(code.IsValid());
  EXPECT_EQ(Calls(*code->Module()->getFunction("Plain%%f8")),
            (std::vector<std::string>{"Outside%%"}));
  // The two run-time calls in the middle come from HandleException without a variable: one takes
  // the exception over, the other releases it. InHandler follows the end of the guarded part, so
  // it is a plain call like Before and After.
  EXPECT_EQ(Calls(*code->Module()->getFunction("Guarded%%f8")),
            (std::vector<std::string>{"Before%%", "llvm.pow.f64", "invoke Inside%%",
                                      "__kv_take_current_exception", "RuntimeUnlockObject",
                                      "InHandler%%", "After%%"}));
}

}  // namespace
}  // namespace korvel
