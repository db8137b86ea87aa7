#include "plugin/jit/Optimizer.h"

#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Passes/StandardInstrumentations.h>
#include <llvm/Transforms/Scalar/EarlyCSE.h>
#include <llvm/Transforms/Scalar/SROA.h>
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
  llvm::ModulePassManager pipeline = builder.buildPerModuleDefaultPipeline(
      high ? llvm::OptimizationLevel::O3 : llvm::OptimizationLevel::O1);
  pipeline.run(module, modules);
}

}  // namespace korvel
