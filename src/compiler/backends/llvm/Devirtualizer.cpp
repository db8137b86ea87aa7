#include "compiler/backends/llvm/Devirtualizer.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <llvm/IR/Analysis.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/Metadata.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/PassManager.h>
#include <llvm/Transforms/Utils/Local.h>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "compiler/core/symbols/ClassSymbol.h"
#include "compiler/core/symbols/MethodSymbol.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "support/Failure.h"

namespace korvel {

namespace {

// A vtable slot as a class opens it.
using OpenedSlot = std::pair<const ClassSymbol*, uint32_t>;

// The classes at the top of the table and inside its modules, at any depth. Classes hold no
// classes, so their members are not searched.
std::vector<const ClassSymbol*> CollectClassSymbols(const GlobalSymbolTable& symbols) {
  std::vector<const ClassSymbol*> classes;
  std::vector<const MemberSymbol*> tables{&symbols};
  while (!tables.empty()) {
    const MemberSymbol* table = tables.back();
    tables.pop_back();
    SymbolTableIterator walk(table->GetMemberTable());
    while (walk.Next()) {
      const Symbol* symbol = walk.Value();
      if (symbol->IsA(Symbol::kClass)) {
        classes.push_back(static_cast<const ClassSymbol*>(symbol));
      } else if (symbol->IsA(Symbol::kModule)) {
        tables.push_back(static_cast<const ModuleSymbol*>(symbol));
      }
    }
  }
  return classes;
}

// The class, this one or one above it, whose own method opened the slot: the last on the way up
// whose superclass has fewer slots.
const ClassSymbol* SlotOpener(const ClassSymbol* type, uint32_t slot) {
  for (const ClassSymbol* superclass = type->SuperclassSymbol();
       superclass and superclass->mSlotCount > slot; superclass = superclass->SuperclassSymbol()) {
    type = superclass;
  }
  return type;
}

// The methods that open a slot which no method of any class overrides, by the slot. Every class
// is seen before any slot is judged, so the order of the classes does not matter.
std::map<OpenedSlot, const MethodSymbol*> FindDevirtualizableMethods(
    const GlobalSymbolTable& symbols) {
  std::map<OpenedSlot, const MethodSymbol*> openers;
  std::vector<OpenedSlot> overridden;
  for (const ClassSymbol* type : CollectClassSymbols(symbols)) {
    const ClassSymbol* superclass = type->SuperclassSymbol();
    SymbolTableIterator walk(type->GetMemberTable());
    while (NextMethod(walk)) {
      const auto* method = static_cast<const MethodSymbol*>(walk.Value());
      if (method->GetDispatchMethod() != MethodSymbol::Vtable) continue;
      const uint32_t slot = method->GetSlot();
      if (superclass and slot < superclass->mSlotCount) {
        overridden.emplace_back(SlotOpener(superclass, slot), slot);
      } else {
        openers.try_emplace({type, slot}, method);
      }
    }
  }
  for (const OpenedSlot& slot : overridden) openers.erase(slot);
  return openers;
}

class Devirtualizer : public llvm::PassInfoMixin<Devirtualizer> {
 public:
  explicit Devirtualizer(const GlobalSymbolTable& symbols) : mSymbols(&symbols) {}

  llvm::PreservedAnalyses run(llvm::Module& module, llvm::ModuleAnalysisManager&) {
    const MethodsByTag methods = TaggedMethods();
    if (methods.empty()) return llvm::PreservedAnalyses::all();
    if (!Redirect(module, CallsToRedirect(module, methods))) return llvm::PreservedAnalyses::all();
    llvm::PreservedAnalyses kept;
    kept.preserveSet<llvm::CFGAnalyses>();
    return kept;
  }

 private:
  // By the class's link name and the slot, as the virtual call's tag gives them.
  using MethodsByTag = std::map<std::pair<std::string, uint32_t>, const MethodSymbol*>;
  using Redirection = std::pair<llvm::CallBase*, const MethodSymbol*>;

  MethodsByTag TaggedMethods() const {
    MethodsByTag methods;
    for (const auto& [slot, method] : FindDevirtualizableMethods(*mSymbols)) {
      methods.try_emplace({std::string(slot.first->GetLinkName().View()), slot.second}, method);
    }
    return methods;
  }

  // The tagged calls whose class and slot name a method that nothing overrides.
  static std::vector<Redirection> CallsToRedirect(llvm::Module& module,
                                                  const MethodsByTag& methods) {
    const unsigned tagKind = module.getContext().getMDKindID("kv.vcall");
    std::vector<Redirection> calls;
    for (llvm::Function& function : module) {
      for (llvm::Instruction& instruction : llvm::instructions(function)) {
        llvm::MDNode* tag = instruction.getMetadata(tagKind);
        if (!tag) continue;
        auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction);
        if (!KV_CHECK(call, "A virtual call's tag is on a call")) continue;
        if (const MethodSymbol* method = MethodForTag(*tag, methods)) {
          calls.emplace_back(call, method);
        }
      }
    }
    return calls;
  }

  static const MethodSymbol* MethodForTag(const llvm::MDNode& tag, const MethodsByTag& methods) {
    auto* className =
        tag.getNumOperands() == 2 ? llvm::dyn_cast<llvm::MDString>(tag.getOperand(0)) : nullptr;
    auto* slot =
        className ? llvm::mdconst::dyn_extract<llvm::ConstantInt>(tag.getOperand(1)) : nullptr;
    if (!KV_CHECK(slot, "A virtual call's tag names its class and slot")) return nullptr;
    auto found =
        methods.find({className->getString().str(), static_cast<uint32_t>(slot->getZExtValue())});
    return found == methods.end() ? nullptr : found->second;
  }

  // Answers whether any call now goes straight to its method.
  static bool Redirect(llvm::Module& module, const std::vector<Redirection>& calls) {
    bool changed = false;
    for (const auto& [call, method] : calls) {
      llvm::Function* target = MethodFunction(module, *method);
      if (!target) continue;
      // The slot's load, and the vtable's, serve nothing more.
      llvm::Value* loaded = call->getCalledOperand();
      call->setCalledOperand(target);
      llvm::RecursivelyDeleteTriviallyDeadInstructions(loaded);
      changed = true;
    }
    return changed;
  }

  // The method's function, declared when the module lacks it: the method is the host's, or another
  // module's. Null when the name is taken by something else.
  static llvm::Function* MethodFunction(llvm::Module& module, const MethodSymbol& method) {
    const KORVstring linkName = method.GetLinkName();
    if (llvm::Function* defined = module.getFunction(ProgramSymbolName(linkName))) return defined;
    const std::string name(linkName.View());
    if (llvm::GlobalValue* known = module.getNamedValue(name)) {
      return llvm::dyn_cast<llvm::Function>(known);
    }
    return llvm::Function::Create(
        llvm::FunctionType::get(llvm::Type::getVoidTy(module.getContext()), false),
        llvm::GlobalValue::ExternalLinkage, name, module);
  }

  const GlobalSymbolTable* mSymbols;
};

}  // namespace

void AddDevirtualizer(ModulePasses& passes, const GlobalSymbolTable& symbols) {
  passes.addPass(Devirtualizer(symbols));
}

}  // namespace korvel
