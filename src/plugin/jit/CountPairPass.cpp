#include "plugin/jit/CountPairPass.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include <llvm/Analysis/CFG.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Module.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "plugin/jit/StackCheckPass.h"

namespace korvel {

namespace {

struct Counting {
  Intrinsic routine;
  bool adds;
  bool object;
};

constexpr std::array kCountings = {
    Counting{Intrinsic::RuntimeLockObject, true, true},
    Counting{Intrinsic::RuntimeUnlockObject, false, true},
    Counting{Intrinsic::RuntimeLockString, true, false},
    Counting{Intrinsic::RuntimeUnlockString, false, false},
};

// A call of a counting function, and the value it counts.
struct Count {
  llvm::CallInst* call;
  llvm::Value* value;
  const Counting* counting;
};

class CountPairs {
 public:
  CountPairs(llvm::Function& function, llvm::FunctionAnalysisManager& analyses)
      : mFunction(function), mAnalyses(analyses) {
    const llvm::Module& module = *function.getParent();
    for (const Counting& counting : kCountings) {
      if (const llvm::Function* callee =
              module.getFunction(CountingFunctionName(counting.routine))) {
        mCountings.emplace(callee, &counting);
      }
    }
  }

  // Drops the pairs, then puts every count in line; answers whether the function changed.
  bool Run() {
    if (mCountings.empty()) return false;
    bool changed = false;
    for (llvm::BasicBlock& block : mFunction) changed |= DropPairs(block);
    std::vector<llvm::CallInst*> calls;
    for (llvm::BasicBlock& block : mFunction) {
      for (llvm::Instruction& instruction : block) {
        if (const std::optional<Count> count = CountOf(instruction)) calls.push_back(count->call);
      }
    }
    for (llvm::CallInst* call : calls) {
      llvm::InlineFunctionInfo info;
      changed |= llvm::InlineFunction(*call, info).isSuccess();
    }
    return changed;
  }

 private:
  std::optional<Count> CountOf(llvm::Instruction& instruction) const {
    auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction);
    if (!call or call->arg_size() != 1) return std::nullopt;
    const auto found = mCountings.find(call->getCalledFunction());
    if (found == mCountings.end()) return std::nullopt;
    return Count{call, call->getArgOperand(0)->stripPointerCasts(), found->second};
  }

  // Whether the instruction cannot let go of a reference or free anything.
  bool Harmless(llvm::Instruction& instruction) const {
    auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
    if (!call or IsCheckMark(*call)) return true;
    if (const std::optional<Count> count = CountOf(instruction)) return count->counting->adds;
    if (llvm::isa<llvm::IntrinsicInst>(call) and
        (call->onlyReadsMemory() or llvm::isa<llvm::DbgInfoIntrinsic>(call) or
         call->isLifetimeStartOrEnd())) {
      return true;
    }
    return call->onlyReadsMemory() and call->doesNotThrow();
  }

  bool DropPairs(llvm::BasicBlock& block) {
    // The counts up that no count down has met yet, each with the number of the stretch of
    // harmless instructions it stands in.
    std::map<llvm::Value*, std::vector<std::pair<llvm::CallInst*, int>>> open;
    int stretch = 0;
    std::vector<llvm::CallInst*> dropped;
    for (llvm::Instruction& instruction : block) {
      const std::optional<Count> count = CountOf(instruction);
      if (count and count->counting->adds) {
        open[count->value].emplace_back(count->call, stretch);
        continue;
      }
      if (count) {
        auto& ups = open[count->value];
        if (!ups.empty() and
            (ups.back().second == stretch or HeldByEntry(*count, ups.back().first))) {
          dropped.push_back(ups.back().first);
          dropped.push_back(count->call);
          ups.pop_back();
          continue;
        }
      }
      if (!Harmless(instruction)) ++stretch;
    }
    for (llvm::CallInst* call : dropped) call->eraseFromParent();
    return !dropped.empty();
  }

  // The counts up of the function's arguments that its entry makes before anything else: the
  // references of its parameters.
  const std::vector<llvm::CallInst*>& EntryCounts() {
    if (mEntryCounts) return *mEntryCounts;
    mEntryCounts.emplace();
    for (llvm::Instruction& instruction : mFunction.getEntryBlock()) {
      const std::optional<Count> count = CountOf(instruction);
      if (count and count->counting->adds) {
        if (llvm::isa<llvm::Argument>(count->value)) mEntryCounts->push_back(count->call);
        continue;
      }
      auto* store = llvm::dyn_cast<llvm::StoreInst>(&instruction);
      const bool local =
          store and llvm::isa<llvm::AllocaInst>(store->getPointerOperand()->stripPointerCasts());
      if (!local and (instruction.mayHaveSideEffects() or llvm::isa<llvm::CallBase>(instruction))) {
        break;
      }
    }
    return *mEntryCounts;
  }

  // Whether the function's own reference to the argument that the count down lets go of holds
  // from the count up to it.
  bool HeldByEntry(const Count& down, llvm::CallInst* up) {
    if (!down.counting->object or !llvm::isa<llvm::Argument>(down.value)) return false;
    const std::vector<llvm::CallInst*>& entries = EntryCounts();
    const auto entry = std::ranges::find_if(entries, [&](llvm::CallInst* call) {
      return call->getArgOperand(0)->stripPointerCasts() == down.value;
    });
    if (entry == entries.end() or *entry == up) return false;
    // Nothing between the two takes the argument, which a callee might keep without counting.
    for (llvm::Instruction* at = up->getNextNode(); at != down.call; at = at->getNextNode()) {
      auto* call = llvm::dyn_cast<llvm::CallBase>(at);
      if (!call or CountOf(*at)) continue;
      if (std::ranges::any_of(call->args(), [&](const llvm::Use& argument) {
            return argument->stripPointerCasts() == down.value;
          })) {
        return false;
      }
    }
    // No other count down of the argument lies on a way from the entry to this one.
    auto& dominators = mAnalyses.getResult<llvm::DominatorTreeAnalysis>(mFunction);
    for (llvm::BasicBlock& block : mFunction) {
      for (llvm::Instruction& instruction : block) {
        const std::optional<Count> other = CountOf(instruction);
        if (other and !other->counting->adds and other->value == down.value and
            other->call != down.call and
            llvm::isPotentiallyReachable(other->call, down.call, nullptr, &dominators)) {
          return false;
        }
      }
    }
    return true;
  }

  llvm::Function& mFunction;
  llvm::FunctionAnalysisManager& mAnalyses;
  std::map<const llvm::Function*, const Counting*> mCountings;
  std::optional<std::vector<llvm::CallInst*>> mEntryCounts;
};

}  // namespace

llvm::PreservedAnalyses CountPairPass::run(llvm::Function& function,
                                           llvm::FunctionAnalysisManager& analyses) {
  if (!CountPairs(function, analyses).Run()) return llvm::PreservedAnalyses::all();
  return llvm::PreservedAnalyses::none();
}

}  // namespace korvel
