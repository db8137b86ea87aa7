// Declares outside the sandbox, which the script classes never leave: the test compiles and
// translates the source as the engine does, without the sandbox, and runs it. The C library is
// called directly, by a name that the test binds, and as a Soft Declare, found when it is called;
// memory is read and written through a Ptr.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compiler/backends/llvm/LLVMCodeStorage.h"
#include "compiler/core/symbols/ModuleSymbol.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "compiler/driver/Compiler.h"
#include "compiler/miner/DeclarationParser.h"
#include "compiler/miner/Miner.h"
#include "plugin/CompileSetup.h"
#include "plugin/ScriptCompile.h"
#include "plugin/jit/ScriptJit.h"
#include "tests/plugin/PluginFixture.h"

namespace korvel {
namespace {

std::vector<int64_t> gRecorded;
void Record(int64_t value) { gRecorded.push_back(value); }

class Errors final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    codes.push_back(record.GetCode());
    return false;
  }
  std::vector<int32_t> codes;
};

class DeclaresTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    gRecorded.clear();
  }

  // Compiled outside the sandbox at the level and run; false when it did not compile.
  bool Run(const std::string& text, int32_t level) {
    CompileOptions options;
    options.mUseLLVM = true;
    options.mBuildTarget = HostBuildTarget();
    options.mIntrinsicNames = IntrinsicNames();
    options.mDataLayout = JitDataLayout();
    options.SetErrorListener(&errors);
    const KORVstring unit("Declares");
    const KORVstring source(std::string_view(text + "\n"), kEncodingASCII);
    Miner miner;
    const std::unique_ptr<UnitSymbol> constants =
        CreateTargetConstants(ScriptTargetFlags(), options.mBuildTarget);
    miner.Add(*constants, KORVstring());
    const std::unique_ptr<UnitSymbol> declarations =
        ParseDeclarationString(unit, source.CString(), &errors);
    if (!declarations) return false;
    miner.Add(*declarations, KORVstring());
    const std::unique_ptr<GlobalSymbolTable> symbols = miner.Resolve();
    SmartRef<CodeStorage> code = Compile(options, source, unit, symbols.get());
    if (!code.IsValid()) return false;
    JitBindings bindings = EngineJitBindings(*MakeHostEntryMap());
    // The direct calls' names; nothing else of the process is reached.
    bindings.mEntries.emplace_back("Record", reinterpret_cast<const void*>(&Record));
    bindings.mEntries.emplace_back(
        "labs", reinterpret_cast<const void*>(static_cast<long (*)(long)>(&::labs)));
    std::unique_ptr<CompiledProgram> program =
        CompiledProgram::Create(code.As<LLVMCodeStorage>(), level, bindings, &errors);
    if (!program) return false;
    uncaught.clear();
    // Outside the sandbox the program raises again what it did not catch.
    try {
      program->Run();
    } catch (const ScriptException& exception) {
      uncaught = ClassNameOf(exception.Exception());
    }
    return true;
  }

  Errors errors;
  // The class of the exception that the script did not catch; empty when none.
  std::string uncaught;
};

constexpr const char* kRecord = "Declare Sub Record Lib \"test\" (value As Int64)\n";

TEST_F(DeclaresTest, TheCLibraryIsCalledDirectlyAndAsASoftDeclare) {
  const std::string text =
      std::string(kRecord) +
      "Declare Function Magnitude Lib \"libc.so.6\" Alias \"labs\" "
      "(n As Int64) As Int64\n"
      "Soft Declare Function strlen Lib \"libc.so.6\" (s As CString) As Int64\n"
      "Record Magnitude(-42)\n"
      "Record strlen(\"seven!!\")\n"
      "Sub Inside()\n"
      "  Soft Declare Function abs Lib \"libc.so.6\" (n As Int32) As Int32\n"
      "  Record abs(-5)\n"
      "End Sub\n"
      "Inside\n";
  for (int32_t level = 0; level <= 2; ++level) {
    gRecorded.clear();
    ASSERT_TRUE(Run(text, level)) << level;
    EXPECT_EQ(gRecorded, (std::vector<int64_t>{42, 7, 5})) << level;
  }
  EXPECT_TRUE(errors.codes.empty());
  EXPECT_TRUE(handler.messages.empty());
}

// A function that the library lacks, or a library that is missing, raises where it is called, and
// again at the next call: a failed search is not remembered as an address.
TEST_F(DeclaresTest, ASoftDeclareThatIsNotFoundRaisesWhereItIsCalled) {
  for (const char* library : {"libc.so.6", "libkorvel-none.so"}) {
    const std::string text = std::string(kRecord) + "Soft Declare Sub Nowhere Lib \"" + library +
                             "\" ()\n"
                             "Record 1\n"
                             "Try\n"
                             "  Nowhere\n"
                             "Catch\n"
                             "  Record 2\n"
                             "End Try\n"
                             "Nowhere\n"
                             "Record 3\n";
    gRecorded.clear();
    ASSERT_TRUE(Run(text, 0)) << library;
    EXPECT_EQ(gRecorded, (std::vector<int64_t>{1, 2})) << library;
    EXPECT_EQ(uncaught, "FunctionNotFoundException") << library;
  }
}

TEST_F(DeclaresTest, APtrReadsAndWritesTheMemoryItPointsAt) {
  int64_t cells[3] = {5, -6, 7};
  const std::string text = std::string(kRecord) + "Dim p As Ptr = Ptr(" +
                           std::to_string(reinterpret_cast<intptr_t>(cells)) +
                           ")\n"
                           "Record p.Int64 + p.Int64(16)\n"
                           "p.Int64(8) = 99\n"
                           "p.Int32(20) = -1\n"
                           "Record p.Int32(8)\n";
  ASSERT_TRUE(Run(text, 1));
  EXPECT_EQ(gRecorded, (std::vector<int64_t>{12, 99}));
  EXPECT_EQ(cells[1], 99);
  EXPECT_EQ(cells[2], int64_t{7} | int64_t{-1} << 32);
}

}  // namespace
}  // namespace korvel
