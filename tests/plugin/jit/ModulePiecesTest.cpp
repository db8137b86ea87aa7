// A large module split into pieces that translate side by side, and the pieces linked together.
#include "plugin/jit/ModulePieces.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <llvm/AsmParser/Parser.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>

namespace korvel {
namespace {

// A private step function of about `size` instructions, which reads the variable and the table.
std::string Step(int index, int size) {
  std::string text = "define private i64 @step" + std::to_string(index) + "(i64 %x) {\n";
  text += "  %v = load i64, ptr @counter\n  %t = load i64, ptr @table\n";
  text += "  %a0 = add i64 %x, %v\n";
  for (int i = 1; i < size; ++i) {
    text += "  %a" + std::to_string(i) + " = mul i64 %a" + std::to_string(i - 1) + ", " +
            std::to_string(index + i) + "\n";
  }
  text += "  %r = xor i64 %a" + std::to_string(size - 1) + ", %t\n";
  text += "  store i64 %r, ptr @counter\n  ret i64 %r\n}\n";
  return text;
}

// Steps of `size` instructions each, called in turn by the entry.
std::string StepsModule(int steps, int size) {
  std::string text =
      "@counter = internal global i64 1\n"
      "@table = private unnamed_addr constant i64 12345\n"
      "@0 = internal global i64 7\n";
  for (int index = 0; index < steps; ++index) text += Step(index, size);
  text += "define i64 @entry(i64 %x) {\n  %s = load i64, ptr @0\n  %c0 = add i64 %x, %s\n";
  for (int index = 0; index < steps; ++index) {
    text += "  %c" + std::to_string(index + 1) + " = call i64 @step" + std::to_string(index) +
            "(i64 %c" + std::to_string(index) + ")\n";
  }
  text += "  ret i64 %c" + std::to_string(steps) + "\n}\n";
  return text;
}

class ModulePiecesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
  }

  llvm::Module& Parse(const std::string& text) {
    llvm::SMDiagnostic error;
    module = llvm::parseAssemblyString(text, error, context);
    EXPECT_TRUE(module) << error.getMessage().str();
    if (!module) module = std::make_unique<llvm::Module>("empty", context);
    return *module;
  }

  // What the whole module's entry answers.
  uint64_t RunWhole(const std::string& text, uint64_t argument) {
    auto jit = llvm::cantFail(llvm::orc::LLJITBuilder().create());
    auto owned = std::make_unique<llvm::LLVMContext>();
    llvm::SMDiagnostic error;
    auto whole = llvm::parseAssemblyString(text, error, *owned);
    llvm::cantFail(
        jit->addIRModule(llvm::orc::ThreadSafeModule(std::move(whole), std::move(owned))));
    auto entry = llvm::cantFail(jit->lookup("entry"));
    return entry.toPtr<uint64_t (*)(uint64_t)>()(argument);
  }

  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> module;
};

TEST_F(ModulePiecesTest, ASmallModuleOrASingleThreadTranslatesWhole) {
  EXPECT_TRUE(SplitIntoPieces(Parse(StepsModule(5, 1600)), 1).definitions.empty());
  EXPECT_TRUE(SplitIntoPieces(Parse(StepsModule(1, 1500)), 8).definitions.empty());
  // No piece is smaller than the largest function.
  EXPECT_EQ(SplitIntoPieces(Parse(StepsModule(4, 2500)), 8).definitions.size(), 4U);
  EXPECT_TRUE(SplitIntoPieces(Parse(StepsModule(3, 100) + Step(9, 3000)), 8).definitions.empty());
}

TEST_F(ModulePiecesTest, EachDefinitionLandsInOnePiece) {
  const ModulePieces split = SplitIntoPieces(Parse(StepsModule(5, 1600)), 8);
  // About 8,000 instructions make four pieces.
  ASSERT_EQ(split.definitions.size(), 4U);
  std::map<std::string, int> pieces;
  for (const llvm::StringSet<>& names : split.definitions) {
    for (const auto& name : names) ++pieces[name.getKey().str()];
  }
  // Five steps, the entry, the variable and the unnamed one, which is now named; the constant is
  // copied where it is read instead.
  EXPECT_EQ(pieces.size(), 8U);
  for (const auto& [name, count] : pieces) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(pieces.count("table"), 0U);
  for (const llvm::GlobalValue& value : module->global_values()) {
    if (value.getName() != "table") {
      EXPECT_TRUE(value.hasExternalLinkage()) << value.getName().str();
    }
  }
}

TEST_F(ModulePiecesTest, ThePiecesLinkedTogetherComputeWhatTheWholeModuleDoes) {
  const std::string text = StepsModule(5, 1600);
  const uint64_t expected = RunWhole(text, 3);

  const ModulePieces split = SplitIntoPieces(Parse(text), 8);
  ASSERT_GE(split.definitions.size(), 2U);
  auto builder = llvm::cantFail(llvm::orc::JITTargetMachineBuilder::detectHost());
  auto jit = llvm::cantFail(llvm::orc::LLJITBuilder().create());
  for (unsigned index = 0; index < split.definitions.size(); ++index) {
    auto object = TranslatePiece(split, index, builder);
    ASSERT_TRUE(bool(object)) << llvm::toString(object.takeError());
    llvm::cantFail(jit->addObjectFile(std::move(*object)));
  }
  auto entry = llvm::cantFail(jit->lookup("entry"));
  EXPECT_EQ(entry.toPtr<uint64_t (*)(uint64_t)>()(3), expected);
}

}  // namespace
}  // namespace korvel
