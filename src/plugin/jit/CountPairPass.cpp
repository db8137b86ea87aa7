#include "plugin/jit/CountPairPass.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <llvm/ADT/DepthFirstIterator.h>
#include <llvm/Analysis/CFG.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/CFG.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Module.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "plugin/jit/ModuleSetup.h"
#include "plugin/jit/StackCheckPass.h"

namespace korvel {

namespace {

// Whether the routine counts references to objects, not to strings.
bool CountsObjects(const CountedRoutine& counting) {
  return counting.count == LayoutField::ObjectReferenceCount;
}

// A call of a counting function, and the value it counts.
struct Count {
  llvm::CallInst* call;
  llvm::Value* value;
  const CountedRoutine* counting;
};

using CountingFunctions = std::map<llvm::Function*, const CountedRoutine*>;

CountingFunctions FindCountingFunctions(llvm::Module& module) {
  CountingFunctions found;
  for (const CountedRoutine& counting : kCountedRoutines) {
    if (llvm::Function* callee = module.getFunction(CountingFunctionName(counting.routine))) {
      found.emplace(callee, &counting);
    }
  }
  return found;
}

// The counts of one function.
class CountPairs {
 public:
  CountPairs(llvm::Function& function, const CountingFunctions& countings,
             llvm::FunctionAnalysisManager& analyses)
      : mFunction(function), mCountings(countings), mAnalyses(analyses) {}

  // Answers whether the function changed.
  bool DropPairs() {
    bool changed = false;
    for (llvm::BasicBlock& block : mFunction) changed |= DropPairs(block);
    return changed;
  }

  // Puts in line the counts that run often: those in loops, and in a function entered often, those
  // of the ways that raise nothing. The rest stay calls, which take less code to translate.
  bool InlineCounts(bool enteredSeldom) {
    auto& loops = mAnalyses.getResult<llvm::LoopAnalysis>(mFunction);
    const std::set<const llvm::BasicBlock*> handling =
        enteredSeldom ? std::set<const llvm::BasicBlock*>{} : HandlingBlocks();
    std::vector<llvm::CallInst*> calls;
    for (llvm::BasicBlock& block : mFunction) {
      if (!loops.getLoopFor(&block) and (enteredSeldom or handling.contains(&block))) continue;
      for (llvm::Instruction& instruction : block) {
        if (const std::optional<Count> count = CountOf(instruction)) calls.push_back(count->call);
      }
    }
    for (llvm::CallInst* call : calls) {
      llvm::InlineFunctionInfo info;
      llvm::InlineFunction(*call, info);
    }
    return !calls.empty();
  }

  // The blocks that only an exception reaches: those that a landing pad dominates.
  std::set<const llvm::BasicBlock*> HandlingBlocks() {
    auto& dominators = mAnalyses.getResult<llvm::DominatorTreeAnalysis>(mFunction);
    std::set<const llvm::BasicBlock*> handling;
    for (llvm::BasicBlock& block : mFunction) {
      if (!block.isLandingPad()) continue;
      for (const llvm::DomTreeNode* node : llvm::depth_first(dominators.getNode(&block))) {
        handling.insert(node->getBlock());
      }
    }
    return handling;
  }

  // The counts by which the function takes and lets go of its reference to an object argument,
  // when a caller that holds the object across the call can do without them: the entry's count
  // up, and counts down of which no way through the function passes more than one.
  std::optional<std::vector<llvm::CallInst*>> ParameterCounts(unsigned index) {
    llvm::Argument* argument = mFunction.getArg(index);
    llvm::CallInst* entry = EntryCount(argument);
    if (!entry or Merged(argument)) return std::nullopt;
    std::vector<llvm::CallInst*> counts{entry};
    for (llvm::BasicBlock& block : mFunction) {
      for (llvm::Instruction& instruction : block) {
        const std::optional<Count> count = CountOf(instruction);
        if (!count or count->value != argument or count->call == entry) continue;
        if (count->counting->adds) continue;
        counts.push_back(count->call);
      }
    }
    auto& dominators = mAnalyses.getResult<llvm::DominatorTreeAnalysis>(mFunction);
    for (auto first = counts.begin() + 1; first != counts.end(); ++first) {
      for (auto second = counts.begin() + 1; second != counts.end(); ++second) {
        // A count down reaches itself again only round a loop.
        const llvm::Instruction* from =
            first == second ? (*first)->getParent()->getTerminator() : *first;
        if (llvm::isPotentiallyReachable(from, *second, nullptr, &dominators)) {
          return std::nullopt;
        }
      }
    }
    if (counts.size() < 2) return std::nullopt;
    return counts;
  }

