/*
 * Makes an exception travel between a module's own functions as a returned pointer that the caller
 * tests with a branch. The steps depend on their order: find the functions that an exception can
 * leave, move each one's body into a twin and leave a wrapper in its place, collect the calls
 * outside the wrappers, then rewrite those calls one at a time. The steps share the map from
 * function to twin, complete before the first call is rewritten, and the map of handlers, which
 * fills as calls lead to them.
 */
#include "plugin/jit/ReturnedExceptionPass.h"

#include <map>
#include <set>
#include <vector>

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Module.h>

#include "abi/Intrinsics.h"

namespace korvel {
namespace {

// Serves a single run over one module, since its sets and maps are keyed by pointers into that
// module and are not cleared.
class Rewriter {
 public:
  explicit Rewriter(llvm::Module& module)
      : mModule(module),
        mContext(module.getContext()),
        mPointer(llvm::PointerType::get(mContext, 0)),
        mRaise(module.getFunction(IntrinsicLinkName(Intrinsic::RuntimeRaiseException))),
        mReraise(module.getFunction(IntrinsicLinkName(Intrinsic::RuntimeReraiseException))),
        mTake(module.getFunction(kTakeExceptionName)) {}

  // With no function to twin, the answer is false before anything is declared or changed, and even
  // a raise under a handler keeps its throw.
  bool Run() {
    FindRaisingFunctions();
    if (mRaising.empty()) return false;
    llvm::FunctionType* routine =
        llvm::FunctionType::get(llvm::Type::getVoidTy(mContext), {mPointer}, false);
    mReraiser =
        mModule.getOrInsertFunction(IntrinsicLinkName(Intrinsic::RuntimeReraiseException), routine);
    mLock = mModule.getOrInsertFunction(IntrinsicLinkName(Intrinsic::RuntimeLockObject), routine);
    // Twins are made in the module's order, not in that of their addresses, so that a script
    // compiles to the same code on every run.
    std::vector<llvm::Function*> raising;
    for (llvm::Function& function : mModule) {
      if (mRaising.contains(&function)) raising.push_back(&function);
    }
    for (llvm::Function* function : raising) MakeTwin(*function);
    // The calls are gathered first because rewriting splits blocks and erases calls, which would
    // upset a walk over the instructions. Splitting only moves an instruction to another block, so
    // the pointers gathered here stay good.
    std::vector<llvm::CallBase*> sites;
    for (llvm::Function& function : mModule) {
      // By now this function is only the wrapper around its twin. The twins themselves were added
      // to the module by MakeTwin, so this loop visits their bodies.
      if (mTwins.contains(&function)) continue;
      for (llvm::Instruction& instruction : llvm::instructions(function)) {
        if (auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction)) sites.push_back(call);
      }
    }
    for (llvm::CallBase* call : sites) Rewrite(*call);
    return true;
  }

 private:
  // Null for an indirect call, and for a call whose type differs from the function's, since its
  // arguments and result would not fit the twin.
  llvm::Function* DirectCallee(const llvm::CallBase& call) const {
    auto* callee = llvm::dyn_cast<llvm::Function>(call.getCalledOperand());
    return callee && callee->getFunctionType() == call.getFunctionType() ? callee : nullptr;
  }

  bool IsRaise(const llvm::CallBase& call) const {
    const llvm::Function* callee = DirectCallee(call);
    return callee && call.arg_size() == 1 && (callee == mRaise || callee == mReraise);
  }

  // Local linkage is what MakeFunctionsPrivate gives a script's functions, so it has to run before
  // this pass; "% main" stays outside and gets no twin.
  static bool CanHaveTwin(const llvm::Function& function) {
    llvm::Type* result = function.getReturnType();
    return !function.isDeclaration() && function.hasLocalLinkage() && !function.isVarArg() &&
           !function.hasStructRetAttr() &&
           (result->isVoidTy() || result->isIntegerTy() || result->isFloatingPointTy() ||
            result->isPointerTy());
  }

