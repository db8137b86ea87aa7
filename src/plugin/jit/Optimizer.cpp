#include "plugin/jit/Optimizer.h"

#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/StandardInstrumentations.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/SROA.h>
#include <llvm/Transforms/Scalar/SimpleLoopUnswitch.h>
#include <llvm/Transforms/Scalar/SimplifyCFG.h>

#include "abi/Intrinsics.h"
#include "compiler/backends/llvm/Devirtualizer.h"
#include "plugin/jit/CountPairPass.h"
#include "plugin/jit/ModuleSetup.h"
#include "plugin/jit/ReturnedExceptionPass.h"
#include "plugin/jit/StackCheckPass.h"
#include "plugin/jit/YieldThrottlePass.h"

namespace korvel {

void OptimizeModule(llvm::Module& module, bool high, llvm::TargetMachine* machine,
                    const GlobalSymbolTable* classes) {
  KeepLoopsOutOfLine(module);
  llvm::LoopAnalysisManager loops;
  llvm::FunctionAnalysisManager functions;
  llvm::CGSCCAnalysisManager calls;
  llvm::ModuleAnalysisManager modules;

  llvm::PipelineTuningOptions tuning;
  // Unrolling and vectorising take half the time of the pipeline; Low does without them.
  tuning.LoopUnrolling = high;
  tuning.LoopVectorization = high;
  tuning.SLPVectorization = high;
  // Functions marked "optnone" are left as they are.
  llvm::PassInstrumentationCallbacks instrumentation;
  llvm::OptNoneInstrumentation optNone(false);
  optNone.registerCallbacks(instrumentation);
  // The propagation of called values notes which functions an indirect call may reach, for passes
  // that this pipeline does not have: it takes a percent of the time and changes no code.
  instrumentation.registerShouldRunOptionalPassCallback(
      [](llvm::StringRef pass, llvm::Any) { return pass != "CalledValuePropagationPass"; });
  llvm::PassBuilder builder(machine, tuning, std::nullopt, &instrumentation);
  builder.registerModuleAnalyses(modules);
  builder.registerCGSCCAnalyses(calls);
  builder.registerFunctionAnalyses(functions);
  builder.registerLoopAnalyses(loops);
  builder.crossRegisterProxies(loops, functions, calls, modules);

  // Calls that the devirtualizer makes direct, a raise in a callee that now goes straight to the
  // caller's handler, and the throttle's count of calls are then open to the inliner. Raises are
  // carried before the throttle adds its stores, which would hide the shape of the handlers.
  builder.registerPipelineStartEPCallback(
      [classes](llvm::ModulePassManager& passes, llvm::OptimizationLevel) {
        if (classes) AddDevirtualizer(passes, *classes);
        passes.addPass(ReturnedExceptionPass());
        passes.addPass(YieldThrottlePass(IntrinsicLinkName(Intrinsic::KORVYieldToKV)));
        // Counts that cancel out are found on promoted variables, before the inliner; the rest
        // of the pipeline sees the others in line.
        llvm::FunctionPassManager counts;
        counts.addPass(llvm::SimplifyCFGPass());
        counts.addPass(llvm::SROAPass(llvm::SROAOptions::ModifyCFG));
        counts.addPass(llvm::EarlyCSEPass());
        passes.addPass(llvm::createModuleToFunctionPassAdaptor(std::move(counts)));
        passes.addPass(CountPairPass());
      });
  // The stack checks that inlining copied, which would otherwise stay in the loops, go before the
  // loop passes.
  builder.registerPeepholeEPCallback(
      [](llvm::FunctionPassManager& passes, llvm::OptimizationLevel) {
        passes.addPass(StackCheckPass());
        passes.addPass(NilCountPass());
      });
  // High is the standard second level with one pass of the third: a loop whose body tests what
  // the loop does not change becomes one test before a copy of the loop for each answer. The third
  // level itself would also copy a loop of a few rounds once per round, with whatever loop it
  // holds: a script of many small functions would come out a quarter larger and take a third
  // longer to compile, and no program runs more than a third of a percent faster for it.
  if (high) {
    builder.registerLateLoopOptimizationsEPCallback(
        [](llvm::LoopPassManager& passes, llvm::OptimizationLevel) {
          passes.addPass(llvm::SimpleLoopUnswitchPass(/*NonTrivial=*/true));
        });
  }
  llvm::ModulePassManager pipeline = builder.buildPerModuleDefaultPipeline(
      high ? llvm::OptimizationLevel::O2 : llvm::OptimizationLevel::O1);
  pipeline.run(module, modules);
}

}  // namespace korvel
