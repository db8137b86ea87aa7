// A function that checks its stack carries kStackCheckAttribute, with which its prologue compares
// the whole frame with the thread's stack limit, and an empty instruction that may raise, which
// tells optimisation that the function may. Inlining copies a callee's instruction into its
// caller, often into a loop, where it keeps the loop's loads from being hoisted and its handlers
// alive, although the caller's frame, the callee's among it, is what the caller's prologue checks.
// This pass keeps only the checks that can matter:
// - of a function's instructions, one that another always comes before is dropped;
// - a function that makes no calls, apart from LLVM's intrinsics and routines that never return,
//   cannot add a frame of its own to a recursion; with a small frame, which fits in the room the
//   host leaves below the limit, it loses its check, attribute and all.
// A function without the attribute is left as it is. The pass runs after the inliner and before
// the loop passes, so that the loops it frees are then optimised.
#pragma once

#include <llvm/IR/Instruction.h>
#include <llvm/IR/PassManager.h>

namespace korvel {

// The code generator's instruction that says a check may raise: an empty inline assembly that may
// unwind. The raise itself comes from the prologue, before anything of the function runs.
bool IsCheckMark(const llvm::Instruction& instruction);

class StackCheckPass : public llvm::PassInfoMixin<StackCheckPass> {
 public:
  llvm::PreservedAnalyses run(llvm::Function& function, llvm::FunctionAnalysisManager& analyses);
};

}  // namespace korvel
