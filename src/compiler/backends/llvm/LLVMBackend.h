// What the rest of the system sees of the LLVM back end, without LLVM's headers.
#pragma once

#include <memory>
#include <string>

#include "compiler/backends/CodeGenerator.h"
#include "support/SmartRef.h"

namespace korvel {

class LLVMCodeStorage;

// The back end for a target, building modules of the given data layout (LLVM's default when
// empty). The engine passes its JIT's layout, so that optimisation sees the machine it runs on.
std::unique_ptr<CodeGenerator> NewLLVMCodeGenerator(const BuildTarget& target,
                                                    std::string dataLayout = {});

// The name under which a script's function or global of this link name lies in the module.
std::string LLVMSymbolName(const KORVstring& linkName);

// Gives the module's "% initialize" and "% finalize" their bodies, replacing any they had: the
// first registers the built-in classes that the module uses and calls the recorded initializers,
// the second calls the recorded finalizers, each in the order recorded.
void CreateInitializersAndFinalizers(const SmartRef<LLVMCodeStorage>& storage);

}  // namespace korvel