  // Whether the value flows into a choice between values, as a parameter that the function
  // assigns does: the count down of what the parameter holds at the end lets go of the argument on
  // some ways only, and no caller's reference can stand in for the function's own there.
  static bool Merged(const llvm::Value* value) {
    return std::ranges::any_of(value->users(), [](const llvm::User* user) {
      if (llvm::isa<llvm::PHINode>(user) or llvm::isa<llvm::SelectInst>(user)) return true;
      return llvm::isa<llvm::CastInst>(user) and Merged(user);
    });
  }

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

 private:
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
 public:
  bool HeldByEntry(const Count& down, llvm::CallInst* up) {
    if (!CountsObjects(*down.counting) or !llvm::isa<llvm::Argument>(down.value)) return false;
    llvm::CallInst* entry = EntryCount(down.value);
    if (!entry or entry == up) return false;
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
    return !CountedDownBefore(down.value, *down.call);
  }

  llvm::CallInst* EntryCount(const llvm::Value* argument) {
    const std::vector<llvm::CallInst*>& entries = EntryCounts();
    const auto entry = std::ranges::find_if(entries, [&](llvm::CallInst* call) {
      return call->getArgOperand(0)->stripPointerCasts() == argument;
    });
    return entry == entries.end() or !CountsObjects(*CountOf(**entry)->counting) ? nullptr : *entry;
  }

  // Whether a count down of the value other than the instruction lies on a way from the entry to
  // it.
  bool CountedDownBefore(const llvm::Value* value, llvm::Instruction& at) {
    auto& dominators = mAnalyses.getResult<llvm::DominatorTreeAnalysis>(mFunction);
    for (llvm::BasicBlock& block : mFunction) {
      for (llvm::Instruction& instruction : block) {
        const std::optional<Count> other = CountOf(instruction);
        if (other and !other->counting->adds and other->value == value and other->call != &at and
            llvm::isPotentiallyReachable(other->call, &at, nullptr, &dominators)) {
          return true;
        }
      }
    }
    return false;
  }

 private:
  llvm::Function& mFunction;
  const CountingFunctions& mCountings;
  llvm::FunctionAnalysisManager& mAnalyses;
  std::optional<std::vector<llvm::CallInst*>> mEntryCounts;
};

// Whether the caller holds the value across the call: on a way on from the call, with nothing
// between that could let go of anything or count the value up, the caller lets go of a reference
// to it, which it can only have held all along. The way goes on at the end of a block into a
// successor that it alone leads to, as the normal destination of an invoke or the test of a
// raise that the call returns.
bool HeldAfter(llvm::Instruction* at, llvm::Value* value, CountPairs& caller, int blocks) {
  for (; at; at = at->getNextNode()) {
    const std::optional<Count> count = caller.CountOf(*at);
    if (count and count->value == value) return !count->counting->adds;
    if (at->isTerminator()) break;
    if (!caller.Harmless(*at)) return false;
  }
  if (!at or blocks == 0 or !(llvm::isa<llvm::BranchInst>(at) or llvm::isa<llvm::InvokeInst>(at))) {
    return false;
  }
  llvm::BasicBlock* block = at->getParent();
  for (llvm::BasicBlock* next : llvm::successors(block)) {
    if (next->getSinglePredecessor() == block and !next->isEHPad() and
        HeldAfter(&*next->getFirstNonPHIOrDbg(), value, caller, blocks - 1)) {
      return true;
    }
  }
  return false;
}

// Whether the caller holds the value across the call by a count up that comes before it on the
// one way there, with no count down of the value between and no other call that takes it. The
// reference is the caller's own when the function never stores the value to memory, which
// promoted variables no longer are: nothing else can reach it to let it go.
bool HeldBefore(llvm::CallBase& call, llvm::Value* value, CountPairs& caller, int blocks) {
  for (llvm::Instruction* at = call.getPrevNode();; at = at->getPrevNode()) {
    if (!at) {
      llvm::BasicBlock* previous = call.getParent()->getSinglePredecessor();
      if (!previous or blocks == 0 or previous->getSingleSuccessor() != call.getParent()) {
        return false;
      }
      at = previous->getTerminator();
      blocks -= 1;
      continue;
    }
    const std::optional<Count> count = caller.CountOf(*at);
    if (count and count->value == value) {
      if (!count->counting->adds) return false;
      break;
    }
    auto* other = llvm::dyn_cast<llvm::CallBase>(at);
    if (other and !count and std::ranges::any_of(other->args(), [&](const llvm::Use& argument) {
          return argument->stripPointerCasts() == value;
        })) {
      return false;
    }
  }
  // The value, and what merges or converts it, as the slots of variables that hold it now became.
  std::vector<const llvm::Value*> forms{value};
  std::set<const llvm::Value*> seen{value};
  while (!forms.empty()) {
    const llvm::Value* form = forms.back();
    forms.pop_back();
    for (const llvm::User* user : form->users()) {
      const auto* store = llvm::dyn_cast<llvm::StoreInst>(user);
      if (store and store->getValueOperand() == form) return false;
      if ((llvm::isa<llvm::CastInst>(user) or llvm::isa<llvm::PHINode>(user) or
           llvm::isa<llvm::SelectInst>(user)) and
          seen.insert(user).second) {
        forms.push_back(user);
      }
    }
  }
  return true;
}

// Whether the caller holds the value across the call: by a count up just before or a count down
// just after it, or, for an object that the caller received, by its own reference to the
// parameter, which no count down has ended on the way to the call.
bool HeldAcross(llvm::CallBase& call, llvm::Value* value, CountPairs& caller) {
  constexpr int kBlocksAround = 3;
  if (HeldBefore(call, value, caller, kBlocksAround)) return true;
  if (llvm::isa<llvm::Argument>(value) and caller.EntryCount(value) and
      !caller.CountedDownBefore(value, call)) {
    return true;
  }
  if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(&call)) {
    llvm::BasicBlock* next = invoke->getNormalDest();
    return next->getSinglePredecessor() == invoke->getParent() and
           HeldAfter(&*next->getFirstNonPHIOrDbg(), value, caller, kBlocksAround);
  }
  return HeldAfter(call.getNextNode(), value, caller, kBlocksAround);
}

}  // namespace

