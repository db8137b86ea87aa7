/*
 * Turns a generated LLVM module into code that tests can call in their own process, with errors
 * reported as test failures. The constructor binds the outside names, takes the module from the
 * storage, runs the passes asked for, verifies the result of those passes and gives the module to
 * the JIT. Address then looks up what the module defines. Optimize and Devirtualize can also be
 * run alone, on a module that the caller keeps.
 */
#include "tests/compiler/backends/llvm/TestJit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>

#include "abi/RuntimeRecords.h"
#include "compiler/backends/llvm/Devirtualizer.h"

namespace korvel {

std::string VerifierReport(const llvm::Module& module) {
  std::string report;
  llvm::raw_string_ostream stream(report);
  // verifyModule returns true for a broken module. The IR is printed after its messages, so that a
  // failing test shows the code they refer to.
  if (llvm::verifyModule(module, &stream)) {
    stream << "\n";
    module.print(stream, nullptr);
  }
  return report;
}

void Devirtualize(llvm::Module& module, const GlobalSymbolTable& symbols) {
  llvm::ModuleAnalysisManager modules;
  // A pass manager asks for this analysis whenever it runs, so it must be registered even for a
  // single pass.
  modules.registerPass([] { return llvm::PassInstrumentationAnalysis(); });
  llvm::ModulePassManager passes;
  AddDevirtualizer(passes, symbols);
  passes.run(module, modules);
}

void Optimize(llvm::Module& module, const GlobalSymbolTable* devirtualize) {
  // Declared from the innermost level outwards, so that they are destroyed in the reverse order:
  // the outer managers hold results that refer to the inner ones.
  llvm::LoopAnalysisManager loops;
  llvm::FunctionAnalysisManager functions;
  llvm::CGSCCAnalysisManager cgscc;
  llvm::ModuleAnalysisManager modules;
  llvm::PassBuilder builder;
  builder.registerModuleAnalyses(modules);
  builder.registerCGSCCAnalyses(cgscc);
  builder.registerFunctionAnalyses(functions);
  builder.registerLoopAnalyses(loops);
  builder.crossRegisterProxies(loops, functions, cgscc, modules);
  llvm::ModulePassManager passes =
      builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2);
  if (devirtualize) AddDevirtualizer(passes, *devirtualize);
  passes.run(module, modules);
}

TestJit::TestJit(LLVMCodeStorage& storage, const std::map<std::string, void*>& symbols,
                 bool optimize, const GlobalSymbolTable* devirtualize) {
  // Runs once per process, before the first JIT is built, because the builder needs the native
  // target to be registered.
  static const bool initialized = [] {
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
    return true;
  }();
  (void)initialized;

  // The process's own symbols are left out, so a name not bound below fails to resolve instead of
  // finding a host function by chance.
  auto jit = llvm::orc::LLJITBuilder()
                 .setLinkProcessSymbolsByDefault(false)
                 .setPlatformSetUp(llvm::orc::setUpInactivePlatform)
                 .create();
  if (!jit) {
    ADD_FAILURE() << llvm::toString(jit.takeError());
    // mJit stays null, and Address then answers null for any name.
    return;
  }
  mJit = std::move(*jit);

  llvm::orc::SymbolMap bound;
  const auto bind = [&](const std::string& name, const void* address) {
    bound[mJit->mangleAndIntern(name)] = {llvm::orc::ExecutorAddr::fromPtr(address),
                                          llvm::JITSymbolFlags::Exported};
  };
  // bind assigns into a map, so the last address for a name wins: a caller's own "memcpy" or "sin"
  // is replaced by the ones below.
  for (const auto& [name, address] : symbols) bind(name, address);
  bind("memcpy", reinterpret_cast<const void*>(&memcpy));
  bind("memmove", reinterpret_cast<const void*>(&memmove));
  bind("memset", reinterpret_cast<const void*>(&memset));
  // The prologue's stack check calls it only below a stack limit, which these tests never set.
  bind(kFrameOverflowEntry, reinterpret_cast<const void*>(&std::abort));
  // What LLVM's code may call by itself.
  using Math = double (*)(double);
  bind("pow", reinterpret_cast<const void*>(static_cast<double (*)(double, double)>(&std::pow)));
  bind("sin", reinterpret_cast<const void*>(static_cast<Math>(&std::sin)));
  bind("cos", reinterpret_cast<const void*>(static_cast<Math>(&std::cos)));
  bind("exp", reinterpret_cast<const void*>(static_cast<Math>(&std::exp)));
  bind("log", reinterpret_cast<const void*>(static_cast<Math>(&std::log)));
  for (const LLVMCodeStorage::StringConstant& constant : storage.StringConstants()) {
    if (!constant.mGlobal) continue;
    // Generated code reads the text through the address bound here, long after this constructor,
    // so a string is held for the life of the TestJit.
    mTexts.push_back(constant.mText);
    bind(constant.mGlobal->getName().str(), constant.mText.Record());
  }
  if (llvm::Error error = mJit->getMainJITDylib().define(llvm::orc::absoluteSymbols(bound))) {
    ADD_FAILURE() << llvm::toString(std::move(error));
  }

  std::unique_ptr<llvm::Module> module = storage.TakeModule();
  // Lookup does not find symbols with local linkage. This must come before the passes, since O2
  // may drop an internal function that nothing calls.
  for (llvm::GlobalValue& value : module->global_values()) {
    if (!value.isDeclaration() and value.hasLocalLinkage()) {
      value.setLinkage(llvm::GlobalValue::ExternalLinkage);
    }
  }
  if (optimize) {
    // The passes take sizes and alignments from the data layout, so it must be the JIT's before
    // they run.
    module->setDataLayout(mJit->getDataLayout());
    Optimize(*module, devirtualize);
  } else if (devirtualize) {
    Devirtualize(*module, *devirtualize);
  }
  if (optimize or devirtualize) {
    const std::string report = VerifierReport(*module);
    EXPECT_TRUE(report.empty()) << report;
  }
  llvm::orc::ThreadSafeModule threadSafe(std::move(module), storage.TakeContext());
  if (llvm::Error error = mJit->addIRModule(std::move(threadSafe))) {
    ADD_FAILURE() << llvm::toString(std::move(error));
  }
}

TestJit::~TestJit() = default;

void* TestJit::Address(const std::string& name) {
  if (!mJit) return nullptr;
  // The module is compiled on the first lookup of something in it, so an outside name that was
  // never bound shows up here, not in the constructor.
  auto address = mJit->lookup(name);
  if (!address) {
    ADD_FAILURE() << llvm::toString(address.takeError());
    return nullptr;
  }
  return address->toPtr<void*>();
}

}  // namespace korvel
