#include "plugin/jit/StackCheckPass.h"

#include <algorithm>
#include <vector>

#include <llvm/IR/Dominators.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Transforms/Utils/Local.h>

namespace korvel {

namespace {

bool CallsRoutine(const llvm::CallBase& call, const std::string& name) {
  const llvm::Function* callee = call.getCalledFunction();
  return callee and callee->getName() == name;
}

// Whether a call may add frames below the function's own: any call but an intrinsic's, the raise
// of a stack overflow, and a routine that never returns, which only raises.
bool MakesCalls(const llvm::Function& function, const std::string& raiseName) {
  for (const llvm::BasicBlock& block : function) {
    for (const llvm::Instruction& instruction : block) {
      const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
      if (!call or CallsRoutine(*call, raiseName) or call->doesNotReturn()) continue;
      const llvm::Function* callee = call->getCalledFunction();
      if (!callee or !callee->isIntrinsic()) return true;
    }
  }
  return false;
}

// The branches that go to a block raising a stack overflow when their condition holds.
std::vector<llvm::BranchInst*> FindChecks(llvm::Function& function, const std::string& raiseName) {
  std::vector<llvm::BranchInst*> checks;
  for (llvm::BasicBlock& block : function) {
    const bool raises = std::ranges::any_of(block, [&](const llvm::Instruction& instruction) {
      const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
      return call and CallsRoutine(*call, raiseName);
    });
    if (!raises) continue;
    for (llvm::BasicBlock* test : llvm::predecessors(&block)) {
      auto* branch = llvm::dyn_cast<llvm::BranchInst>(test->getTerminator());
      if (branch and branch->isConditional() and branch->getSuccessor(0) == &block and
          branch->getSuccessor(1) != &block and !llvm::is_contained(checks, branch)) {
        checks.push_back(branch);
      }
    }
  }
  return checks;
}

// The branch goes on as if the frame were above the limit.
void DropCheck(llvm::BranchInst* branch) {
  llvm::BasicBlock* overflow = branch->getSuccessor(0);
  llvm::Value* condition = branch->getCondition();
  llvm::BranchInst::Create(branch->getSuccessor(1), branch->getIterator());
  overflow->removePredecessor(branch->getParent());
  branch->eraseFromParent();
  llvm::RecursivelyDeleteTriviallyDeadInstructions(condition);
}

}  // namespace

llvm::PreservedAnalyses StackCheckPass::run(llvm::Function& function,
                                            llvm::FunctionAnalysisManager& analyses) {
  const std::vector<llvm::BranchInst*> checks = FindChecks(function, mRaiseName);
  if (checks.empty()) return llvm::PreservedAnalyses::all();
  std::vector<llvm::BranchInst*> dropped;
  if (!MakesCalls(function, mRaiseName)) {
    dropped = checks;
  } else {
    const auto& dominators = analyses.getResult<llvm::DominatorTreeAnalysis>(function);
    for (llvm::BranchInst* check : checks) {
      const bool covered = std::ranges::any_of(checks, [&](const llvm::BranchInst* earlier) {
        return earlier->getParent() != check->getParent() and
               dominators.dominates(earlier->getParent(), check->getParent());
      });
      if (covered) dropped.push_back(check);
    }
  }
  if (dropped.empty()) return llvm::PreservedAnalyses::all();
  for (llvm::BranchInst* check : dropped) DropCheck(check);
  llvm::removeUnreachableBlocks(function);
  return llvm::PreservedAnalyses::none();
}

}  // namespace korvel
