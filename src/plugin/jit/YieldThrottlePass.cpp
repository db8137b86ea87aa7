#include "plugin/jit/YieldThrottlePass.h"

#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/Module.h>

namespace korvel {

namespace {

llvm::Function* MakeThrottle(llvm::Module& module, llvm::Function* yield) {
  llvm::LLVMContext& context = module.getContext();
  llvm::Type* cycles = llvm::Type::getInt64Ty(context);
  auto* deadline =
      llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal("__gNextYieldTime", cycles));
  deadline->setLinkage(llvm::GlobalValue::InternalLinkage);
  deadline->setInitializer(llvm::ConstantInt::get(cycles, 0));
  // Calls left before the cycle counter is read again; 0 at first, so that the first call reads it.
  llvm::Type* calls = llvm::Type::getInt32Ty(context);
  auto* countdown =
      llvm::cast<llvm::GlobalVariable>(module.getOrInsertGlobal("__gYieldCountdown", calls));
  countdown->setLinkage(llvm::GlobalValue::InternalLinkage);
  countdown->setInitializer(llvm::ConstantInt::get(calls, 0));
  llvm::Function* counter =
      llvm::Intrinsic::getDeclaration(&module, llvm::Intrinsic::readcyclecounter);
  llvm::Function* throttle =
      llvm::Function::Create(llvm::FunctionType::get(llvm::Type::getVoidTy(context), false),
                             llvm::GlobalValue::InternalLinkage, "__Yield", module);
  auto* entry = llvm::BasicBlock::Create(context, "entry", throttle);
  auto* counting = llvm::BasicBlock::Create(context, "countingDown", throttle);
  auto* check = llvm::BasicBlock::Create(context, "readTheClock", throttle);
  auto* early = llvm::BasicBlock::Create(context, "noNeedToYield", throttle);
  auto* due = llvm::BasicBlock::Create(context, "needsToYield", throttle);

  llvm::IRBuilder<> builder(entry);
  llvm::Value* left = builder.CreateLoad(calls, countdown);
  builder.CreateCondBr(builder.CreateICmpEQ(left, llvm::ConstantInt::get(calls, 0)), check,
                       counting);
  builder.SetInsertPoint(counting);
  builder.CreateStore(builder.CreateSub(left, llvm::ConstantInt::get(calls, 1)), countdown);
  builder.CreateRetVoid();
  builder.SetInsertPoint(check);
  builder.CreateStore(llvm::ConstantInt::get(calls, kYieldCallsBetweenReads - 1), countdown);
  llvm::Value* now = builder.CreateCall(counter);
  llvm::Value* next = builder.CreateLoad(cycles, deadline);
  builder.CreateCondBr(builder.CreateICmpUGT(now, next), due, early);
  builder.SetInsertPoint(early);
  builder.CreateRetVoid();
  builder.SetInsertPoint(due);
  builder.CreateCall(yield->getFunctionType(), yield)->setCallingConv(yield->getCallingConv());
  llvm::Value* after = builder.CreateCall(counter);
  builder.CreateStore(
      builder.CreateAdd(after, llvm::ConstantInt::get(cycles, kYieldIntervalCycles)), deadline);
  builder.CreateRetVoid();
  return throttle;
}

}  // namespace

llvm::PreservedAnalyses YieldThrottlePass::run(llvm::Module& module, llvm::ModuleAnalysisManager&) {
  llvm::Function* yield = module.getFunction(mYieldName);
  // A yield function of another prototype than the host's is not one that this pass can stand in
  // for.
  if (!yield or !yield->getReturnType()->isVoidTy() or yield->arg_size() != 0) {
    return llvm::PreservedAnalyses::all();
  }
  llvm::Function* throttle = MakeThrottle(module, yield);
  for (llvm::Function& function : module) {
    if (&function == throttle) continue;
    for (llvm::Instruction& instruction : llvm::instructions(function)) {
      auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
      if (call and call->getCalledOperand() == yield) {
        call->setCalledFunction(throttle);
        call->setCallingConv(throttle->getCallingConv());
      }
    }
  }
  llvm::PreservedAnalyses preserved;
  preserved.preserveSet<llvm::CFGAnalyses>();
  return preserved;
}

}  // namespace korvel
