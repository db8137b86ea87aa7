/*
 * Prepares a module's IR in steps that share no state but the module itself: which functions are
 * visible, inlined or optimised, where main is cut, and how its variables start. A step sees what
 * earlier ones left behind. Functions marked as not to be optimised are skipped when calls to
 * loops are weighed, and a split hands main's attributes, as they stand then, to the new body. The
 * reset code and the table of variables choose by the same test, so they cover the same variables
 * as long as none is added or changed in between.
 */
#include "plugin/jit/ModuleSetup.h"

#include <algorithm>
#include <map>

#include <llvm/ADT/SmallVector.h>
#include <llvm/Analysis/CFG.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/Transforms/Utils/BasicBlockUtils.h>
#include <llvm/Transforms/Utils/Local.h>

#include "support/Failure.h"

namespace korvel {

namespace {

// The variables that each run starts afresh.
bool IsReset(const llvm::GlobalVariable& global) {
  // A declaration has no initializer, so a variable defined elsewhere is left alone, and a
  // constant cannot have changed.
  return global.hasInitializer() and !global.isConstant();
}

// An aggregate, such as a structure, is reset by a call that fills or copies it: translation
// splits the store of an aggregate value into a store of each byte and then combines those in
// time that grows with the square of their number.
void ResetGlobal(llvm::IRBuilder<>& builder, llvm::GlobalVariable& global) {
  llvm::Constant* initial = global.getInitializer();
  if (!initial->getType()->isAggregateType()) {
    builder.CreateStore(initial, &global);
    return;
  }
  llvm::Module& module = *global.getParent();
  const llvm::DataLayout& layout = module.getDataLayout();
  // The allocated size includes padding: a structure of an i8 and an 8-aligned i64 gives 16 bytes,
  // not 9.
  const uint64_t bytes = layout.getTypeAllocSize(initial->getType());
  const llvm::Align align = layout.getPreferredAlign(&global);
  if (initial->isNullValue()) {
    builder.CreateMemSet(&global, builder.getInt8(0), bytes, align);
    return;
  }
  // The copy is constant, so IsReset turns it down. That matters because BuildInitGlobals is still
  // walking the module's variables while this adds one to their list.
  auto* source =
      new llvm::GlobalVariable(module, initial->getType(), true, llvm::GlobalValue::PrivateLinkage,
                               initial, global.getName() + ".initial");
  // The copy below promises this alignment for its source as well as its target, so the source
  // must really have it.
  source->setAlignment(align);
  builder.CreateMemCpy(&global, align, source, align, bytes);
}

// The catch-all landing pad of main that its first invoke unwinds to, if it goes straight on to
// one block: the handler around the whole of main.
llvm::BasicBlock* OutermostHandler(llvm::Function& main) {
  for (llvm::BasicBlock& block : main) {
    const auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(block.getTerminator());
    if (!invoke) continue;
    llvm::BasicBlock* pad = invoke->getUnwindDest();
    const llvm::LandingPadInst* landing = pad->getLandingPadInst();
    // A catch clause of a null pointer matches an exception of any type. A second clause or a
    // cleanup without clauses fails the test.
    const bool catchesAll = landing and landing->getNumClauses() == 1 and landing->isCatch(0) and
                            llvm::isa<llvm::ConstantPointerNull>(landing->getClause(0));
    // The first invoke decides: if its pad does not fit, later invokes are not tried and main
    // stays whole.
    return catchesAll and pad->getSingleSuccessor() ? pad : nullptr;
  }
  return nullptr;
}

// The blocks that main's entry reaches without passing its handler or the block after it, if no
// other block leads into them and no value of theirs is used elsewhere.
std::vector<llvm::BasicBlock*> BodyBlocks(llvm::Function& main, const llvm::BasicBlock* handler,
                                          const llvm::BasicBlock* after) {
  llvm::SmallPtrSet<const llvm::BasicBlock*, 32> reached;
  std::vector<llvm::BasicBlock*> body{&main.getEntryBlock()};
  reached.insert(body.front());
  // The list is also the queue of the walk. A block enters it only when its insertion into the set
  // is new, so loops end, and the entry block stays first.
  for (size_t next = 0; next < body.size(); ++next) {
    for (llvm::BasicBlock* successor : llvm::successors(body[next])) {
      if (successor != handler and successor != after and reached.insert(successor).second) {
        body.push_back(successor);
      }
    }
  }
  const auto inside = [&](const llvm::Value* value) {
    const auto* instruction = llvm::dyn_cast<llvm::Instruction>(value);
    return !instruction or reached.contains(instruction->getParent());
  };
  for (llvm::BasicBlock* block : body) {
    // A resume would leave main past its handler, and leaves the body into it.
    if (llvm::isa<llvm::ResumeInst>(block->getTerminator())) return {};
    // A branch cannot cross from one function to another, so one edge from outside, even from an
    // unreachable block, rules out the move.
    for (const llvm::BasicBlock* from : llvm::predecessors(block)) {
      if (!reached.contains(from)) return {};
    }
    for (llvm::Instruction& instruction : *block) {
      // The same holds for values: a slot of the entry block that the handler reads, for example,
      // would end up in another function than its reader.
      if (!std::ranges::all_of(instruction.users(), inside)) return {};
    }
  }
  return body;
}

}  // namespace

// Main keeps its linkage so that it can still be found by name. Declarations keep theirs because
// private linkage is valid only for a definition.
void MakeFunctionsPrivate(llvm::Module& module) {
  for (llvm::Function& function : module) {
    if (!function.isDeclaration() and function.getName() != kMainName) {
      function.setLinkage(llvm::GlobalValue::PrivateLinkage);
    }
  }
}

namespace {

// Looks at the blocks of this function alone: any cycle among them counts, but repetition through
// recursion does not.
bool LoopFree(const llvm::Function& function) {
  llvm::SmallVector<std::pair<const llvm::BasicBlock*, const llvm::BasicBlock*>> backEdges;
  llvm::FindFunctionBackedges(function, backEdges);
  return backEdges.empty();
}

}  // namespace

// Decides for each direct call of a function with a loop whether the inliner may take it. Outside
// a loop the call itself costs little beside the callee's loop, so it stays a call. Inside a loop,
// callees may go in line, the smallest first, while the caller's estimated size keeps within
// kInlinedLoopsBudget. Indirect calls and calls of the caller itself are passed over.
void KeepLoopsOutOfLine(llvm::Module& module) {
  std::map<const llvm::Function*, bool> looping;
  const auto hasLoop = [&](const llvm::Function& function) {
    auto [entry, added] = looping.try_emplace(&function, false);
    // The answer is worked out once for each function, however many calls name it. Only flags on
    // calls change here, so it stays true throughout.
    if (added) entry->second = !function.isDeclaration() and !LoopFree(function);
    return entry->second;
  };
  for (llvm::Function& caller : module) {
    if (caller.isDeclaration() or caller.hasOptNone()) continue;
    const llvm::DominatorTree dominators(caller);
    const llvm::LoopInfo loops(dominators);
    std::vector<llvm::CallBase*> inLoops;
    for (llvm::BasicBlock& block : caller) {
      for (llvm::Instruction& instruction : block) {
        auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
        const llvm::Function* callee = call ? call->getCalledFunction() : nullptr;
        if (!callee or callee == &caller or !hasLoop(*callee)) continue;
        if (loops.getLoopFor(&block)) {
          inLoops.push_back(call);
        } else {
          call->setIsNoInline();
        }
      }
    }
    std::ranges::stable_sort(inLoops, {}, [](const llvm::CallBase* call) {
      return call->getCalledFunction()->getInstructionCount();
    });
    unsigned size = caller.getInstructionCount();
    for (llvm::CallBase* call : inLoops) {
      // The size grows even for a call that is refused, so after the first refusal the rest are
      // refused too. A caller of 100 instructions with callees of 30 and 50 is weighed at 130,
      // then at 180.
      size += call->getCalledFunction()->getInstructionCount();
      if (size > kInlinedLoopsBudget) call->setIsNoInline();
    }
  }
}

// Starts at main and follows calls into functions that can run only once per run of main, marking
// those without loops as not worth optimising. The result is true if no defined function is left
// to optimise, so one unmarked function with a loop makes it false.
bool LeaveRunOnceCodeUnoptimized(llvm::Module& module) {
  const auto markIfLoopFree = [&](llvm::Function& function, std::vector<llvm::Function*>& marked) {
    if (function.isDeclaration() or function.hasOptNone() or !LoopFree(function)) return;
    // LLVM accepts optnone only together with noinline.
    function.addFnAttr(llvm::Attribute::NoInline);
    function.addFnAttr(llvm::Attribute::OptimizeNone);
    marked.push_back(&function);
  };

  std::vector<llvm::Function*> marked;
  if (llvm::Function* main = module.getFunction(kMainName)) markIfLoopFree(*main, marked);
  // The list grows during the walk, hence the index. A function already marked is turned down by
  // its optnone attribute, so none is entered twice.
  for (size_t next = 0; next < marked.size(); ++next) {
    for (llvm::BasicBlock& block : *marked[next]) {
      for (llvm::Instruction& instruction : block) {
        auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
        llvm::Function* callee = call ? call->getCalledFunction() : nullptr;
        // The one use is this call, so the callee runs at most once if its caller does and has no
        // loop. A second call or a stored address would break that.
        if (callee and callee->hasOneUse()) markIfLoopFree(*callee, marked);
      }
    }
  }
  return std::ranges::all_of(module, [](const llvm::Function& function) {
    return function.isDeclaration() or function.hasOptNone();
  });
}

// Moves what main does under its outermost handler into a function of its own, and leaves main as
// one invoke of it, the handler and what follows. The checks all come before the first change, so
// false means that the module is untouched.
bool SplitMainAtItsHandler(llvm::Module& module) {
  llvm::Function* main = module.getFunction(kMainName);
  if (!main or main->empty()) return false;
  llvm::BasicBlock* handler = OutermostHandler(*main);
  llvm::BasicBlock* after = handler ? handler->getSingleSuccessor() : nullptr;
  // A phi there would choose its value by the block that control came from, and those blocks are
  // about to leave main.
  if (!after or llvm::isa<llvm::PHINode>(after->front())) return false;
  const std::vector<llvm::BasicBlock*> blocks = BodyBlocks(*main, handler, after);
  if (blocks.empty()) return false;

  llvm::LLVMContext& context = module.getContext();
  auto* type = llvm::FunctionType::get(llvm::Type::getVoidTy(context), /*isVarArg=*/false);
  llvm::Function* body =
      llvm::Function::Create(type, llvm::GlobalValue::PrivateLinkage, kMainBodyName, module);
  body->setAttributes(main->getAttributes());
  body->setPersonalityFn(main->getPersonalityFn());
  std::vector<llvm::BasicBlock*> calling;
  for (llvm::BasicBlock* block : blocks) {
    // The blocks move in the order found, so main's old entry becomes the body's entry.
    body->splice(body->end(), main, block->getIterator());
    if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(block->getTerminator());
        invoke and invoke->getUnwindDest() == handler) {
      // With a plain call the exception leaves the body and reaches the same handler through
      // main's new invoke. Invokes that unwind to inner pads stay, which is why the body needs the
      // personality function.
      llvm::changeToCall(invoke);
      calling.push_back(block);
    }
  }

