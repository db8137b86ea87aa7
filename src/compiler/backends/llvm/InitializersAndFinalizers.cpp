// The bodies of the module's "% initialize" and "% finalize", made after code generation from the
// names that the compilation recorded.
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Module.h>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "compiler/backends/llvm/LLVMCodeStorage.h"
#include "compiler/core/symbols/LinkNames.h"

namespace korvel {

namespace {

// A script's function lies under its module name; a name the module lacks is skipped.
void CallIfPresent(llvm::Module& module, llvm::IRBuilder<>& builder, const KORVstring& linkName) {
  llvm::Function* function = module.getFunction(ProgramSymbolName(linkName));
  if (!function) function = module.getFunction(linkName.CString());
  if (!function) return;
  builder.CreateCall(function->getFunctionType(), function)
      ->setCallingConv(function->getCallingConv());
}

void BuildBody(llvm::Module& module, const char* name, const StringMap<KORVstring>& functions,
               bool registerClasses) {
  llvm::LLVMContext& context = module.getContext();
  llvm::FunctionCallee callee = module.getOrInsertFunction(
      name, llvm::FunctionType::get(llvm::Type::getVoidTy(context), false));
  auto* function = llvm::cast<llvm::Function>(callee.getCallee());
  function->deleteBody();
  llvm::IRBuilder<> builder(llvm::BasicBlock::Create(context, "entry", function));
  if (registerClasses) {
    for (const KORVstring& className : BuiltInClassNames()) {
      CallIfPresent(module, builder, LookupFunctionName(className));
    }
  }
  StringMapIterator walk(functions);
  for (KORVstring function; walk.NextValue(function);) CallIfPresent(module, builder, function);
  builder.CreateRetVoid();
}

}  // namespace

void CreateInitializersAndFinalizers(const SmartRef<LLVMCodeStorage>& storage) {
  KV_ASSERT(storage.IsValid() and storage->Module());
  llvm::Module& module = *storage->Module();
  BuildBody(module, "% initialize", storage->mInitializerNames, true);
  BuildBody(module, "% finalize", storage->mFinalizerNames, false);
}

}  // namespace korvel
