// Loads hand-built programs whose "% main" calls a host routine that raises, and checks where the
// exception arrives: in the handler of the try region around the call, in a frame slot or a
// global, in the outer handler when the inner one raises again, and in the C++ caller when no
// handler is there. Exits non-zero on a mismatch.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compiler/backends/ia32/CGIA32.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "host/HostObjects.h"
#include "host/ScriptHost.h"
#include "plugin/HostCalls.h"
#include "plugin/jit/ScriptJit.h"

namespace korvel {
namespace {

// One "% main" of hand-built TAC, with its operands and scope.
class Program {
 public:
  Program() {
    auto scope = std::make_unique<MethodSymbolTable>(KORVstring("% main"));
    mScope = scope.get();
    const int32_t index = int32_t(mScopes->Add(std::move(scope)));
    mBlock.AddLine(TacOpcode::Enter, Keep(std::make_unique<TacConstantAddr>(KORVstring("% main"))),
                   Keep(std::make_unique<TacConstantAddr>(index)), nilTacAddr, 0);
  }

  TacAddr* Local(const char* name) {
    return mScope->NewVariable(name, IRDataType(kObjectType))->SymbolTacAddr();
  }
  TacAddr* Global(const char* name) {
    return Keep(std::make_unique<TacStorageAddr>(kStaticDataStorage, IRDataType(kObjectType),
                                                 KORVstring(name), 0));
  }
  TacAddr* Label() { return Keep(std::make_unique<TacConstantAddr>(++mLabels)); }

  void Emit(TacOpcode opcode, TacAddr* a = nilTacAddr, TacAddr* b = nilTacAddr,
            TacAddr* result = nilTacAddr) {
    mBlock.AddLine(opcode, a, b, result, ++mLine);
  }
  void Raise() {
    Emit(TacOpcode::Call, Keep(std::make_unique<TacConstantAddr>(KORVstring("Raise"))));
  }
  // Normal flow passes the handler that stores into the variable.
  void Handler(TacAddr* caught) {
    TacAddr* after = Label();
    Emit(TacOpcode::Jump, nilTacAddr, nilTacAddr, after);
    Emit(TacOpcode::HandleException, caught);
    Emit(TacOpcode::Label, after);
  }

  // "% main" loaded; null after a failure.
  std::unique_ptr<CompiledProgram> Load() {
    CGIA32 generator(BuildTarget(kI386, 2));
    MachineCodeOptions options;
    options.mStackAlignment = 1;
    options.mUseSSE2FloatingPointMath = 1;
    generator.SetOptions(options, IntrinsicNames());
    SmartRef<CodeStorage> code = generator.Generate("unit", &mBlock, mScopes);
    JitBindings bindings;
    bindings.mEntries.emplace_back("Raise", ScriptResolve("RuntimeNilObject"));
    for (const KORVstring& name : IntrinsicNames()) {
      if (!name.IsEmpty())
        bindings.mEntries.emplace_back(name.CString(), ScriptResolve(name.CString()));
    }
    bindings.mTakeException = ScriptResolve("TakeCurrentException");
    bindings.mRegisterFrames =
        reinterpret_cast<void (*)(const void*)>(ScriptResolve("RegisterFDE"));
    bindings.mDeregisterFrames =
        reinterpret_cast<void (*)(const void*)>(ScriptResolve("UnregisterFDE"));
    return CompiledProgram::Translate(code, 2, bindings, nullptr, nullptr);
  }

 private:
  TacAddr* Keep(std::unique_ptr<TacAddr> operand) {
    mOperands.push_back(std::move(operand));
    return mOperands.back().get();
  }

  SmartRef<LocalTableRegistry> mScopes{std::make_unique<LocalTableRegistry>()};
  MethodSymbolTable* mScope;
  std::vector<std::unique_ptr<TacAddr>> mOperands;
  TacBlock mBlock;
  int32_t mLabels = 0;
  int32_t mLine = 0;
};

// What "% main" answers: the class of the exception it returns, "nil", or "raised" when the
// exception left it.
std::string Outcome(Program& program) {
  std::unique_ptr<CompiledProgram> loaded = program.Load();
  if (!loaded) return "not loaded";
  try {
    auto exception = static_cast<HostObject>(loaded->Run());
    if (!exception) return "nil";
    std::string name = ClassNameOf(exception);
    UnlockObject(exception);
    return name;
  } catch (...) {
    return "raised";
  }
}

int Run() {
  SetPluginResolver(&HostResolve);
  int failures = 0;
  const auto expect = [&](const char* what, Program& program, const std::string& wanted) {
    const std::string got = Outcome(program);
    if (got == wanted) return;
    std::printf("FAIL %s: %s, not %s\n", what, got.c_str(), wanted.c_str());
    ++failures;
  };

  {
    Program program;
    TacAddr* caught = program.Local("e");
    program.Emit(TacOpcode::Zero, nilTacAddr, nilTacAddr, caught);
    program.Emit(TacOpcode::BeginTry);
    program.Raise();
    program.Emit(TacOpcode::EndTry);
    program.Handler(caught);
    program.Emit(TacOpcode::Leave, caught);
    expect("into a frame slot", program, "NilObjectException");
  }
  {
    Program program;
    TacAddr* caught = program.Global("g");
    program.Emit(TacOpcode::BeginTry);
    program.Raise();
    program.Emit(TacOpcode::EndTry);
    program.Handler(caught);
    program.Emit(TacOpcode::Leave, caught);
    expect("into a global", program, "NilObjectException");
  }
  {
    // The inner handler raises again; the outer one receives that.
    Program program;
    TacAddr* inner = program.Local("inner");
    TacAddr* outer = program.Local("outer");
    program.Emit(TacOpcode::Zero, nilTacAddr, nilTacAddr, outer);
    program.Emit(TacOpcode::BeginTry);
    program.Emit(TacOpcode::BeginTry);
    program.Raise();
    program.Emit(TacOpcode::EndTry);
    program.Handler(inner);
    program.Emit(TacOpcode::Unlock, inner);
    program.Raise();
    program.Emit(TacOpcode::EndTry);
    program.Handler(outer);
    program.Emit(TacOpcode::Leave, outer);
    expect("from a handler to the outer one", program, "NilObjectException");
  }
  {
    // After its try region the call has no handler in the function.
    Program program;
    TacAddr* caught = program.Local("e");
    program.Emit(TacOpcode::BeginTry);
    program.Emit(TacOpcode::EndTry);
    program.Handler(caught);
    program.Raise();
    program.Emit(TacOpcode::Leave, caught);
    expect("past the try region", program, "raised");
  }
  std::printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace korvel

int main() { return korvel::Run(); }
