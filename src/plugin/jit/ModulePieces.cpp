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
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Transforms/Utils/ValueMapper.h>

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
std::map<const GlobalValue*, unsigned> ShareOut(const llvm::Module& module, unsigned pieces) {
  std::vector<std::pair<unsigned, const Function*>> functions;
  for (const Function& function : module) {
    if (!function.isDeclaration())
      functions.emplace_back(function.getInstructionCount(), &function);
  }
  std::ranges::stable_sort(functions, std::greater{}, &std::pair<unsigned, const Function*>::first);
  std::map<const GlobalValue*, unsigned> pieceOf;
  std::vector<unsigned> sizes(pieces, 0);
  for (const auto& [size, function] : functions) {
    const auto smallest = std::ranges::min_element(sizes);
    pieceOf[function] = static_cast<unsigned>(smallest - sizes.begin());
    *smallest += size + 1;
  }
  for (const GlobalVariable& variable : module.globals()) {
    if (variable.isDeclaration() or IsCopiedConstant(variable)) continue;
    const Function* user = FirstFunctionUsing(variable);
    pieceOf[&variable] = user ? pieceOf[user] : 0;
  }
  return pieceOf;
}

}  // namespace

std::vector<llvm::SmallVector<char, 0>> SplitIntoPieces(llvm::Module& module, unsigned threads) {
  unsigned instructions = 0;
  for (const Function& function : module) instructions += function.getInstructionCount();
  const unsigned pieces = std::min({threads, kMostPieces, instructions / kInstructionsPerPiece});
  if (pieces < 2) return {};

  ExposeDefinitions(module);
  const std::map<const GlobalValue*, unsigned> pieceOf = ShareOut(module, pieces);
  std::vector<llvm::SmallVector<char, 0>> bitcode(pieces);
  for (unsigned index = 0; index < pieces; ++index) {
    llvm::ValueToValueMapTy values;
    std::unique_ptr<llvm::Module> piece =
        llvm::CloneModule(module, values, [&](const GlobalValue* value) {
          if (IsCopiedConstant(*value)) return true;
          const auto found = pieceOf.find(value);
          return found != pieceOf.end() and found->second == index;
        });
    // What another piece defines may lie anywhere in memory.
    for (GlobalValue& value : piece->global_values()) {
      if (value.isDeclaration()) value.setDSOLocal(false);
    }
    llvm::raw_svector_ostream out(bitcode[index]);
    llvm::WriteBitcodeToFile(*piece, out);
  }
  return bitcode;
}

llvm::Expected<std::unique_ptr<llvm::MemoryBuffer>> TranslatePiece(
    llvm::StringRef bitcode, llvm::orc::JITTargetMachineBuilder builder) {
  llvm::LLVMContext context;
  auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "piece"), context);
  if (!module) return module.takeError();
  auto machine = builder.createTargetMachine();
  if (!machine) return machine.takeError();
  llvm::orc::SimpleCompiler translate(**machine);
  return translate(**module);
}

}  // namespace korvel