  // To a fixed point: an exception leaves a function by a raise or a call outside any handler.
  void FindRaisingFunctions() {
    // Each round can add callers of functions found earlier. With h, g, f in module order, where h
    // calls g, g calls f and f raises, the rounds add f, then g, then h, and a fourth finds
    // nothing and ends the loop.
    for (bool grown = true; grown;) {
      grown = false;
      for (llvm::Function& function : mModule) {
        if (!CanHaveTwin(function) || mRaising.contains(&function)) continue;
        for (llvm::Instruction& instruction : llvm::instructions(function)) {
          // An invoke is no CallInst, so what it raises counts as handled here and does not make
          // the function a raising one.
          auto* call = llvm::dyn_cast<llvm::CallInst>(&instruction);
          if (call && (IsRaise(*call) || mRaising.contains(DirectCallee(*call)))) {
            mRaising.insert(&function);
            grown = true;
            break;
          }
        }
      }
    }
  }

  // Packs what a twin returns. A twin of a function without a result returns the bare pointer;
  // otherwise the result is field 0 and the exception field 1. A null result stands for the
  // exceptional return, where field 0 is poison.
  llvm::Value* Answer(llvm::IRBuilder<>& builder, llvm::Function& twin, llvm::Value* result,
                      llvm::Value* exception) {
    auto* pair = llvm::dyn_cast<llvm::StructType>(twin.getReturnType());
    if (!pair) return exception;
    if (!result) result = llvm::PoisonValue::get(pair->getElementType(0));
    llvm::Value* answer = builder.CreateInsertValue(llvm::PoisonValue::get(pair), result, 0);
    return builder.CreateInsertValue(answer, exception, 1);
  }

  void MakeTwin(llvm::Function& function) {
    llvm::Type* result = function.getReturnType();
    // A function returning i32 gets a twin returning {i32, ptr}, and a void one gets a twin
    // returning ptr.
    llvm::Type* answer = result->isVoidTy() ? static_cast<llvm::Type*>(mPointer)
                                            : llvm::StructType::get(mContext, {result, mPointer});
    auto* twin = llvm::Function::Create(
        llvm::FunctionType::get(answer, function.getFunctionType()->params(), false),
        function.getLinkage(), function.getName() + ".raising", mModule);
    twin->copyAttributesFrom(&function);
    // Attributes of the old return value, such as a zero extension, do not fit the new return
    // type.
    twin->setAttributes(function.getAttributes().removeAttributesAtIndex(
        mContext, llvm::AttributeList::ReturnIndex));
    // This moves the blocks without copying them, so the function is left empty until the wrapper
    // is built below, and the body must be turned over to the twin's arguments.
    twin->splice(twin->end(), &function);
    for (auto [from, to] : llvm::zip(function.args(), twin->args())) {
      from.replaceAllUsesWith(&to);
      to.takeName(&from);
    }
    std::vector<llvm::ReturnInst*> returns;
    for (llvm::BasicBlock& block : *twin) {
      if (auto* ret = llvm::dyn_cast<llvm::ReturnInst>(block.getTerminator()))
        returns.push_back(ret);
    }
    // Each normal return gains a null exception: "ret i32 7" becomes a return of {7, null}.
    for (llvm::ReturnInst* ret : returns) {
      llvm::IRBuilder<> builder(ret);
      builder.CreateRet(
          Answer(builder, *twin, ret->getReturnValue(), llvm::ConstantPointerNull::get(mPointer)));
      ret->eraseFromParent();
    }

    auto* entry = llvm::BasicBlock::Create(mContext, "entry", &function);
    auto* raised = llvm::BasicBlock::Create(mContext, "raised", &function);
    auto* done = llvm::BasicBlock::Create(mContext, "done", &function);
    llvm::IRBuilder<> builder(entry);
    std::vector<llvm::Value*> arguments;
    for (llvm::Argument& argument : function.args()) arguments.push_back(&argument);
    llvm::CallInst* call = builder.CreateCall(twin, arguments);
    call->setCallingConv(twin->getCallingConv());
    auto [value, exception] = Split(builder, call);
    builder.CreateCondBr(builder.CreateIsNull(exception), done, raised);
    builder.SetInsertPoint(raised);
    builder.CreateCall(mReraiser, {exception});
    builder.CreateUnreachable();
    builder.SetInsertPoint(done);
    value ? builder.CreateRet(value) : builder.CreateRetVoid();
    mTwins[&function] = twin;
    mIsTwin.insert(twin);
  }

