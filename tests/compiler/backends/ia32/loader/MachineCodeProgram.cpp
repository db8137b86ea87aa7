// The translator of the 32-bit build: it compiles scripts with the IA-32 back end and loads the
// machine code into this process, so that the plug-in runs them as it runs LLVM's code. The code
// is mapped writable while it is placed and relocated, and only then executable; its imports are
// resolved against the generated functions, the host's entries, the globals and the string
// literals; "% initialize" and "% finalize" are made here from the storage's name maps. The
// generated functions lie under ProgramSymbolName, as on the LLVM route, so no name that a script
// declares takes the place of a run-time routine or another entry of the host.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compiler/backends/CodeGenerator.h"
#include "compiler/backends/CodeStorage.h"
#include "compiler/backends/MachineCodeGenerator.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/core/symbols/KnownNames.h"
#include "compiler/core/symbols/LinkNames.h"
#include "compiler/driver/CompileOptions.h"
#include "plugin/HostCalls.h"
#include "plugin/jit/ScriptJit.h"
#include "support/Failure.h"
#include "tests/compiler/backends/ia32/loader/UnwindTables.h"

namespace korvel {

namespace {

constexpr uint32_t kFunctionAlignment = 16;
constexpr uint32_t kGlobalAlignment = 16;

std::string Text(const KORVstring& text) { return std::string(text.View()); }

// A function that calls each named one in turn, with ESP a multiple of 16 at each call.
SmartRef<RelocatableCodeBuffer> CallingFunction(const KORVstring& name,
                                                const std::vector<KORVstring>& callees) {
  auto buffer = std::make_unique<RelocatableCodeBuffer>(false);
  buffer->mName = name;
  for (uint8_t byte : {0x55, 0x89, 0xE5, 0x83, 0xEC, 0x08}) buffer->Append8(byte);  // PUSH EBP ...
  SimpleVector<ImportEntry> imports(uint32_t(callees.size()));
  uint32_t index = 0;
  for (const KORVstring& callee : callees) {
    buffer->Append8(0xE8);  // CALL rel32
    imports[index++] = {kImportCall, callee, KORVstring(), buffer->Length()};
    buffer->Append32(0);
  }
  buffer->Append8(0xC9);  // LEAVE
  buffer->Append8(0xC3);  // RET
  buffer->mImports = std::move(imports);
  return SmartRef(std::move(buffer));
}

void ReportBackendFailure(ErrorListener* listener, const char* key, const KORVstring& value) {
  if (!listener) return;
  listener->CompilerError(DiagnosticRecord(static_cast<int32_t>(ErrorCode::BackendFailed), {},
                                           {{KORVstring(key), value}}));
}

}  // namespace

void ChooseTranslation(CompileOptions& options, int32_t level) {
  options.mUseLLVM = false;
  // The host's routines are compiled for a stack that is a multiple of 16 at every call.
  options.mMachineCodeOptions.mStackAlignment = 1;
  options.mMachineCodeOptions.mUseSSE2FloatingPointMath = level == 0 ? 0 : 1;
  // As the host's compiler returns a structure through a hidden pointer.
  options.mMachineCodeOptions.mStructReturnPopsPointer = 1;
}

// The loaded code, with the globals, literals and unwind tables that it points into.
class JitEngine {
 public:
  JitEngine() = default;
  JitEngine(const JitEngine&) = delete;
  JitEngine& operator=(const JitEngine&) = delete;
  ~JitEngine() {
    if (mRegistered && mDeregister) mDeregister(mRegistered);
    if (mCode != MAP_FAILED) munmap(mCode, mLength);
  }

  // False after an unresolved name, which the listener has heard of, or an internal failure.
  bool Load(const MachineCodeStorage& storage, const JitBindings& bindings,
            ErrorListener* listener);

  CompiledProgram::MainFunction mMain = nullptr;
  std::vector<std::byte> mGlobals;

