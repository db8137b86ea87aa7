// The one file of the plug-in that sees LLVM's execution engine.
#include "plugin/jit/ScriptJit.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>

#include <llvm/ExecutionEngine/Orc/CompileUtils.h>
#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/RTDyldObjectLinkingLayer.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include "abi/RuntimeRecords.h"
#include "compiler/backends/llvm/LLVMBackend.h"
#include "compiler/backends/llvm/LLVMCodeStorage.h"
#include "compiler/core/diagnostics/Diagnostics.h"
#include "compiler/driver/CompileOptions.h"
#include "plugin/jit/CodeMemory.h"
#include "plugin/jit/ModulePieces.h"
#include "plugin/jit/ModuleSetup.h"
#include "plugin/jit/Optimizer.h"
#include "plugin/jit/ReturnedExceptionPass.h"
#include "support/Failure.h"
#include "support/WorkerThread.h"

namespace korvel {

namespace {

constexpr const char* kPersonalityName = "__kv_exception_personality";

struct LibraryRoutine {
  const char* name;
  const void* address;
};

template <typename Function>
const void* AddressOf(Function* function) {
  return reinterpret_cast<const void*>(function);
}

// The C library's routines that LLVM's code calls by itself, for copies and for the mathematical
// intrinsics. These are the only names of the process that compiled code reaches.
const std::vector<LibraryRoutine>& LibraryRoutines() {
  using Unary = double (*)(double);
  using Binary = double (*)(double, double);
  static const std::vector<LibraryRoutine> routines = {
      {"memcpy", AddressOf(&::memcpy)},
      {"memmove", AddressOf(&::memmove)},
      {"memset", AddressOf(&::memset)},
      {"fabs", AddressOf(static_cast<Unary>(&::fabs))},
      {"fmod", AddressOf(static_cast<Binary>(&::fmod))},
      {"pow", AddressOf(static_cast<Binary>(&::pow))},
      {"sin", AddressOf(static_cast<Unary>(&::sin))},
      {"cos", AddressOf(static_cast<Unary>(&::cos))},
      {"sincos", AddressOf(&::sincos)},
      {"exp", AddressOf(static_cast<Unary>(&::exp))},
      {"exp2", AddressOf(static_cast<Unary>(&::exp2))},
      {"ldexp", AddressOf(static_cast<double (*)(double, int)>(&::ldexp))},
      {"log", AddressOf(static_cast<Unary>(&::log))},
      {"floor", AddressOf(static_cast<Unary>(&::floor))},
      {"ceil", AddressOf(static_cast<Unary>(&::ceil))},
      {"trunc", AddressOf(static_cast<Unary>(&::trunc))},
      {"round", AddressOf(static_cast<Unary>(&::round))},
      {"fabsf", AddressOf(&::fabsf)},
      {"fmodf", AddressOf(&::fmodf)},
      {"powf", AddressOf(&::powf)},
      {"sinf", AddressOf(&::sinf)},
      {"cosf", AddressOf(&::cosf)},
      {"sincosf", AddressOf(&::sincosf)},
      {"expf", AddressOf(&::expf)},
      {"exp2f", AddressOf(&::exp2f)},
      {"ldexpf", AddressOf(&::ldexpf)},
      {"logf", AddressOf(&::logf)},
      {"floorf", AddressOf(&::floorf)},
      {"ceilf", AddressOf(&::ceilf)},
      {"truncf", AddressOf(&::truncf)},
      {"roundf", AddressOf(&::roundf)},
  };
  return routines;
}

void EnsureNativeTarget() {
  static const bool initialized = [] {
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
    return true;
  }();
  (void)initialized;
}

llvm::CodeGenOptLevel CodeGenLevel(int32_t level) {
  switch (level) {
    case 0: return llvm::CodeGenOptLevel::None;
    case 1: return llvm::CodeGenOptLevel::Less;
    default: return llvm::CodeGenOptLevel::Aggressive;
  }
}

llvm::Expected<llvm::orc::JITTargetMachineBuilder> MachineBuilder(int32_t level) {
  EnsureNativeTarget();
  // The processor and its features do not change while the process runs: they are detected once,
  // and so is a failure to detect them.
  static const auto host = []() -> std::variant<llvm::orc::JITTargetMachineBuilder, std::string> {
    auto detected = llvm::orc::JITTargetMachineBuilder::detectHost();
    if (!detected) return llvm::toString(detected.takeError());
    return std::move(*detected);
  }();
  if (const auto* failure = std::get_if<std::string>(&host)) {
    return llvm::createStringError(llvm::inconvertibleErrorCode(), *failure);
  }
  llvm::orc::JITTargetMachineBuilder builder = std::get<llvm::orc::JITTargetMachineBuilder>(host);
  builder.setRelocationModel(llvm::Reloc::PIC_);
  builder.setCodeModel(llvm::CodeModel::Small);
  builder.setCodeGenOptLevel(CodeGenLevel(level));
  return builder;
}

// The object linker scales with the number of functions, where JITLink's dependency tracking
// grows with their square.
llvm::Expected<std::unique_ptr<llvm::orc::ObjectLayer>> NewObjectLayer(
    llvm::orc::ExecutionSession& session, const JitBindings& bindings) {
  auto layer = std::make_unique<llvm::orc::RTDyldObjectLinkingLayer>(
      session,
      [registerFrames = bindings.mRegisterFrames, deregisterFrames = bindings.mDeregisterFrames] {
        return std::make_unique<CodeMemory>(registerFrames, deregisterFrames);
      });
  // The code generator adds weak definitions that the module does not declare, such as the
  // reference to the personality that the exception frames use.
  layer->setAutoClaimResponsibilityForObjectSymbols(true);
  return layer;
}

// Work that the calling thread hands to a worker while it goes on yielding to the host. When no
// thread can be started, the calling thread does the work itself. An exception from the yield
// reaches the caller only once the worker is done with what it works on; the host is not yielded
// to again meanwhile. The wait between two yields starts at 10 microseconds and doubles up to a
// millisecond: a short compilation ends as promptly, and a long one does not spend a wake-up of
// the calling thread every few microseconds.
class YieldingWork : public WorkerThread {
 public:
  void Await(void (*yield)()) {
    Start();
    Finish(yield);
  }

