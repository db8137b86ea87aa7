// The floor that a one-line script's whole run is measured against: a process that starts LLVM's
// JIT, translates an empty function and calls it, and does nothing else.
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/TargetSelect.h>

#include <cstdio>
#include <memory>

int main() {
  llvm::InitializeNativeTarget();
  llvm::InitializeNativeTargetAsmPrinter();
  auto context = std::make_unique<llvm::LLVMContext>();
  auto module = std::make_unique<llvm::Module>("empty", *context);
  llvm::Function* function =
      llvm::Function::Create(llvm::FunctionType::get(llvm::Type::getVoidTy(*context), false),
                             llvm::Function::ExternalLinkage, "empty", module.get());
  llvm::IRBuilder<>(llvm::BasicBlock::Create(*context, "entry", function)).CreateRetVoid();

  auto jit = llvm::orc::LLJITBuilder().create();
  if (!jit) {
    std::fprintf(stderr, "%s\n", llvm::toString(jit.takeError()).c_str());
    return 1;
  }
  if (llvm::Error error =
          (*jit)->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(context)))) {
    std::fprintf(stderr, "%s\n", llvm::toString(std::move(error)).c_str());
    return 1;
  }
  auto address = (*jit)->lookup("empty");
  if (!address) {
    std::fprintf(stderr, "%s\n", llvm::toString(address.takeError()).c_str());
    return 1;
  }
  address->toPtr<void (*)()>()();
  return 0;
}
