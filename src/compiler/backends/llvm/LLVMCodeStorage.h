// The result of the LLVM back end: the module of one compilation with the context it lives in, and
// the string constants that the engine must give run-time string records before the code runs.
#pragma once

#include <memory>
#include <vector>

#include <llvm/IR/ValueHandle.h>

#include "compiler/backends/CodeStorage.h"

namespace llvm {
class LLVMContext;
class Module;
}  // namespace llvm

namespace korvel {

class LLVMCodeStorage final : public CodeStorage {
 public:
  // One external global of the module's string record type per distinct text. The handle goes
  // null if optimisation removes the global.
  struct StringConstant {
    KORVstring mText;
    llvm::WeakVH mGlobal;
  };

  LLVMCodeStorage(const BuildTarget& target, std::unique_ptr<llvm::LLVMContext> context,
                  std::unique_ptr<llvm::Module> module);
  ~LLVMCodeStorage() override;

  bool IsMachineCode() const override { return false; }
  bool IsLLVM() const override { return true; }

  // Null once taken.
  llvm::Module* Module() const { return mModule.get(); }
  llvm::LLVMContext* Context() const { return mContext.get(); }
  // The JIT takes both; the module must go first, or with its context.
  std::unique_ptr<llvm::Module> TakeModule();
  std::unique_ptr<llvm::LLVMContext> TakeContext();

  // The generator adds each text once; texts differ in their letters, their case or their encoding.
  void AddStringConstant(const KORVstring& text, llvm::GlobalVariable* global);
  const std::vector<StringConstant>& StringConstants() const { return mStringConstants; }

 private:
  std::unique_ptr<llvm::LLVMContext> mContext;
  std::unique_ptr<llvm::Module> mModule;
  std::vector<StringConstant> mStringConstants;
};

}  // namespace korvel