  // Waits for the work that Start began, yielding meanwhile when there is a yield, and does the
  // work itself when no thread could be started.
  void Finish(void (*yield)()) {
    constexpr useconds_t kFirstWait = 10;
    constexpr useconds_t kLongestWait = 1000;
    std::exception_ptr raised;
    for (useconds_t wait = kFirstWait; IsRunning(); wait = std::min(2 * wait, kLongestWait)) {
      if (yield and !raised) {
        try {
          yield();
        } catch (...) {
          raised = std::current_exception();
        }
      }
      usleep(wait);
    }
    if (raised) std::rethrow_exception(raised);
    if (!mDone) Work();
  }

 protected:
  virtual void Work() = 0;

 private:
  void Run() final {
    Work();
    mDone = true;
  }

  bool mDone = false;
};

class OptimizeThread final : public YieldingWork {
 public:
  OptimizeThread(llvm::Module& module, bool high, llvm::TargetMachine* machine,
                 const GlobalSymbolTable* classes)
      : mModule(module), mHigh(high), mMachine(machine), mClasses(classes) {}

 private:
  void Work() override { OptimizeModule(mModule, mHigh, mMachine, mClasses); }

  llvm::Module& mModule;
  bool mHigh;
  llvm::TargetMachine* mMachine;
  const GlobalSymbolTable* mClasses;
};

// Translates one piece of a split module to an object.
class PieceThread final : public YieldingWork {
 public:
  PieceThread(const ModulePieces& pieces, unsigned index,
              const llvm::orc::JITTargetMachineBuilder& builder)
      : mPieces(pieces), mIndex(index), mBuilder(builder) {}

  std::unique_ptr<llvm::MemoryBuffer> mObject;
  std::string mError;

