/*
 * Drives the base code generator with a small subclass that writes just enough bytes to show how
 * functions and imports are handled. The fixture collects TAC lines in a block, and Generate walks
 * them, calling one tac_ method per line. An import waits in a pending list while its function is
 * open, can be shifted there, and moves into the function when Leave closes it. The tests look at
 * the finished storage, or at the error that the listener received.
 */
#include "compiler/backends/MachineCodeGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/tac/TacAddr.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

// Ignores every line.
class QuietGenerator : public MachineCodeGenerator {
 public:
  QuietGenerator() : MachineCodeGenerator(BuildTarget(kI386, 2)) {}
  // mFunc is invalid while no function is open, and the length then counts as 0.
  uint32_t CodeBufferLength() const override { return mFunc.IsValid() ? mFunc->Length() : 0; }

// Opcodes.def expands this macro for its opcodes, so the generator gets an empty override for each
// one listed there.
#define TAC_OPCODE(name, ...) \
  void tac_##name(const TacLine&) override {}
#include "compiler/core/tac/Opcodes.def"
};

// Enter opens the function named by operand A and Leave finishes it with its imports. Call writes
// a 5-byte call whose field an import names; Nop places the code written so far behind a 3-byte
// prologue, as a function's end does.
class SketchGenerator final : public QuietGenerator {
 public:
  void tac_Enter(const TacLine& line) override { NewFunction(line.opA->GetValue().String()); }
  // The imports go into mFunc while it is still the open function; FinishFunction comes after
  // that.
  void tac_Leave(const TacLine&) override {
    MakeImportListPermanent(mFunc.Get());
    FinishFunction();
  }
  void tac_Call(const TacLine& line) override {
    for (int32_t count = 0; count < callsPerLine; ++count) {
      // The import is added before its bytes: the last argument, 1, skips the opcode byte E8, so
      // the recorded offset is that of the 4-byte field behind it.
      AddImport(kImportCall, line.opA->GetValue().String(), "lib", 1);
      mFunc->Append8(0xE8);
      mFunc->Append32(0);
    }
  }
  void tac_Nop(const TacLine&) override { RelocateImports(3); }

  int32_t callsPerLine = 1;
};

class Listener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record.GetCode());
    return false;
  }
  std::vector<int32_t> errors;
};

class MachineCodeGeneratorTest : public ::testing::Test {
 protected:
  void Line(TacOpcode opcode, TacAddr* a = nilTacAddr) {
    block.AddLine(opcode, a, nilTacAddr, nilTacAddr, 0);
  }
  // The block gets plain pointers, so mTexts owns the constants. Each has its own allocation and
  // keeps its address when the vector grows.
  TacAddr* Text(const char* text) {
    return mTexts.emplace_back(std::make_unique<TacConstantAddr>(KORVstring(text))).get();
  }
  // Returns an empty reference if generation gave nothing, so tests can check for failure without
  // a cast of an invalid storage.
  SmartRef<MachineCodeStorage> Generate() {
    generator.SetDelegate(&listener);
    SmartRef<CodeStorage> storage = generator.Generate("unit", &block, symbols);
    if (!storage.IsValid()) return {};
    EXPECT_TRUE(storage->IsMachineCode());
    return storage.As<MachineCodeStorage>();
  }

  TacBlock block;
  SketchGenerator generator;
  Listener listener;
  SmartRef<LocalTableRegistry> symbols{std::make_unique<LocalTableRegistry>()};

 private:
  std::vector<std::unique_ptr<TacAddr>> mTexts;
};

TEST_F(MachineCodeGeneratorTest, AProgramWithoutFunctionsGivesAnEmptyStorage) {
  SmartRef<MachineCodeStorage> storage = Generate();
  ASSERT_TRUE(storage.IsValid());
  EXPECT_EQ(storage->mUnitName, KORVstring("unit"));
  EXPECT_EQ(storage->mFunctions.size(), 0U);
}

TEST_F(MachineCodeGeneratorTest, FunctionsKeepTheirImportsAtTheirFields) {
  Line(TacOpcode::Enter, Text("F"));
  Line(TacOpcode::Call, Text("G"));
  Line(TacOpcode::Call, Text("H"));
  Line(TacOpcode::Nop);  // both calls move behind a prologue
  Line(TacOpcode::Leave);
  Line(TacOpcode::Enter, Text("% main"));  // opened, never written: no function
  SmartRef<MachineCodeStorage> storage = Generate();
  ASSERT_TRUE(storage.IsValid());
  ASSERT_EQ(storage->mFunctions.size(), 1U);
  const RelocatableCodeBuffer& f = *storage->mFunctions[0];
  EXPECT_EQ(f.mName, KORVstring("F"));
  EXPECT_EQ(f.Length(), 10U);
  ASSERT_EQ(f.mImports.size(), 2U);
  EXPECT_EQ(f.mImports[0].mKind, uint32_t{kImportCall});
  EXPECT_EQ(f.mImports[0].mName, KORVstring("G"));
  EXPECT_EQ(f.mImports[0].mSecondName, KORVstring("lib"));
  // The calls start at 0 and 5, so their fields lie at 1 and 6, and the shift by 3 makes them 4
  // and 9. The code length stays 10 because Nop moves the imports alone.
  EXPECT_EQ(f.mImports[0].mOffset, 1U + 3U);
  EXPECT_EQ(f.mImports[1].mName, KORVstring("H"));
  EXPECT_EQ(f.mImports[1].mOffset, 6U + 3U);
  EXPECT_EQ(generator.PendingImportCount(), 0U);
}

TEST_F(MachineCodeGeneratorTest, AFunctionWithoutImportsHasNone) {
  Line(TacOpcode::Enter, Text("F"));
  Line(TacOpcode::Nop);
  Line(TacOpcode::Leave);
  SmartRef<MachineCodeStorage> storage = Generate();
  ASSERT_TRUE(storage.IsValid());
  ASSERT_EQ(storage->mFunctions.size(), 1U);
  EXPECT_EQ(storage->mFunctions[0]->mImports.size(), 0U);
}

TEST_F(MachineCodeGeneratorTest, AFunctionHoldsAsManyImportsAsTheListHolds) {
  // One Call line now adds exactly as many imports as the pending list takes; the next test goes
  // one beyond.
  generator.callsPerLine = int32_t{MachineCodeGenerator::kMaxPendingImports};
  Line(TacOpcode::Enter, Text("F"));
  Line(TacOpcode::Call, Text("G"));
  Line(TacOpcode::Leave);
  SmartRef<MachineCodeStorage> storage = Generate();
  ASSERT_TRUE(storage.IsValid());
  EXPECT_TRUE(listener.errors.empty());
  EXPECT_EQ(storage->mFunctions[0]->mImports.size(), MachineCodeGenerator::kMaxPendingImports);
}

TEST_F(MachineCodeGeneratorTest, OneImportTooManyEndsTheWalkAndReturnsNothing) {
  RecordingHandler failures;
  generator.callsPerLine = int32_t{MachineCodeGenerator::kMaxPendingImports} + 1;
  Line(TacOpcode::Enter, Text("F"));
  Line(TacOpcode::Call, Text("G"));
  Line(TacOpcode::Leave);
  EXPECT_FALSE(Generate().IsValid());
  EXPECT_EQ(listener.errors, std::vector<int32_t>{200});
  // The overflow reaches the listener as an ordinary compiler error, not the handler for failed
  // checks.
  EXPECT_TRUE(failures.calls.empty());
}

}  // namespace
}  // namespace korvel
