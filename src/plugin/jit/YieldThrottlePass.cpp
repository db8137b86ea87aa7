#include "plugin/jit/YieldThrottlePass.h"

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/IR/Module.h>

namespace korvel {

namespace {

// The rare part of a call: reads the counter, yields once it has passed the deadline, and returns
// the calls to count down before the next read. It leaves the count to the caller, so that a loop
// that calls nothing else may keep the count in a register.
llvm::Function* MakeClockCheck(llvm::Module& module, llvm::Function* yield) {
  llvm::LLVMContext& context = module.getContext();
  llvm::Type* cycles = llvm::Type::getInt64Ty(context);
  auto* deadline =
      llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal("__gNextYieldTime", cycles));
  deadline->setLinkage(llvm::GlobalValue::InternalLinkage);
  deadline->setInitializer(llvm::ConstantInt::get(cycles, 0));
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
  llvm::Value* next = llvm::ConstantInt::get(calls, kYieldCallsBetweenReads - 1);
  llvm::Value* now = builder.CreateCall(counter);
  builder.CreateCondBr(builder.CreateICmpUGT(now, builder.CreateLoad(cycles, deadline)), due,
                       early);
  builder.SetInsertPoint(early);
  builder.CreateRet(next);
  builder.SetInsertPoint(due);
  builder.CreateCall(yield->getFunctionType(), yield)->setCallingConv(yield->getCallingConv());
  llvm::Value* after = builder.CreateCall(counter);
  builder.CreateStore(
      builder.CreateAdd(after, llvm::ConstantInt::get(cycles, kYieldIntervalCycles)), deadline);
  builder.CreateRet(next);
  return check;
}

// The two functions of the throttle, which alone call the yield function itself.
struct Throttle {
  llvm::Function* mCountDown;  // What each call does, small enough for the inliner to take in.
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
  llvm::Function* throttle =
      llvm::Function::Create(llvm::FunctionType::get(llvm::Type::getVoidTy(context), false),
                             llvm::GlobalValue::InternalLinkage, "__Yield", module);
  auto* entry = llvm::BasicBlock::Create(context, "entry", throttle);
  auto* counting = llvm::BasicBlock::Create(context, "countingDown", throttle);
  auto* reading = llvm::BasicBlock::Create(context, "readTheClock", throttle);

  llvm::IRBuilder<> builder(entry);
  llvm::Value* left = builder.CreateLoad(calls, countdown);
  builder.CreateCondBr(builder.CreateICmpEQ(left, llvm::ConstantInt::get(calls, 0)), reading,
                       counting, llvm::MDBuilder(context).createUnlikelyBranchWeights());
  builder.SetInsertPoint(counting);
  builder.CreateStore(builder.CreateSub(left, llvm::ConstantInt::get(calls, 1)), countdown);
  builder.CreateRetVoid();
  builder.SetInsertPoint(reading);
  builder.CreateStore(builder.CreateCall(check), countdown);
  builder.CreateRetVoid();
  return {throttle, check};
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
    for (llvm::Instruction& instruction : llvm::instructions(function)) {
      auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
      if (call and call->getCalledOperand() == yield) {
        call->setCalledFunction(throttle.mCountDown);
        call->setCallingConv(throttle.mCountDown->getCallingConv());
      }
    }
  }
  llvm::PreservedAnalyses preserved;
  preserved.preserveSet<llvm::CFGAnalyses>();
  return preserved;
}

}  // namespace korvel