 private:
  void Work() override {
    auto object = TranslatePiece(mPieces, mIndex, mBuilder);
    if (object) {
      mObject = std::move(*object);
    } else {
      mError = llvm::toString(object.takeError());
    }
  }

  const ModulePieces& mPieces;
  unsigned mIndex;
  const llvm::orc::JITTargetMachineBuilder& mBuilder;
};

// Translates the whole module, which "% main" reaches: whole, or in pieces side by side when it is
// large enough and threads can be had.
class TranslateThread final : public YieldingWork {
 public:
  TranslateThread(llvm::orc::LLJIT& jit, llvm::orc::ThreadSafeModule module,
                  llvm::orc::JITTargetMachineBuilder builder)
      : mJit(jit), mModule(std::move(module)), mBuilder(std::move(builder)) {}

  CompiledProgram::MainFunction mMain = nullptr;
  std::string mError;

 private:
  void Work() override {
    if (llvm::Error error = AddCode()) {
      mError = llvm::toString(std::move(error));
      return;
    }
    auto address = mJit.lookup(kMainName);
    if (address) {
      mMain = address->toPtr<CompiledProgram::MainFunction>();
    } else {
      mError = llvm::toString(address.takeError());
    }
  }

  llvm::Error AddCode() {
    const ModulePieces split = mModule.withModuleDo([](llvm::Module& module) {
      return SplitIntoPieces(module, std::thread::hardware_concurrency());
    });
    if (split.definitions.empty()) return mJit.addIRModule(std::move(mModule));
    std::vector<std::unique_ptr<PieceThread>> pieces;
    for (unsigned index = 0; index < split.definitions.size(); ++index) {
      pieces.push_back(std::make_unique<PieceThread>(split, index, mBuilder));
      pieces.back()->Start();
    }
    llvm::Error failed = llvm::Error::success();
    for (const std::unique_ptr<PieceThread>& piece : pieces) {
      piece->Finish(nullptr);
      if (failed) continue;
      if (!piece->mObject) {
        failed = llvm::createStringError(llvm::inconvertibleErrorCode(), piece->mError);
      } else {
        failed = mJit.addObjectFile(std::move(piece->mObject));
      }
    }
    return failed;
  }

