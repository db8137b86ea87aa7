// Hand-built TAC through the IA-32 generator: its code read back by the disassembler, and its
// import records.
#include "compiler/backends/ia32/CGIA32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/core/symbols/LocalSymbolTable.h"
#include "tests/compiler/backends/ia32/Disassembler.h"
#include "tests/compiler/backends/llvm/TacProgram.h"
#include "tests/support/RecordingHandler.h"

namespace korvel {
namespace {

using Code = std::vector<std::string>;

class Listener final : public ErrorListener {
 public:
  bool CompilerError(const DiagnosticRecord& record) override {
    errors.push_back(record.GetCode());
    return false;
  }
  std::vector<int32_t> errors;
};

class CGIA32Test : public ::testing::Test {
 protected:
  CGIA32Test() {
    SetTargetPointerSize(kTarget);
    SimpleVector<KORVstring> names;
    for (int32_t number = 0; number < kQtyIntrinsics; ++number) {
      names.push_back(KORVstring(IntrinsicLinkName(static_cast<Intrinsic>(number))));
    }
    mNames = names;
  }
  ~CGIA32Test() override { SetTargetPointerSize(HostBuildTarget()); }

  // Generates the program; the functions are then in storage.
  void Generate(MachineCodeOptions options = {}) {
    CGIA32 generator(kTarget);
    generator.SetOptions(options, mNames);
    generator.SetDelegate(&listener);
    SmartRef<CodeStorage> result = generator.Generate("unit", &program.Block(), symbols);
    ASSERT_TRUE(result.IsValid());
    storage = result.As<MachineCodeStorage>();
  }

  const RelocatableCodeBuffer& Function(uint32_t index = 0) { return *storage->mFunctions[index]; }
  Code Listing(uint32_t index = 0) {
    const RelocatableCodeBuffer& f = Function(index);
    return korvel::Listing(f.Data(), f.Length());
  }
  // The listing without the frame: from behind MOV [EBP-F], ESP up to the epilogue's pops.
  Code Body(uint32_t index = 0) {
    Code code = Listing(index);
    auto start = std::find_if(code.begin(), code.end(), [](const std::string& text) {
      return text.starts_with("mov DWORD PTR [ebp-") && text.ends_with(",esp");
    });
    auto end = std::find(code.begin(), code.end(), "pop ebp");
    if (start == code.end() || end == code.end()) return code;
    while (end != start + 1 &&
           ((end - 1)->starts_with("pop e") || (end - 1)->starts_with("add esp")))
      --end;
    return Code(start + 1, end);
  }

  static inline const BuildTarget kTarget{kI386, 2};
  TacProgram program;
  SmartRef<LocalTableRegistry> symbols{std::make_unique<LocalTableRegistry>()};
  SmartRef<MachineCodeStorage> storage;
  Listener listener;

 private:
  SimpleVector<KORVstring> mNames;
};

TEST_F(CGIA32Test, AFunctionWithoutLocalsHasTheSmallestFrame) {
  program.Emit(TacOpcode::Enter, program.Text("F"));
  program.Emit(TacOpcode::Leave);
  Generate();
  if (Listing().empty()) GTEST_SKIP() << "no disassembler";
  EXPECT_EQ(Listing(), (Code{"push ebp", "mov ebp,esp", "sub esp,0x4",
                             "mov DWORD PTR [ebp-0x4],esp", "add esp,0x4", "pop ebp", "ret"}));
  Generate({.mStackAlignment = 1});
  EXPECT_EQ(Listing()[2], "sub esp,0x8");
}

}  // namespace
}  // namespace korvel