  // Every way to the rest of main ends the body.
  auto* done = llvm::BasicBlock::Create(context, "done", body);
  llvm::ReturnInst::Create(context, done);
  for (llvm::BasicBlock* block : blocks) block->getTerminator()->replaceSuccessorWith(after, done);
  // A call needs no block of its own as an invoke did; a block per statement suits unoptimised
  // translation best, which slows down on very long blocks.
  for (llvm::BasicBlock* block : calling) llvm::MergeBlockIntoPredecessor(block);

  // Main lost its entry block above; the new one must come first, since a function starts at its
  // first block.
  auto* entry = llvm::BasicBlock::Create(context, "entry", main, &main->front());
  llvm::InvokeInst::Create(type, body, after, handler, std::nullopt, "", entry);
  return true;
}

// The optimiser takes this on trust, so nothing that main calls may enter main again.
void MarkMainNonRecursive(llvm::Module& module) {
  if (llvm::Function* main = module.getFunction(kMainName)) main->setDoesNotRecurse();
}

void KeepFramePointers(llvm::Module& module) {
  for (llvm::Function& function : module) {
    if (!function.isDeclaration()) function.addFnAttr("frame-pointer", "all");
  }
}

// Names that must be resolved from outside before the module can run. Unused declarations are left
// out, so they cannot fail to resolve, and so are intrinsics, which LLVM handles itself.
std::vector<std::string> UndefinedNames(const llvm::Module& module) {
  std::vector<std::string> names;
  for (const llvm::Function& function : module) {
    if (function.isDeclaration() and !function.isIntrinsic() and !function.use_empty()) {
      names.push_back(function.getName().str());
    }
  }
  for (const llvm::GlobalVariable& global : module.globals()) {
    if (global.isDeclaration() and !global.use_empty()) names.push_back(global.getName().str());
  }
  return names;
}

