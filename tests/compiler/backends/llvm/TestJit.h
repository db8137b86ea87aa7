// Runs generated modules for the back-end tests: a JIT that sees only the names it is given, with
// the string constants bound to records of their texts. The engine's own set-up is the plug-in's.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/backends/llvm/LLVMCodeStorage.h"

namespace llvm::orc {
class LLJIT;
}

namespace korvel {

class GlobalSymbolTable;

class TestJit {
 public:
  // Takes the module out of the storage, optimised first at LLVM's O2 when asked, then
  // devirtualized when given a symbol table, as the engine's pipeline does. Every function and
  // global is made visible by its name.
  TestJit(LLVMCodeStorage& storage, const std::map<std::string, void*>& symbols,
          bool optimize = false, const GlobalSymbolTable* devirtualize = nullptr);
  ~TestJit();

  // Null, with a test failure, for a name that does not resolve.
  void* Address(const std::string& name);
  template <typename F>
  F* Function(const std::string& name) {
    return reinterpret_cast<F*>(Address(name));
  }

 private:
  std::unique_ptr<llvm::orc::LLJIT> mJit;
  std::vector<KORVstring> mTexts;
};

// Optimises the module at LLVM's O2, then devirtualizes it when given a symbol table.
void Optimize(llvm::Module& module, const GlobalSymbolTable* devirtualize = nullptr);

// Runs the devirtualizer alone over the module.
void Devirtualize(llvm::Module& module, const GlobalSymbolTable& symbols);

// The module's verifier report; empty when the module is sound.
std::string VerifierReport(const llvm::Module& module);

}  // namespace korvel
