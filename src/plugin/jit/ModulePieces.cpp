#include "plugin/jit/ModulePieces.h"

#include <algorithm>
#include <map>

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/ExecutionEngine/Orc/CompileUtils.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instruction.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>

namespace korvel {

namespace {

using llvm::Function;
using llvm::GlobalValue;
using llvm::GlobalVariable;

// A constant that no code compares by address can be copied into each piece that reads it.
bool IsCopiedConstant(const GlobalValue& value) {
  const auto* variable = llvm::dyn_cast<GlobalVariable>(&value);
  return variable and variable->hasInitializer() and variable->isConstant() and
         variable->hasLocalLinkage() and variable->hasGlobalUnnamedAddr();
}

// The first function whose code uses the value, directly or through constant expressions.
const Function* FirstFunctionUsing(const llvm::Value& value) {
  for (const llvm::User* user : value.users()) {
    if (const auto* instruction = llvm::dyn_cast<llvm::Instruction>(user)) {
      return instruction->getFunction();
    }
    if (llvm::isa<llvm::ConstantExpr>(user)) {
      if (const Function* function = FirstFunctionUsing(*user)) return function;
    }
  }
  return nullptr;
}

// Every definition that a piece may have to name gets a name and external linkage; each piece's
// code reaches its own definitions directly.
void ExposeDefinitions(llvm::Module& module) {
  for (GlobalValue& value : module.global_values()) {
    if (value.isDeclaration() or IsCopiedConstant(value)) continue;
    if (!value.hasName()) value.setName("% piece value");
    if (value.hasLocalLinkage()) value.setLinkage(GlobalValue::ExternalLinkage);
    value.setVisibility(GlobalValue::DefaultVisibility);
    value.setDSOLocal(true);
  }
}

// The piece of each definition: functions by size, the largest first, each to the piece that has
// least, and variables with the first function that uses them.
std::vector<llvm::StringSet<>> ShareOut(
    const std::vector<std::pair<unsigned, const Function*>>& functions, const llvm::Module& module,
    unsigned pieces) {
  std::vector<llvm::StringSet<>> definitions(pieces);
  std::map<const Function*, unsigned> pieceOf;
  std::vector<unsigned> sizes(pieces, 0);
  for (const auto& [size, function] : functions) {
    const auto smallest = std::ranges::min_element(sizes);
    const auto piece = static_cast<unsigned>(smallest - sizes.begin());
    pieceOf[function] = piece;
    definitions[piece].insert(function->getName());
    *smallest += size + 1;
  }
  for (const GlobalVariable& variable : module.globals()) {
    if (variable.isDeclaration() or IsCopiedConstant(variable)) continue;
    const Function* user = FirstFunctionUsing(variable);
    definitions[user ? pieceOf[user] : 0].insert(variable.getName());
  }
  return definitions;
}

// Leaves in the module what the piece defines, and of the rest only declarations, which may lie
// anywhere in memory; then loads the bodies of the piece's functions.
llvm::Error KeepPiece(llvm::Module& module, const llvm::StringSet<>& defined) {
  for (Function& function : module) {
    if (!function.isDeclaration() and !defined.contains(function.getName())) function.deleteBody();
  }
  for (GlobalVariable& variable : module.globals()) {
    if (variable.isDeclaration() or IsCopiedConstant(variable)) continue;
    if (!defined.contains(variable.getName())) {
      variable.setInitializer(nullptr);
      variable.setLinkage(GlobalValue::ExternalLinkage);
    }
  }
  for (GlobalValue& value : module.global_values()) {
    if (value.isDeclaration()) value.setDSOLocal(false);
  }
  if (llvm::Error error = module.materializeAll()) return error;
  // The copies of constants that none of the piece's functions reads.
  for (GlobalVariable& variable : llvm::make_early_inc_range(module.globals())) {
    if (IsCopiedConstant(variable) and variable.use_empty()) variable.eraseFromParent();
  }
  return llvm::Error::success();
}

}  // namespace

ModulePieces SplitIntoPieces(llvm::Module& module, unsigned threads) {
  std::vector<std::pair<unsigned, const Function*>> functions;
  unsigned instructions = 0;
  for (const Function& function : module) {
    if (function.isDeclaration()) continue;
    functions.emplace_back(function.getInstructionCount(), &function);
    instructions += functions.back().first;
  }
  std::ranges::stable_sort(functions, std::greater{}, &std::pair<unsigned, const Function*>::first);
  const unsigned least =
      std::max(kInstructionsPerPiece, functions.empty() ? 0 : functions[0].first);
  const unsigned pieces = std::min({threads, kMostPieces, instructions / least});
  if (pieces < 2) return {};

  ExposeDefinitions(module);
  ModulePieces split;
  split.definitions = ShareOut(functions, module, pieces);
  llvm::raw_svector_ostream out(split.bitcode);
  llvm::WriteBitcodeToFile(module, out);
  return split;
}

llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>> TranslatePiece(
    const ModulePieces& pieces, unsigned index, llvm::orc::JITTargetMachineBuilder builder) {
  llvm::LLVMContext context;
  auto module = llvm::getLazyBitcodeModule(
      llvm::MemoryBufferRef(llvm::StringRef(pieces.bitcode.data(), pieces.bitcode.size()), "piece"),
      context);
  if (!module) return module.takeError();
  if (llvm::Error error = KeepPiece(**module, pieces.definitions[index])) return error;
  auto machine = builder.createTargetMachine();
  if (!machine) return machine.takeError();
  llvm::orc::SimpleCompiler translate(**machine);
  return translate(**module);
}

}  // namespace korvel
