// The optimisation pipeline of a script's module.
#pragma once

namespace llvm {
class Module;
class TargetMachine;
}  // namespace llvm

namespace korvel {

class GlobalSymbolTable;

// The standard pipeline, at its first level for Low and its second for High, where a loop is also
// split on a test of what it does not change, with the inliner, which leaves the calls that
// KeepLoopsOutOfLine marks; then the devirtualizer, given the classes (which may be null); then
// the yield throttle. The target machine, which may be null, tells the pipeline the costs of the
// machine that the code is for. Functions marked "optnone" are passed over.
void OptimizeModule(llvm::Module& module, bool high, llvm::TargetMachine* machine,
                    const GlobalSymbolTable* classes);

}  // namespace korvel
