// What the back-end tests share: generating a hand-built program into a module that must pass the
// verifier, and run-time routines that stand in for the host's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "compiler/backends/llvm/LLVMBackend.h"
#include "compiler/backends/llvm/LLVMCodeStorage.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "tests/compiler/backends/llvm/TacProgram.h"
#include "tests/compiler/backends/llvm/TestJit.h"

namespace korvel {

inline SmartRef<LLVMCodeStorage> GenerateModule(const TacProgram& program,
                                                bool compactCounting = false) {
  std::unique_ptr<CodeGenerator> generator =
      NewLLVMCodeGenerator(BuildTarget(kX86_64, 2), {}, compactCounting);
  generator->SetIntrinsicNames(IntrinsicNames());
  SmartRef<CodeStorage> storage =
      generator->Generate(KORVstring("Test"), &program.Block(),
                          SmartRef<LocalTableRegistry>(std::make_unique<LocalTableRegistry>()));
  if (!storage.IsValid() or !storage->IsLLVM()) {
    ADD_FAILURE() << "no LLVM code";
    return {};
  }
  SmartRef<LLVMCodeStorage> code = storage.As<LLVMCodeStorage>();
  const std::string report = VerifierReport(*code->Module());
  EXPECT_TRUE(report.empty()) << report;
  return code;
}

// The host's run-time routines as the tests need them, by link name.
std::map<std::string, void*> StubRoutines();

// Runs the checks on the program's code as generated, and again after LLVM's optimisation.
template <typename Checks>
void AtEachLevel(const TacProgram& program, const std::map<std::string, void*>& routines,
                 Checks checks) {
  for (bool optimize : {false, true}) {
    SCOPED_TRACE(optimize ? "optimised" : "as generated");
    SmartRef<LLVMCodeStorage> code = GenerateModule(program);
    ASSERT_TRUE(code.IsValid());
    TestJit jit(*code, routines, optimize);
    checks(jit);
  }
}

}  // namespace korvel
