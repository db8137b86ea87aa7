// Loads hand-built programs and runs them: their calls of host entries and of each other, function
// addresses and string literals, the initializers and finalizers that the storage names; and where
// the exception of a host routine that raises arrives: in the handler of the try region around the
// call, in a frame slot or a global, in the outer handler when the inner one raises again, and in
// the C++ caller when no handler is there. Exits non-zero on a mismatch.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compiler/backends/ia32/CGIA32.h"
#include "compiler/core/symbols/LocalSymbolTable.h"
#include "compiler/core/tac/IntrinsicOperands.h"
#include "host/HostObjects.h"
#include "host/ScriptHost.h"
#include "plugin/FrameworkEntries.h"
#include "plugin/HostCalls.h"
#include "plugin/jit/ScriptJit.h"

namespace korvel {
namespace {

// What the programs' calls of the host have told.
std::vector<std::string> gNotes;
void Note(int32_t number) { gNotes.push_back(std::to_string(number)); }
void Say(HostString text) { gNotes.push_back(std::string(KORVstring(text).View())); }

// Hand-built TAC: "% main", and the functions begun after it, with their operands and scopes.
class Program {
 public:
  Program() { Begin("% main"); }

  // Ends the function being built and begins the next.
  void Begin(const char* name) {
    auto scope = std::make_unique<MethodSymbolTable>(KORVstring(name));
    mScope = scope.get();
    const int32_t index = int32_t(mScopes->Add(std::move(scope)));
    mBlock.AddLine(TacOpcode::Enter, Text(name), Keep(std::make_unique<TacConstantAddr>(index)),
                   nilTacAddr, mLine);
  }
  TacAddr* Text(const char* text) {
    return Keep(std::make_unique<TacConstantAddr>(KORVstring(text)));
  }
  TacAddr* Int(int32_t value) { return Keep(std::make_unique<TacConstantAddr>(value)); }
  TacAddr* Integer(const char* name) {
    return mScope->NewVariable(name, IRDataType(kSInt32Type))->SymbolTacAddr();
  }
  TacAddr* Pointer(const char* name) {
    return mScope->NewVariable(name, IRDataType(kPtrType))->SymbolTacAddr();
  }
  void Call(const char* name, TacAddr* argument = nilTacAddr) {
    if (argument != nilTacAddr) Emit(TacOpcode::PushParam, argument);
    Emit(TacOpcode::Call, Text(name));
  }
  // Declaration to function, for the storage's maps.
  std::vector<std::pair<const char*, const char*>> mInitializers;
  std::vector<std::pair<const char*, const char*>> mFinalizers;

  TacAddr* Local(const char* name) {
    return mScope->NewVariable(name, IRDataType(kObjectType))->SymbolTacAddr();
  }
  TacAddr* Global(const char* name) {
    return Keep(std::make_unique<TacStorageAddr>(kStaticDataStorage, IRDataType(kObjectType),
                                                 KORVstring(name), 0));
  }
  TacAddr* Nil() {
    return Keep(std::make_unique<TacConstantAddr>(ConstantValue::Nil(), IRDataType(kObjectType)));
  }
  TacAddr* Label() { return Keep(std::make_unique<TacConstantAddr>(++mLabels)); }

  void Emit(TacOpcode opcode, TacAddr* a = nilTacAddr, TacAddr* b = nilTacAddr,
            TacAddr* result = nilTacAddr) {
    mBlock.AddLine(opcode, a, b, result, ++mLine);
  }
  void Raise() { Call("Raise"); }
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
    if (!code.IsValid()) return nullptr;
    for (const auto& [key, function] : mInitializers) {
      code->mInitializerNames.SetEntry(KORVstring(key), KORVstring(function));
    }
    for (const auto& [key, function] : mFinalizers) {
      code->mFinalizerNames.SetEntry(KORVstring(key), KORVstring(function));
    }
    JitBindings bindings;
    bindings.mEntries.emplace_back("Raise", ScriptResolve("RuntimeNilObject"));
    bindings.mEntries.emplace_back("Note", reinterpret_cast<const void*>(&Note));
    bindings.mEntries.emplace_back("Say", reinterpret_cast<const void*>(&Say));
    for (const KORVstring& name : IntrinsicNames()) {
      if (!name.IsEmpty())
        bindings.mEntries.emplace_back(name.CString(), ScriptResolve(name.CString()));
    }
    // The plug-in's, which the main program's stack check jumps to.
    bindings.mEntries.emplace_back("RuntimeCheckStack",
                                   reinterpret_cast<const void*>(&StackOverflowEntry));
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
    // Main calls the initializer and the finalizer, which call what the storage names in its
    // order, skipping a name that no function has; A is called by address too, and B tells a
    // literal.
    Program program;
    TacAddr* address = program.Pointer("address");
    program.Call("% initialize");
    program.Emit(TacOpcode::FuncPtr, program.Text("A"), nilTacAddr, address);
    program.Emit(TacOpcode::CallPtr, address);
    program.Call("% finalize");
    program.Emit(TacOpcode::Leave, program.Nil());
    program.Begin("A");
    program.Call("Note", program.Int(1));
    program.Emit(TacOpcode::Leave);
    program.Begin("B");
    program.Call("Say", program.Text("two"));
    program.Emit(TacOpcode::Leave);
    program.mInitializers = {{"second", "B"}, {"missing", "C"}, {"first", "A"}};
    program.mFinalizers = {{"only", "B"}};
    gNotes.clear();
    expect("initializers and finalizers", program, "nil");
    const std::vector<std::string> told = {"two", "1", "1", "two"};
    if (gNotes != told) {
      std::printf("FAIL initializers and finalizers: the calls told");
      for (const std::string& note : gNotes) std::printf(" %s", note.c_str());
      std::printf("\n");
      ++failures;
    }
  }
  {
    // Ordinary flow through a handler leaves its variable nil.
    Program program;
    TacAddr* caught = program.Pointer("e");
    program.Emit(TacOpcode::Store, program.Int(5), nilTacAddr, caught);
    program.Emit(TacOpcode::HandleException, caught);
    program.Emit(TacOpcode::Leave, caught);
    expect("past a handler", program, "nil");
  }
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
    // After its try region the call has no handler in the function. Six values held at once take
    // EBX, ESI and EDI too, which the C++ caller gets back from the unwinder.
    Program program;
    TacAddr* caught = program.Local("e");
    program.Emit(TacOpcode::BeginTry);
    program.Emit(TacOpcode::EndTry);
    program.Handler(caught);
    for (int32_t value = 1; value <= 6; ++value) {
      program.Emit(TacOpcode::Store, program.Int(value * 0x1111), nilTacAddr,
                   program.Integer("held"));
    }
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
