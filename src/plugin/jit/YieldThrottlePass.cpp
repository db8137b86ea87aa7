#include "plugin/jit/YieldThrottlePass.h"

#include <vector>

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/IR/Module.h>
#include <llvm/Transforms/Utils/BasicBlockUtils.h>

namespace korvel {

namespace {

// The rare part of a call: reads the counter, yields once it has passed the deadline, and returns
// the calls to count down before the next read: a batch while the last one took a small share of
// the interval, none after a slow one. It leaves the count to the caller, so that a loop that
// calls nothing else may keep the count in a register.
llvm::Function* MakeClockCheck(llvm::Module& module, llvm::Function* yield) {
  llvm::LLVMContext& context = module.getContext();
  llvm::Type* cycles = llvm::Type::getInt64Ty(context);
  const auto cycleGlobal = [&](const char* name) {
    auto* global = llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal(name, cycles));
    global->setLinkage(llvm::GlobalValue::InternalLinkage);
    global->setInitializer(llvm::ConstantInt::get(cycles, 0));
    return global;
  };
  llvm::GlobalVariable* deadline = cycleGlobal("__gNextYieldTime");
  llvm::GlobalVariable* lastRead = cycleGlobal("__gLastClockRead");
  llvm::Function* counter =
      llvm::Intrinsic::getDeclaration(&module, llvm::Intrinsic::readcyclecounter);
  llvm::Type* calls = llvm::Type::getInt32Ty(context);
  llvm::Function* check =
      llvm::Function::Create(llvm::FunctionType::get(calls, false),
                             llvm::GlobalValue::InternalLinkage, "__YieldCheckClock", module);
  check->addFnAttr(llvm::Attribute::NoInline);
  check->addFnAttr(llvm::Attribute::Cold);
  auto* entry = llvm::BasicBlock::Create(context, "readTheClock", check);
  auto* early = llvm::BasicBlock::Create(context, "noNeedToYield", check);
  auto* due = llvm::BasicBlock::Create(context, "needsToYield", check);

  llvm::IRBuilder<> builder(entry);
  llvm::Value* now = builder.CreateCall(counter);
  llvm::Value* elapsed = builder.CreateSub(now, builder.CreateLoad(cycles, lastRead));
  builder.CreateStore(now, lastRead);
  llvm::Value* cheap = builder.CreateICmpULT(
      elapsed, llvm::ConstantInt::get(cycles, kYieldIntervalCycles / kYieldCallsBetweenReads));
  llvm::Value* next =
      builder.CreateSelect(cheap, llvm::ConstantInt::get(calls, kYieldCallsBetweenReads - 1),
                           llvm::ConstantInt::get(calls, 0));
  builder.CreateCondBr(builder.CreateICmpUGT(now, builder.CreateLoad(cycles, deadline)), due,
                       early);
  builder.SetInsertPoint(early);
  builder.CreateRet(next);
  builder.SetInsertPoint(due);
  builder.CreateCall(yield->getFunctionType(), yield)->setCallingConv(yield->getCallingConv());
  // The host's time in the yield is not the script's.
  llvm::Value* after = builder.CreateCall(counter);
  builder.CreateStore(after, lastRead);
  builder.CreateStore(
      builder.CreateAdd(after, llvm::ConstantInt::get(cycles, kYieldIntervalCycles)), deadline);
  builder.CreateRet(next);
  return check;
}

// The parts of the throttle. The count in memory is what a function that yields hands to the code
// it calls and takes back from it.
struct Throttle {
  llvm::GlobalVariable* mCount;
  llvm::Function* mCountDown;  // What each call does to the copy, always taken in by the inliner.
  llvm::Function* mCheckClock;
};

Throttle MakeThrottle(llvm::Module& module, llvm::Function* yield) {
  llvm::LLVMContext& context = module.getContext();
  // Calls left before the cycle counter is read again; 0 at first, so that the first call reads it.
  llvm::Type* calls = llvm::Type::getInt32Ty(context);
  auto* countdown =
      llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal("__gYieldCountdown", calls));
  countdown->setLinkage(llvm::GlobalValue::InternalLinkage);
  countdown->setInitializer(llvm::ConstantInt::get(calls, 0));
  llvm::Function* check = MakeClockCheck(module, yield);
  llvm::Type* address = llvm::PointerType::getUnqual(context);
  llvm::Function* throttle = llvm::Function::Create(
      llvm::FunctionType::get(llvm::Type::getVoidTy(context), {address}, false),
      llvm::GlobalValue::InternalLinkage, "__Yield", module);
  throttle->addFnAttr(llvm::Attribute::AlwaysInline);
  auto* entry = llvm::BasicBlock::Create(context, "entry", throttle);
  auto* counting = llvm::BasicBlock::Create(context, "countingDown", throttle);
  auto* reading = llvm::BasicBlock::Create(context, "readTheClock", throttle);

