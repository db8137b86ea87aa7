// Compiled code counts references by calls of the module's counting functions
// (CountingFunctionName), so that counts which cancel out can be told from the rest. This pass
// drops a count up and a later count down of the same value in one block where the count down
// cannot be the last reference's, and then puts in line the remaining counts that run often (see
// InlineCounts); the others stay calls, which the inliner leaves. Both
// counts go:
// - when nothing between them can let go of a reference or free anything: no call but another
//   count up, an intrinsic that writes no memory or a routine that only reads memory and raises
//   nothing, and no count down of another value, whose destructor could reach anything;
// - or, for an object that the function received, when the function's own reference, which its
//   entry takes, still holds: no other count down of the argument lies between that entry and the
//   pair, and nothing between the two hands the argument to a call. A string never goes this way:
//   the host may change a string in place that it finds nobody else holds.
// Every count up is of a value that somebody holds, so neither count of a dropped pair was the one
// that destroys, and the order of destruction stays. A block holds no handler's edge but at its
// end, so an exception cannot leave between the two.
// The pass runs on promoted variables, before the inliner, so that the rest of the pipeline sees
// the counts that run often in line.
#pragma once

#include <llvm/IR/PassManager.h>

namespace korvel {

class CountPairPass : public llvm::PassInfoMixin<CountPairPass> {
 public:
  llvm::PreservedAnalyses run(llvm::Module& module, llvm::ModuleAnalysisManager& analyses);
};

// A count of nil does nothing. Where a count stays a call, the optimiser may find that its value
// is nil, as on a way where a temporary was never set, but it cannot see into the call; this pass
// drops such calls.
class NilCountPass : public llvm::PassInfoMixin<NilCountPass> {
 public:
  llvm::PreservedAnalyses run(llvm::Function& function, llvm::FunctionAnalysisManager& analyses);
};

}  // namespace korvel
