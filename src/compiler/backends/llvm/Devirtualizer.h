// Turns virtual calls into direct ones where the class hierarchy allows it: a call through a
// vtable slot goes straight to the method's function when no class overrides the method. It finds
// the calls by the "kv.vcall" metadata that the back end gives every virtual call, and runs on the
// module of one compilation, after LLVM's own optimisation, with that compilation's symbols.
//
// This header spares its users LLVM's pass headers, which are slow to compile.
#pragma once

namespace llvm {
class Module;
template <typename IRUnitT, typename... ExtraArgTs>
class AnalysisManager;
template <typename IRUnitT, typename AnalysisManagerT, typename... ExtraArgTs>
class PassManager;
}  // namespace llvm

namespace korvel {

class GlobalSymbolTable;

// LLVM's llvm::ModulePassManager.
using ModulePasses = llvm::PassManager<llvm::Module, llvm::AnalysisManager<llvm::Module>>;

// Appends the devirtualizer to a module pipeline. The table is borrowed: it must outlive every run
// of the pipeline, and nothing may change it while one runs.
//
// The method of a slot that the call's class opens and no class of the table overrides becomes the
// callee: the module's function of the method's link name, declared as void () under that name
// when the module has none. The call keeps its own function type. A call whose class inherits the
// slot, or whose method something overrides, stays indirect.
void AddDevirtualizer(ModulePasses& passes, const GlobalSymbolTable& symbols);

}  // namespace korvel