  llvm::IRBuilder<> builder(entry);
  llvm::Value* copy = throttle->getArg(0);
  llvm::Value* left = builder.CreateLoad(calls, copy);
  builder.CreateCondBr(builder.CreateICmpEQ(left, llvm::ConstantInt::get(calls, 0)), reading,
                       counting, llvm::MDBuilder(context).createUnlikelyBranchWeights());
  builder.SetInsertPoint(counting);
  builder.CreateStore(builder.CreateSub(left, llvm::ConstantInt::get(calls, 1)), copy);
  builder.CreateRetVoid();
  builder.SetInsertPoint(reading);
  builder.CreateStore(builder.CreateCall(check), copy);
  builder.CreateRetVoid();
  return {countdown, throttle, check};
}

// Gives the function a copy of the count, loaded on entry, handed over around every call that may
// count too (any call of script code or the host, since either may run a script), and stored on
// return. A copy that a callee's exception leaves stale holds what this function counted down to
// itself, so it still reaches 0; and a run that starts from 0 in memory still yields at once.
void CountInACopy(llvm::Function& function, const Throttle& throttle,
                  const std::vector<llvm::CallBase*>& yields) {
  llvm::Type* calls = throttle.mCount->getValueType();
  llvm::IRBuilder<> builder(&*function.getEntryBlock().getFirstInsertionPt());
  llvm::AllocaInst* copy = builder.CreateAlloca(calls, nullptr, "yieldCountdown");
  builder.CreateStore(builder.CreateLoad(calls, throttle.mCount), copy);
  const auto handOver = [&](llvm::Instruction* before) {
    builder.SetInsertPoint(before);
    builder.CreateStore(builder.CreateLoad(calls, copy), throttle.mCount);
  };
  const auto takeBack = [&](llvm::Instruction* before) {
    builder.SetInsertPoint(before);
    builder.CreateStore(builder.CreateLoad(calls, throttle.mCount), copy);
  };

  for (llvm::CallBase* yield : yields) {
    builder.SetInsertPoint(yield);
    llvm::CallBase* countDown = nullptr;
    if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(yield)) {
      countDown = builder.CreateInvoke(throttle.mCountDown, invoke->getNormalDest(),
                                       invoke->getUnwindDest(), {copy});
    } else {
      countDown = builder.CreateCall(throttle.mCountDown, {copy});
    }
    countDown->setDebugLoc(yield->getDebugLoc());
    yield->eraseFromParent();
  }

  std::vector<llvm::Instruction*> returns;
  std::vector<llvm::CallBase*> others;
  for (llvm::Instruction& instruction : llvm::instructions(function)) {
    if (llvm::isa<llvm::ReturnInst>(instruction)) returns.push_back(&instruction);
    auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
    if (call and !llvm::isa<llvm::IntrinsicInst>(call) and
        call->getCalledOperand() != throttle.mCountDown) {
      others.push_back(call);
    }
  }
  for (llvm::Instruction* exit : returns) handOver(exit);
  for (llvm::CallBase* call : others) {
    handOver(call);
    if (auto* invoke = llvm::dyn_cast<llvm::InvokeInst>(call)) {
      llvm::BasicBlock* normal = invoke->getNormalDest();
      if (!normal->getSinglePredecessor()) normal = llvm::SplitEdge(invoke->getParent(), normal);
      takeBack(&*normal->getFirstInsertionPt());
    } else {
      takeBack(call->getNextNode());
    }
  }
}

}  // namespace

llvm::PreservedAnalyses YieldThrottlePass::run(llvm::Module& module, llvm::ModuleAnalysisManager&) {
  llvm::Function* yield = module.getFunction(mYieldName);
  // A yield function of another prototype than the host's is not one that this pass can stand in
  // for.
  if (!yield or !yield->getReturnType()->isVoidTy() or yield->arg_size() != 0) {
    return llvm::PreservedAnalyses::all();
  }
  const Throttle throttle = MakeThrottle(module, yield);
  for (llvm::Function& function : module) {
    if (&function == throttle.mCountDown or &function == throttle.mCheckClock) continue;
    std::vector<llvm::CallBase*> yields;
    for (llvm::Instruction& instruction : llvm::instructions(function)) {
      auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
      if (call and call->getCalledOperand() == yield) yields.push_back(call);
    }
    if (!yields.empty()) CountInACopy(function, throttle, yields);
  }
  return llvm::PreservedAnalyses::none();
}

}  // namespace korvel