namespace {

// Direct calls whose caller holds object arguments across the call go to a copy of the callee
// without the counts of those parameters. The host and calls through tables keep the original.
class HeldArguments {
 public:
  HeldArguments(llvm::Module& module, const CountingFunctions& countings,
                llvm::FunctionAnalysisManager& analyses)
      : mCountings(countings), mAnalyses(analyses) {
    for (llvm::Function& function : module) {
      if (!function.isDeclaration()) mFunctions.push_back(&function);
    }
  }

  bool Run() {
    bool changed = false;
    // The copies are callers too.
    for (size_t next = 0; next < mFunctions.size(); ++next) {
      llvm::Function* caller = mFunctions[next];
      CountPairs& counts = Counts(*caller);
      std::vector<llvm::CallBase*> calls;
      for (llvm::BasicBlock& block : *caller) {
        for (llvm::Instruction& instruction : block) {
          auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
          llvm::Function* callee = call ? call->getCalledFunction() : nullptr;
          if (callee and !callee->isDeclaration() and callee->hasLocalLinkage() and
              !mCountings.contains(callee) and
              call->getFunctionType() == callee->getFunctionType()) {
            calls.push_back(call);
          }
        }
      }
      for (llvm::CallBase* call : calls) {
        llvm::Function& callee = *call->getCalledFunction();
        std::vector<unsigned> held;
        for (unsigned index = 0; index < call->arg_size(); ++index) {
          llvm::Value* argument = call->getArgOperand(index)->stripPointerCasts();
          if (argument->getType()->isPointerTy() and
              !llvm::isa<llvm::ConstantPointerNull>(argument) and
              (HeldByCopy(*caller, argument) or HeldAcross(*call, argument, counts)) and
              Counts(callee).ParameterCounts(index)) {
            held.push_back(index);
          }
        }
        if (held.empty()) continue;
        call->setCalledFunction(Copy(callee, held));
        changed = true;
      }
    }
    return changed;
  }

 private:
  // A copy's caller holds the parameters that the copy does not count for the whole of the call.
  bool HeldByCopy(const llvm::Function& caller, const llvm::Value* value) const {
    const auto* argument = llvm::dyn_cast<llvm::Argument>(value);
    const auto held = mHeld.find(&caller);
    return argument and held != mHeld.end() and
           std::ranges::find(held->second, argument->getArgNo()) != held->second.end();
  }

  CountPairs& Counts(llvm::Function& function) {
    auto& counts = mCounts[&function];
    if (!counts) counts = std::make_unique<CountPairs>(function, mCountings, mAnalyses);
    return *counts;
  }