// Puts a new entry block before main's old one that gives each variable its initial value, so a
// second run does not see what the first left.
void BuildInitGlobals(llvm::Module& module) {
  llvm::Function* main = module.getFunction(kMainName);
  if (!KV_CHECK(main and !main->empty())) return;
  llvm::BasicBlock* first = &main->getEntryBlock();

  // Slots allocated in the entry block are static; they must stay in the entry block.
  std::vector<llvm::AllocaInst*> slots;
  // Collected first and moved later, since moving an instruction during the walk would carry the
  // walk into the other block.
  for (llvm::Instruction& instruction : *first) {
    if (auto* slot = llvm::dyn_cast<llvm::AllocaInst>(&instruction);
        slot and slot->isStaticAlloca()) {
      slots.push_back(slot);
    }
  }
  llvm::BasicBlock* init =
      llvm::BasicBlock::Create(module.getContext(), "init_globals", main, first);
  llvm::IRBuilder<> builder(init);
  for (llvm::AllocaInst* slot : slots) slot->moveBefore(*init, init->end());
  for (llvm::GlobalVariable& global : module.globals()) {
    if (IsReset(global)) ResetGlobal(builder, global);
  }
  builder.CreateBr(first);
}

// Builds a constant table of the address and size of each variable that a run resets. Variables of
// 8 and 24 bytes give three entries: the two and a closing one with a null address and size 0,
// which marks the end without a separate count.
void AddGlobalTable(llvm::Module& module) {
  llvm::LLVMContext& context = module.getContext();
  llvm::Type* size = llvm::Type::getInt64Ty(context);
  llvm::PointerType* address = llvm::PointerType::getUnqual(context);
  llvm::StructType* entry = llvm::StructType::get(context, {address, size});
  std::vector<llvm::Constant*> entries;
  for (llvm::GlobalVariable& global : module.globals()) {
    if (!IsReset(global)) continue;
    const uint64_t bytes = module.getDataLayout().getTypeAllocSize(global.getValueType());
    entries.push_back(
        llvm::ConstantStruct::get(entry, {&global, llvm::ConstantInt::get(size, bytes)}));
  }
  entries.push_back(llvm::ConstantStruct::get(
      entry, {llvm::ConstantPointerNull::get(address), llvm::ConstantInt::get(size, 0)}));
  llvm::ArrayType* type = llvm::ArrayType::get(entry, entries.size());
  auto* table = llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal(kGlobalTableName, type));
  table->setConstant(true);
  table->setInitializer(llvm::ConstantArray::get(type, entries));
}

}  // namespace korvel