 private:
  void* mCode = MAP_FAILED;
  size_t mLength = 0;
  std::map<std::string, uintptr_t> mFunctions;
  std::map<std::string, uintptr_t> mGlobalAddresses;
  std::vector<KORVstring> mTexts;
  std::deque<FunctionHandlers> mHandlers;
  UnwindTables mTables;
  const void* mRegistered = nullptr;
  void (*mDeregister)(const void*) = nullptr;
};

bool JitEngine::Load(const MachineCodeStorage& storage, const JitBindings& bindings,
                     ErrorListener* listener) {
  std::vector<SmartRef<RelocatableCodeBuffer>> functions;
  std::map<std::string, bool> generated;
  for (const SmartRef<RelocatableCodeBuffer>& function : storage.mFunctions) {
    functions.push_back(function);
    generated[Text(function->mName)] = true;
  }
  // Adds the program's function of this link name, when there is one.
  const auto addPresent = [&](const KORVstring& linkName, std::vector<KORVstring>& into) {
    const KORVstring name(ProgramSymbolName(linkName));
    if (generated.contains(Text(name))) into.push_back(name);
  };
  std::vector<KORVstring> initializers;
  for (const KORVstring& className : BuiltInClassNames()) {
    addPresent(LookupFunctionName(className), initializers);
  }
  std::vector<KORVstring> finalizers;
  for (const auto& [map, into] : {std::pair{&storage.mInitializerNames, &initializers},
                                  std::pair{&storage.mFinalizerNames, &finalizers}}) {
    StringMapIterator walk(*map);
    for (KORVstring function; walk.NextValue(function);) addPresent(function, *into);
  }
  functions.push_back(CallingFunction(WellKnownName(KnownName::Initialize), initializers));
  functions.push_back(CallingFunction(WellKnownName(KnownName::Finalize), finalizers));

  std::vector<uint32_t> starts;
  for (const SmartRef<RelocatableCodeBuffer>& function : functions) {
    mLength = (mLength + kFunctionAlignment - 1) / kFunctionAlignment * kFunctionAlignment;
    starts.push_back(uint32_t(mLength));
    mLength += function->Length();
  }
  mLength = std::max<size_t>(mLength, 1);
  mCode = mmap(nullptr, mLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (!KV_CHECK(mCode != MAP_FAILED, "mmap")) return false;
  auto* const code = static_cast<uint8_t*>(mCode);
  for (size_t index = 0; index < functions.size(); ++index) {
    std::memcpy(code + starts[index], functions[index]->Data(), functions[index]->Length());
    mFunctions[Text(functions[index]->mName)] = uintptr_t(code + starts[index]);
  }

  size_t globalsSize = 0;
  {
    StringMapIterator walk(storage.mGlobalVariables);
    std::vector<std::pair<std::string, size_t>> offsets;
    for (int32_t size = 0; walk.NextValue(size);) {
      offsets.emplace_back(Text(walk.Key()), globalsSize);
      globalsSize +=
          (size_t(std::max(size, 1)) + kGlobalAlignment - 1) / kGlobalAlignment * kGlobalAlignment;
    }
    mGlobals.assign(std::max<size_t>(globalsSize, 1), std::byte{0});
    for (const auto& [name, offset] : offsets) {
      mGlobalAddresses[name] = uintptr_t(mGlobals.data() + offset);
    }
  }

  std::map<std::string, uintptr_t> entries;
  for (const auto& [name, address] : bindings.mEntries) entries[name] = uintptr_t(address);
  std::map<std::pair<std::string, TextEncoding>, uintptr_t> literals;
  bool complete = true;
  const auto function = [&](const KORVstring& name) -> uintptr_t {
    auto known = mFunctions.find(Text(name));
    if (known != mFunctions.end()) return known->second;
    auto entry = entries.find(Text(name));
    if (entry != entries.end() && entry->second) return entry->second;
    ReportBackendFailure(listener, "Name", name);
    complete = false;
    return 0;
  };
  for (size_t index = 0; index < functions.size(); ++index) {
    const RelocatableCodeBuffer& buffer = *functions[index];
    for (const ImportEntry& import : buffer.mImports) {
      if (!KV_CHECK(import.mOffset + 4 <= buffer.Length(), "import.mOffset")) return false;
      uint8_t* field = code + starts[index] + import.mOffset;
      uint32_t value;
      std::memcpy(&value, field, 4);
      switch (import.mKind) {
        case kImportCall: value += uint32_t(function(import.mName) - uintptr_t(field + 4)); break;
        case kImportFunctionPtr: value += uint32_t(function(import.mName)); break;
        case kImportGlobal: {
          auto global = mGlobalAddresses.find(Text(import.mName));
          if (!KV_CHECK(global != mGlobalAddresses.end(), "a global of the storage")) return false;
          value += uint32_t(global->second);
          break;
        }
        case kImportString: {
          uintptr_t& record = literals[{Text(import.mName), import.mName.Encoding()}];
          if (!record) {
            mTexts.push_back(import.mName);
            record = uintptr_t(import.mName.Record());
          }
          value += uint32_t(record);
          break;
        }
        default: KV_CHECK(0, "a known import kind"); return false;
      }
      std::memcpy(field, &value, 4);
    }
  }
  if (!complete) return false;
  if (!KV_CHECK(mprotect(mCode, mLength, PROT_READ | PROT_EXEC) == 0, "mprotect")) return false;

  for (size_t index = 0; index < functions.size(); ++index) {
    const RelocatableCodeBuffer& buffer = *functions[index];
    FunctionHandlers& handlers = mHandlers.emplace_back();
    handlers.mCode = code + starts[index];
    handlers.mMarkers.assign(buffer.mMarkerOffsets.begin(), buffer.mMarkerOffsets.end());
    handlers.mTake = reinterpret_cast<TakeException>(bindings.mTakeException);
    handlers.mRelease = &host::KORVUnlockObject;
    std::vector<UnwindTables::SavedRegister> saved;
    for (const RelocatableCodeBuffer::SavedRegister& reg : buffer.mSavedRegisters) {
      saved.push_back({reg.mRegister, reg.mBelowFrame});
    }
    mTables.AddFunction(handlers.mCode, buffer.Length(), &handlers, saved);
  }
  const uint8_t* tables = mTables.Finish();
  if (bindings.mRegisterFrames) {
    bindings.mRegisterFrames(tables);
    mRegistered = tables;
    mDeregister = bindings.mDeregisterFrames;
  }

  auto main = mFunctions.find(Text(WellKnownName(KnownName::Main)));
  if (!KV_CHECK(main != mFunctions.end(), "main")) return false;
  mMain = reinterpret_cast<CompiledProgram::MainFunction>(main->second);
  return true;
}

CompiledProgram::CompiledProgram(std::unique_ptr<JitEngine> engine) : mEngine(std::move(engine)) {}

CompiledProgram::~CompiledProgram() = default;

std::unique_ptr<CompiledProgram> CompiledProgram::Translate(const SmartRef<CodeStorage>& code,
                                                            int32_t, const JitBindings& bindings,
                                                            ErrorListener* listener,
                                                            const GlobalSymbolTable*,
                                                            const CodeListing&) {
  if (!KV_CHECK(code.IsValid() and code->IsMachineCode())) return nullptr;
  auto engine = std::make_unique<JitEngine>();
  if (!engine->Load(*code.As<MachineCodeStorage>(), bindings, listener)) return nullptr;
  std::unique_ptr<CompiledProgram> program(new CompiledProgram(std::move(engine)));
  program->mMain = program->mEngine->mMain;
  return program;
}

CompiledProgram::MainFunction CompiledProgram::Main() { return mMain; }

void* CompiledProgram::Run() {
  if (!mMain) return nullptr;
  // Every run starts from fresh globals; a nested one gives the outer run its own back.
  std::vector<std::byte>& globals = mEngine->mGlobals;
  std::vector<std::byte> outer;
  if (mRunDepth > 0) outer = globals;
  std::fill(globals.begin(), globals.end(), std::byte{0});
  struct Restore {
    CompiledProgram& program;
    std::vector<std::byte>& saved;
    ~Restore() {
      // In place: the code holds the globals' addresses.
      if (--program.mRunDepth > 0) std::ranges::copy(saved, program.mEngine->mGlobals.begin());
    }
  } restore{*this, outer};
  ++mRunDepth;
  return mMain();
}

}  // namespace korvel