  llvm::orc::LLJIT& mJit;
  llvm::orc::ThreadSafeModule mModule;
  llvm::orc::JITTargetMachineBuilder mBuilder;
};

std::string VerifierReport(const llvm::Module& module) {
  std::string report;
  llvm::raw_string_ostream stream(report);
  llvm::verifyModule(module, &stream);
  return report;
}

std::string ModuleText(const llvm::Module& module) {
  std::string text;
  llvm::raw_string_ostream stream(text);
  module.print(stream, nullptr);
  return text;
}

// The assembly that the code generator makes of a copy of the module at the level, which is the
// code that translation makes of the module itself.
std::string AssemblyText(const llvm::Module& module, int32_t level) {
  auto builder = MachineBuilder(level);
  if (!builder) return llvm::toString(builder.takeError());
  auto machine = builder->createTargetMachine();
  if (!machine) return llvm::toString(machine.takeError());
  const std::unique_ptr<llvm::Module> copy = llvm::CloneModule(module);
  llvm::SmallString<0> text;
  llvm::raw_svector_ostream stream(text);
  llvm::legacy::PassManager passes;
  if ((*machine)->addPassesToEmitFile(passes, stream, nullptr,
                                      llvm::CodeGenFileType::AssemblyFile)) {
    return "The code generator cannot write assembly.";
  }
  passes.run(*copy);
  return std::string(text.str());
}

void ReportBackendFailure(ErrorListener* listener, DiagnosticInfo info) {
  if (listener) {
    listener->CompilerError(
        DiagnosticRecord(static_cast<int32_t>(ErrorCode::BackendFailed), {}, std::move(info)));
  }
}

}  // namespace

// The execution engine, and the records of the string constants that its code points into, which
// it must outlive.
class JitEngine {
 public:
  std::vector<KORVstring> mTexts;
  std::unique_ptr<llvm::orc::LLJIT> mJit;
};

namespace {

// Making a target machine costs about as much as optimising a small script. The one that told the
// data layout waits here for the first translation, which would otherwise make its own.
struct SpareMachine {
  std::mutex mLock;
  std::unique_ptr<llvm::TargetMachine> mMachine;
};

SpareMachine& Spare() {
  // Never destroyed, since LLVM's own process-wide state may be gone before it.
  static auto* spare = new SpareMachine;
  return *spare;
}

// The machine for code of the level, or null when none can be made; the engine then tries again.
std::unique_ptr<llvm::TargetMachine> NewTargetMachine(llvm::orc::JITTargetMachineBuilder& builder,
                                                      int32_t level) {
  {
    const std::lock_guard lock(Spare().mLock);
    if (std::unique_ptr<llvm::TargetMachine> machine = std::move(Spare().mMachine)) {
      machine->setOptLevel(CodeGenLevel(level));
      return machine;
    }
  }
  auto created = builder.createTargetMachine();
  if (!created) {
    llvm::consumeError(created.takeError());
    return nullptr;
  }
  return std::move(*created);
}

}  // namespace

std::string JitDataLayout() {
  static const std::string layout = [function = __func__] {
    auto builder = MachineBuilder(0);
    if (!builder) {
      ReportFailure(__FILE__, __LINE__, "builder", llvm::toString(builder.takeError()).c_str(),
                    function);
      return std::string();
    }
    auto machine = builder->createTargetMachine();
    if (!machine) {
      ReportFailure(__FILE__, __LINE__, "dataLayout", llvm::toString(machine.takeError()).c_str(),
                    function);
      return std::string();
    }
    std::string text = (*machine)->createDataLayout().getStringRepresentation();
    const std::lock_guard lock(Spare().mLock);
    Spare().mMachine = std::move(*machine);
    return text;
  }();
  return layout;
}

void ChooseTranslation(CompileOptions& options, int32_t level) {
  options.mUseLLVM = true;
  options.mDataLayout = JitDataLayout();
  options.mUnoptimized = level == 0;
}

namespace {

// The engine takes the machine, or makes its own when there is none; the process's symbols stay
// out of its reach.
llvm::Expected<std::unique_ptr<llvm::orc::LLJIT>> NewJit(
    llvm::orc::JITTargetMachineBuilder machineBuilder,
    std::unique_ptr<llvm::TargetMachine>& machine, const JitBindings& bindings) {
  return llvm::orc::LLJITBuilder()
      .setJITTargetMachineBuilder(std::move(machineBuilder))
      .setDataLayout(llvm::DataLayout(JitDataLayout()))
      .setCompileFunctionCreator(
          [&machine](llvm::orc::JITTargetMachineBuilder builder)
              -> llvm::Expected<std::unique_ptr<llvm::orc::IRCompileLayer::IRCompiler>> {
            if (!machine) {
              auto created = builder.createTargetMachine();
              if (!created) return created.takeError();
              machine = std::move(*created);
            }
            return std::make_unique<llvm::orc::TMOwningSimpleCompiler>(std::move(machine));
          })
      .setLinkProcessSymbolsByDefault(false)
      .setPlatformSetUp(llvm::orc::setUpInactivePlatform)
      .setObjectLinkingLayerCreator(
          [&bindings](llvm::orc::ExecutionSession& session, const llvm::Triple&) {
            return NewObjectLayer(session, bindings);
          })
      .create();
}

// Every name that the code uses must be bound here; the process is never searched. Each name
// that nothing binds is reported, and the answer is then false. The engine keeps the records of
// the string constants that it binds.
bool BindNames(JitEngine& engine, const LLVMCodeStorage& code, const JitBindings& bindings,
               ErrorListener* listener) {
  llvm::orc::LLJIT& translator = *engine.mJit;
  llvm::orc::SymbolMap bound;
  std::set<std::string> boundNames;
  const auto bind = [&](const std::string& name, const void* address) {
    bound[translator.mangleAndIntern(name)] = {llvm::orc::ExecutorAddr::fromPtr(address),
                                               llvm::JITSymbolFlags::Exported};
    boundNames.insert(name);
  };
  for (const LibraryRoutine& routine : LibraryRoutines()) bind(routine.name, routine.address);
  for (const LLVMCodeStorage::StringConstant& constant : code.StringConstants()) {
    if (!constant.mGlobal or !KV_CHECK(constant.mText.Record(), "An empty text has no record")) {
      continue;
    }
    engine.mTexts.push_back(constant.mText);
    bind(constant.mGlobal->getName().str(), constant.mText.Record());
  }
  if (bindings.mPersonality) bind(kPersonalityName, bindings.mPersonality);
  if (bindings.mTakeException) bind(kTakeExceptionName, bindings.mTakeException);
  std::map<std::string, const void*> entries;
  for (const auto& [name, address] : bindings.mEntries) entries[name] = address;

  // The code generator calls this one from the prologues of functions that check the stack, which
  // no declaration of the module names.
  if (auto overflow = entries.find(kFrameOverflowEntry); overflow != entries.end()) {
    bind(kFrameOverflowEntry, overflow->second);
  }
  bool complete = true;
  for (const std::string& name : UndefinedNames(*code.Module())) {
    if (boundNames.contains(name)) continue;
    auto entry = entries.find(name);
    if (entry != entries.end() and entry->second) {
      bind(name, entry->second);
      continue;
    }
    ReportBackendFailure(listener, {{KORVstring("Name"), KORVstring(std::string_view(name))}});
    complete = false;
  }
  if (!complete) return false;
  if (llvm::Error error =
          translator.getMainJITDylib().define(llvm::orc::absoluteSymbols(std::move(bound)))) {
    ReportFailure(__FILE__, __LINE__, "define", llvm::toString(std::move(error)).c_str(), __func__);
    return false;
  }
  return true;
}

}  // namespace

CompiledProgram::CompiledProgram(std::unique_ptr<JitEngine> engine) : mEngine(std::move(engine)) {}

CompiledProgram::~CompiledProgram() = default;

std::unique_ptr<CompiledProgram> CompiledProgram::Create(const SmartRef<LLVMCodeStorage>& code,
                                                         int32_t level, const JitBindings& bindings,
                                                         ErrorListener* listener,
                                                         const GlobalSymbolTable* classes,
                                                         const CodeListing& listing) {
  if (!KV_CHECK_AS(code.IsValid() and code->Module() and code->Context(), "module")) return nullptr;
  llvm::Module& module = *code->Module();
  if (!KV_CHECK(module.getFunction(kMainName))) return nullptr;
  if (module.getDataLayout().isDefault()) module.setDataLayout(JitDataLayout());

  MakeFunctionsPrivate(module);
  CreateInitializersAndFinalizers(code);
  KeepFramePointers(module);
  MarkMainNonRecursive(module);
  SplitMainAtItsHandler(module);
  // Code that runs at most once cannot earn back the time spent on optimising it. A module that
  // holds nothing else is translated as at level 0, but still eagerly on a worker.
  const bool optimize = level > 0 and !LeaveRunOnceCodeUnoptimized(module);
  const int32_t codeLevel = optimize ? level : 0;
  auto machineBuilder = MachineBuilder(codeLevel);
  if (!machineBuilder) {
    ReportFailure(__FILE__, __LINE__, "engine", llvm::toString(machineBuilder.takeError()).c_str(),
                  __func__);
    return nullptr;
  }
  // One machine serves the optimiser and then the code generator.
  std::unique_ptr<llvm::TargetMachine> machine = NewTargetMachine(*machineBuilder, codeLevel);
  if (listing) listing("LLVM IR", ModuleText(module));
  if (optimize) {
    OptimizeThread optimizer(module, level == 2, machine.get(), classes);
    optimizer.Await(bindings.mYield);
  }

  auto engine = std::make_unique<JitEngine>();
  llvm::orc::JITTargetMachineBuilder pieceBuilder = *machineBuilder;
  auto jit = NewJit(std::move(*machineBuilder), machine, bindings);
  if (!jit) {
    ReportFailure(__FILE__, __LINE__, "engine", llvm::toString(jit.takeError()).c_str(), __func__);
    return nullptr;
  }
  engine->mJit = std::move(*jit);
  llvm::orc::LLJIT& translator = *engine->mJit;
  if (!BindNames(*engine, *code, bindings, listener)) return nullptr;

  BuildInitGlobals(module);
  AddGlobalTable(module);
  if (const std::string report = VerifierReport(module); !report.empty()) {
    ReportFailure(__FILE__, __LINE__, "verifyModule", report.c_str(), __func__);
    return nullptr;
  }
  if (listing) {
    listing(optimize ? "optimised LLVM IR" : "LLVM IR as translated", ModuleText(module));
    listing("machine code", AssemblyText(module, codeLevel));
  }
  llvm::orc::ThreadSafeModule whole(code->TakeModule(), code->TakeContext());
  std::unique_ptr<CompiledProgram> program(new CompiledProgram(std::move(engine)));
  if (level == 0) {
    if (llvm::Error error = translator.addIRModule(std::move(whole))) {
      ReportFailure(__FILE__, __LINE__, "addIRModule", llvm::toString(std::move(error)).c_str(),
                    __func__);
      return nullptr;
    }
    return program;
  }
  TranslateThread translate(translator, std::move(whole), std::move(pieceBuilder));
  translate.Await(bindings.mYield);
  if (!translate.mMain) {
    ReportBackendFailure(listener,
                         {{KORVstring("Message"), KORVstring(std::string_view(translate.mError))}});
    return nullptr;
  }
  program->mMain = translate.mMain;
  return program;
}

std::unique_ptr<CompiledProgram> CompiledProgram::Translate(
    const SmartRef<CodeStorage>& code, int32_t level, const JitBindings& bindings,
    ErrorListener* listener, const GlobalSymbolTable* classes, const CodeListing& listing) {
  if (!KV_CHECK(code.IsValid()) || !KV_CHECK(code->IsLLVM())) return nullptr;
  return Create(code.As<LLVMCodeStorage>(), level, bindings, listener, classes, listing);
}

CompiledProgram::MainFunction CompiledProgram::Main() {
  if (mMain) return mMain;
  auto address = mEngine->mJit->lookup(kMainName);
  if (!address) {
    ReportFailure(__FILE__, __LINE__, "main", llvm::toString(address.takeError()).c_str(),
                  __func__);
    return nullptr;
  }
  mMain = address->toPtr<MainFunction>();
  return mMain;
}

void* CompiledProgram::Run() {
  MainFunction main = Main();
  if (!main) return nullptr;
  if (!mGlobals) {
    auto table = mEngine->mJit->lookup(kGlobalTableName);
    if (!table) {
      ReportFailure(__FILE__, __LINE__, "globals", llvm::toString(table.takeError()).c_str(),
                    __func__);
      return nullptr;
    }
    mGlobals = table->toPtr<const GlobalSpan*>();
  }

  // The outer run's globals, which the nested run's start and end overwrite.
  std::vector<std::vector<std::byte>> outer;
  if (mRunDepth > 0) {
    for (const GlobalSpan* global = mGlobals; global->address; ++global) {
      outer.emplace_back(global->address, global->address + global->size);
    }
  }
  struct RunScope {
    CompiledProgram& program;
    std::vector<std::vector<std::byte>>& saved;
    ~RunScope() {
      --program.mRunDepth;
      size_t index = 0;
      for (const GlobalSpan* global = program.mGlobals; index < saved.size(); ++global) {
        std::ranges::copy(saved[index++], global->address);
      }
    }
  } scope{*this, outer};
  ++mRunDepth;
  return main();
}

}  // namespace korvel
