/*
 * Removes redundant stack-check marks from one function at a time. The pass first collects the
 * marks, then chooses which to drop: all of them when the function makes no calls and its frame is
 * small, otherwise those that another mark dominates. Erasing comes last, because it can change
 * the control flow on which the dominator tree was built.
 */
#include "plugin/jit/StackCheckPass.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <llvm/IR/Dominators.h>
#include <llvm/IR/InlineAsm.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Transforms/Utils/Local.h>

#include "compiler/backends/llvm/LLVMBackend.h"

namespace korvel {

bool IsCheckMark(const llvm::Instruction& instruction) {
  // CallBase covers plain calls and invokes, so a mark with a landing pad is found too.
  const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
  const auto* assembly = call ? llvm::dyn_cast<llvm::InlineAsm>(call->getCalledOperand()) : nullptr;
  return assembly and assembly->getAsmString().empty() and assembly->canThrow();
}

namespace {

// Whether a call may add frames below the function's own: any call but an intrinsic's, a check's
// mark, and a routine that never returns, which only raises.
bool MakesCalls(const llvm::Function& function) {
  for (const llvm::BasicBlock& block : function) {
    for (const llvm::Instruction& instruction : block) {
      const auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
      if (!call or IsCheckMark(*call) or call->doesNotReturn()) continue;
      const llvm::Function* callee = call->getCalledFunction();
      // An indirect call has no known callee and counts as a call.
      if (!callee or !callee->isIntrinsic()) return true;
    }
  }
  return false;
}

// A frame of this size at most fits in the room that the host leaves below the limit, whatever
// the spills add to it.
constexpr uint64_t kUncheckedFrameBytes = 4096;

bool HasSmallFrame(const llvm::Function& function) {
  const llvm::DataLayout& layout = function.getDataLayout();
  uint64_t bytes = 0;
  for (const llvm::BasicBlock& block : function) {
    for (const llvm::Instruction& instruction : block) {
      const auto* slot = llvm::dyn_cast<llvm::AllocaInst>(&instruction);
      if (!slot) continue;
      const std::optional<llvm::TypeSize> size = slot->getAllocationSize(layout);
      // A slot outside the entry block or of variable count may be allocated repeatedly, so no
      // total could be given for it.
      if (!slot->isStaticAlloca() or !size or size->isScalable()) return false;
      bytes += size->getFixedValue();
    }
  }
  // One array of 512 eight-byte integers gives 4096 and passes; another four-byte slot makes 4100
  // and fails.
  return bytes <= kUncheckedFrameBytes;
}

void DropMark(llvm::Instruction* mark) {
  // changeToCall deletes the invoke and branches to its normal destination, so the pointer must
  // move to the new call.
  if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(mark)) mark = llvm::changeToCall(invoke);
  mark->eraseFromParent();
}

}  // namespace

llvm::PreservedAnalyses StackCheckPass::run(llvm::Function& function,
                                            llvm::FunctionAnalysisManager& analyses) {
  if (!function.hasFnAttribute(kStackCheckAttribute)) return llvm::PreservedAnalyses::all();
  std::vector<llvm::Instruction*> marks;
  for (llvm::BasicBlock& block : function) {
    for (llvm::Instruction& instruction : block) {
      if (IsCheckMark(instruction)) marks.push_back(&instruction);
    }
  }
  std::vector<llvm::Instruction*> dropped;
  if (!MakesCalls(function) and HasSmallFrame(function)) {
    function.removeFnAttr(kStackCheckAttribute);
    dropped = marks;
  } else {
    const auto& dominators = analyses.getResult<llvm::DominatorTreeAnalysis>(function);
    std::ranges::copy_if(marks, std::back_inserter(dropped), [&](const llvm::Instruction* mark) {
      // An earlier mark may itself be dropped: dominance is transitive, so in reachable code the
      // first of a chain stays.
      return std::ranges::any_of(marks, [&](const llvm::Instruction* earlier) {
        return earlier != mark and dominators.dominates(earlier, mark);
      });
    });
  }
  if (dropped.empty()) return llvm::PreservedAnalyses::all();
  for (llvm::Instruction* mark : dropped) DropMark(mark);
  // A landing pad whose last invoke became a call has no predecessor left and goes here.
  llvm::removeUnreachableBlocks(function);
  return llvm::PreservedAnalyses::none();
}

}  // namespace korvel
