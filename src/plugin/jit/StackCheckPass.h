// Every script function begins by comparing its frame with the thread's stack limit, and calls the
// routine that raises StackOverflowException below it. Inlining copies a callee's check into its
// caller, often into a loop, where it tests the caller's frame again. This pass keeps only the
// checks that can matter:
// - a check that another check of the function always runs before is dropped, since both test
//   the same frame against the same limit;
// - a function that makes no calls, apart from LLVM's intrinsics and routines that never return,
//   cannot add a frame of its own to a recursion, so it keeps no check at all.
// A check is the conditional branch to a block that calls or invokes the routine. The pass runs
// after the inliner and before the loop passes, so that the loops it frees are then optimised.
#pragma once

#include <string>

#include <llvm/IR/PassManager.h>

namespace korvel {

class StackCheckPass : public llvm::PassInfoMixin<StackCheckPass> {
 public:
  explicit StackCheckPass(std::string raiseName) : mRaiseName(std::move(raiseName)) {}

  llvm::PreservedAnalyses run(llvm::Function& function, llvm::FunctionAnalysisManager& analyses);

 private:
  std::string mRaiseName;
};

}  // namespace korvel