  llvm::Function* Copy(llvm::Function& callee, const std::vector<unsigned>& held) {
    llvm::Function*& copy = mCopies[{&callee, held}];
    if (copy) return copy;
    std::vector<llvm::CallInst*> dropped;
    for (unsigned index : held) {
      const std::optional<std::vector<llvm::CallInst*>> counts =
          Counts(callee).ParameterCounts(index);
      dropped.insert(dropped.end(), counts->begin(), counts->end());
    }
    llvm::ValueToValueMapTy map;
    copy = llvm::CloneFunction(&callee, map);
    copy->setName(callee.getName() + ".held");
    mFunctions.push_back(copy);
    mHeld.emplace(copy, held);
    for (llvm::CallInst* count : dropped)
      llvm::cast<llvm::Instruction>(map[count])->eraseFromParent();
    return copy;
  }

  const CountingFunctions& mCountings;
  llvm::FunctionAnalysisManager& mAnalyses;
  std::vector<llvm::Function*> mFunctions;
  std::map<llvm::Function*, std::unique_ptr<CountPairs>> mCounts;
  std::map<std::pair<llvm::Function*, std::vector<unsigned>>, llvm::Function*> mCopies;
  std::map<const llvm::Function*, std::vector<unsigned>> mHeld;
};

// The functions that a run enters a few times at most: main, code marked cold, and a function whose
// every use is a direct call outside loops from one of these.
std::set<const llvm::Function*> EnteredSeldom(llvm::Module& module,
                                              llvm::FunctionAnalysisManager& analyses) {
  std::set<const llvm::Function*> seldom;
  if (const llvm::Function* main = module.getFunction(kMainName)) seldom.insert(main);
  for (const llvm::Function& function : module) {
    // A private function that nothing uses is never entered.
    if (function.hasFnAttribute(llvm::Attribute::Cold) or
        (function.hasLocalLinkage() and function.use_empty())) {
      seldom.insert(&function);
    }
  }
  const auto calledSeldom = [&](const llvm::Use& use) {
    auto* call = llvm::dyn_cast<llvm::CallBase>(use.getUser());
    if (!call or !call->isCallee(&use)) return false;
    llvm::Function& caller = *call->getFunction();
    return seldom.contains(&caller) and
           !analyses.getResult<llvm::LoopAnalysis>(caller).getLoopFor(call->getParent());
  };
  for (bool grew = true; grew;) {
    grew = false;
    for (const llvm::Function& function : module) {
      if (function.isDeclaration() or seldom.contains(&function) or !function.hasLocalLinkage() or
          !llvm::all_of(function.uses(), calledSeldom)) {
        continue;
      }
      seldom.insert(&function);
      grew = true;
    }
  }
  return seldom;
}

}  // namespace

llvm::PreservedAnalyses CountPairPass::run(llvm::Module& module,
                                           llvm::ModuleAnalysisManager& analyses) {
  const CountingFunctions countings = FindCountingFunctions(module);
  if (countings.empty()) return llvm::PreservedAnalyses::all();
  auto& functions =
      analyses.getResult<llvm::FunctionAnalysisManagerModuleProxy>(module).getManager();
  for (llvm::Function& function : module) {
    if (!function.isDeclaration()) CountPairs(function, countings, functions).DropPairs();
  }
  HeldArguments(module, countings, functions).Run();
  const std::set<const llvm::Function*> seldom = EnteredSeldom(module, functions);
  for (llvm::Function& function : module) {
    if (!function.isDeclaration() and !countings.contains(&function)) {
      CountPairs(function, countings, functions).InlineCounts(seldom.contains(&function));
    }
  }
  // The inliner must leave the calls that remain.
  for (const auto& [function, counting] : countings) function->addFnAttr(llvm::Attribute::NoInline);
  return llvm::PreservedAnalyses::none();
}

llvm::PreservedAnalyses NilCountPass::run(llvm::Function& function,
                                          llvm::FunctionAnalysisManager&) {
  const CountingFunctions countings = FindCountingFunctions(*function.getParent());
  std::vector<llvm::CallInst*> nil;
  for (llvm::BasicBlock& block : function) {
    for (llvm::Instruction& instruction : block) {
      auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction);
      // Interprocedural passes may have dropped the parameter of a routine that only ever counted
      // nil.
      if (call and countings.contains(call->getCalledFunction()) and call->arg_size() == 1 and
          llvm::isa<llvm::ConstantPointerNull>(call->getArgOperand(0))) {
        nil.push_back(call);
      }
    }
  }
  if (nil.empty()) return llvm::PreservedAnalyses::all();
  for (llvm::CallInst* call : nil) call->eraseFromParent();
  llvm::PreservedAnalyses kept;
  kept.preserveSet<llvm::CFGAnalyses>();
  return kept;
}

}  // namespace korvel