  // The reverse of Answer: a null first value means that the function has no result.
  static std::pair<llvm::Value*, llvm::Value*> Split(llvm::IRBuilder<>& builder,
                                                     llvm::Value* answer) {
    if (!answer->getType()->isStructTy()) return {nullptr, answer};
    return {builder.CreateExtractValue(answer, 0), builder.CreateExtractValue(answer, 1)};
  }

  // The block after the take of the handler's exception, and the value that carries it there.
  llvm::PHINode* Handler(llvm::BasicBlock* landing) {
    auto known = mHandlers.find(landing);
    if (known != mHandlers.end()) return known->second;
    // The entry is made null at once, so a landing pad of another shape is remembered as refused.
    llvm::PHINode*& taken = mHandlers[landing];
    auto* pad = llvm::dyn_cast<llvm::LandingPadInst>(&landing->front());
    auto* pointer =
        pad ? llvm::dyn_cast_or_null<llvm::ExtractValueInst>(pad->getNextNode()) : nullptr;
    auto* take = pointer ? llvm::dyn_cast_or_null<llvm::CallInst>(pointer->getNextNode()) : nullptr;
    if (!mTake || !take || pointer->getAggregateOperand() != pad || pointer->getNumIndices() != 1 ||
        pointer->getIndices()[0] != 0 || DirectCallee(*take) != mTake ||
        take->getArgOperand(0) != pointer) {
      return nullptr;
    }
    // Only an unwind may enter a landing pad's block, so a returned exception needs an entry of
    // its own behind the take. The landing block keeps the pad, the pointer and the take, and
    // falls into the new block.
    llvm::BasicBlock* tail = landing->splitBasicBlock(take->getNextNode(), "handler");
    taken = llvm::PHINode::Create(mPointer, 2, "exception", tail->begin());
    // The uses are replaced before the take becomes an incoming value; the other way round, the
    // phi would end up feeding itself.
    take->replaceAllUsesWith(taken);
    taken->addIncoming(take, landing);
    return taken;
  }

  // Ends the block with the exception going where a throw at the call would take it.
  void Deliver(llvm::IRBuilder<>& builder, llvm::CallBase& call, llvm::Value* exception) {
    llvm::Function& function = *builder.GetInsertBlock()->getParent();
    if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(&call)) {
      llvm::PHINode* taken = Handler(invoke->getUnwindDest());
      taken->addIncoming(exception, builder.GetInsertBlock());
      builder.CreateBr(taken->getParent());
    } else if (mIsTwin.contains(&function)) {
      builder.CreateRet(Answer(builder, function, nullptr, exception));
    } else {
      // Reached only for a call of a twin from a function without one, since Rewrite leaves a
      // raise there alone.
      builder.CreateCall(mReraiser, {exception});
      builder.CreateUnreachable();
    }
  }

  void Rewrite(llvm::CallBase& call) {
    llvm::Function& function = *call.getFunction();
    auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(&call);
    auto* plain = llvm::dyn_cast<llvm::CallInst>(&call);
    // A musttail call must be followed directly by the return, which leaves no room for a test, so
    // it goes on calling the wrapper.
    if ((!invoke && !plain) || (plain && plain->isMustTailCall())) return;
    // Asking also splits the landing block, even if the call then turns out to be neither a raise
    // nor a call of a twinned function.
    if (invoke && !Handler(invoke->getUnwindDest())) return;
    if (IsRaise(call)) {
      if (!invoke && !mIsTwin.contains(&function)) return;
      RewriteRaise(call);
      return;
    }
    auto twin = mTwins.find(DirectCallee(call));
    if (twin != mTwins.end()) RewriteCall(call, *twin->second);
  }

