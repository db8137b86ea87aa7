/*
 * Holds a compiled module together with its context and string constants until a caller takes the
 * module and context out or the storage is destroyed.
 */
#include "compiler/backends/llvm/LLVMCodeStorage.h"

#include <llvm/IR/GlobalVariable.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

namespace korvel {

LLVMCodeStorage::LLVMCodeStorage(const BuildTarget& target,
                                 std::unique_ptr<llvm::LLVMContext> context,
                                 std::unique_ptr<llvm::Module> module)
    : CodeStorage(target), mContext(std::move(context)), mModule(std::move(module)) {}

LLVMCodeStorage::~LLVMCodeStorage() {
  // The handles refer into the module, and the module into the context.
  mStringConstants.clear();
  mModule.reset();
  mContext.reset();
}

// Leaves mModule null, so Module() then answers null and the destructor no longer deletes the
// module.
std::unique_ptr<llvm::Module> LLVMCodeStorage::TakeModule() { return std::move(mModule); }

std::unique_ptr<llvm::LLVMContext> LLVMCodeStorage::TakeContext() { return std::move(mContext); }

void LLVMCodeStorage::AddStringConstant(const KORVstring& text, llvm::GlobalVariable* global) {
  mStringConstants.push_back({text, global});
}

}  // namespace korvel