  // A nil object goes on to the routine.
  void RewriteRaise(llvm::CallBase& call) {
    llvm::Value* exception = call.getArgOperand(0);
    llvm::BasicBlock* before = call.getParent();
    // The original call moves to the nil block and stays there; only the non-nil path leaves
    // without it.
    llvm::BasicBlock* nil = before->splitBasicBlock(&call, "nilRaised");
    auto* raised = llvm::BasicBlock::Create(mContext, "raised", before->getParent(), nil);
    before->getTerminator()->eraseFromParent();
    llvm::IRBuilder<> builder(before);
    builder.CreateCondBr(builder.CreateIsNull(exception), nil, raised);
    builder.SetInsertPoint(raised);
    // A raise must add the reference that the receiver will own, while a reraise already hands one
    // over.
    if (DirectCallee(call) == mRaise) builder.CreateCall(mLock, {exception});
    Deliver(builder, call, exception);
  }

  void RewriteCall(llvm::CallBase& call, llvm::Function& twin) {
    std::vector<llvm::Value*> arguments(call.arg_begin(), call.arg_end());
    // Read now and not when the calls were gathered, since rewriting an earlier call may have
    // split this one's block.
    llvm::BasicBlock* before = call.getParent();
    auto* raised = llvm::BasicBlock::Create(mContext, "raised", before->getParent());
    llvm::IRBuilder<> builder(&call);
    llvm::CallBase* direct;
    llvm::BasicBlock* after;
    if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(&call)) {
      auto* returned = llvm::BasicBlock::Create(mContext, "returned", before->getParent());
      after = invoke->getNormalDest();
      // The test gets a block of its own between the invoke and its normal destination, whose phis
      // must name that block as their predecessor.
      after->replacePhiUsesWith(before, returned);
      // It stays an invoke because host routines and indirect calls inside the twin can still
      // throw.
      direct = builder.CreateInvoke(&twin, returned, invoke->getUnwindDest(), arguments);
      builder.SetInsertPoint(returned);
    } else {
      direct = builder.CreateCall(&twin, arguments);
      // Here "returned" is the rest of the caller's block, whereas for an invoke it holds only the
      // test.
      after = before->splitBasicBlock(call.getNextNode(), "returned");
      before->getTerminator()->eraseFromParent();
      builder.SetInsertPoint(before);
    }
    direct->setCallingConv(call.getCallingConv());
    direct->setAttributes(
        call.getAttributes().removeAttributesAtIndex(mContext, llvm::AttributeList::ReturnIndex));
    auto [value, exception] = Split(builder, direct);
    builder.CreateCondBr(builder.CreateIsNull(exception), after, raised);
    if (value) call.replaceAllUsesWith(value);
    builder.SetInsertPoint(raised);
    Deliver(builder, call, exception);
    // The old call goes last, because Deliver still asks it for its handler. Until then an
    // invoke's block holds two terminators.
    call.eraseFromParent();
  }

  llvm::Module& mModule;
  llvm::LLVMContext& mContext;
  llvm::PointerType* mPointer;
  // These three are null when the module does not declare the routine; without the take, no
  // handler is recognised.
  llvm::Function* mRaise;
  llvm::Function* mReraise;
  llvm::Function* mTake;
  // Unlike mReraise, this one and mLock are declared on demand by Run, so they are unset before
  // it.
  llvm::FunctionCallee mReraiser;
  llvm::FunctionCallee mLock;
  std::set<llvm::Function*> mRaising;
  std::map<llvm::Function*, llvm::Function*> mTwins;  // from each function to its twin
  std::set<llvm::Function*> mIsTwin;
  std::map<llvm::BasicBlock*, llvm::PHINode*> mHandlers;  // null: a handler of another shape
};

}  // namespace

llvm::PreservedAnalyses ReturnedExceptionPass::run(llvm::Module& module,
                                                   llvm::ModuleAnalysisManager&) {
  return Rewriter(module).Run() ? llvm::PreservedAnalyses::none() : llvm::PreservedAnalyses::all();
}

}  // namespace korvel
